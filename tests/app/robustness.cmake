# Runs that cannot go on end at once with a non-zero exit and one line that
# says why: a journal that cannot be written, a save at exit that fails, a
# store that cannot be read (left as it is), a data folder another copy
# holds, no display. -DHAULAGE=exe -DWORK=dir -DFIXTURE=scene file
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/blocked ${WORK}/fifo)
file(WRITE ${WORK}/blocked/blocker "a file where the store's folder should be")
execute_process(COMMAND mkfifo ${WORK}/fifo/prefs.json)
set(env ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/data XDG_STATE_HOME=${WORK}/state
        XDG_CONFIG_HOME=${WORK}/config)
set(quick --headless --seconds 0.2)
set(held flock -n ${WORK}/data/haulage)
file(MAKE_DIRECTORY ${WORK}/data/haulage)

# expect(NAME WANT PATTERN COMMAND...): WANT is an exit code, or "fail" for
# any non-zero one; stderr must match PATTERN unless it is empty.
function(expect name want pattern)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 20)
  set(ok_rc FALSE)
  if(want STREQUAL "fail" AND rc MATCHES "^[0-9]+$" AND NOT rc EQUAL 0)
    set(ok_rc TRUE)
  elseif(rc STREQUAL want)
    set(ok_rc TRUE)
  endif()
  if(NOT ok_rc)
    message(SEND_ERROR "${name}: exit ${rc}, expected ${want}; stderr: ${err}")
  elseif(NOT pattern STREQUAL "" AND NOT err MATCHES "${pattern}")
    message(SEND_ERROR "${name}: stderr does not match '${pattern}': ${err}")
  else()
    message(STATUS "${name}: exit ${rc}")
  endif()
endfunction()

expect("full disk" fail "cannot write /dev/full: No space left on device"
       ${env} ${HAULAGE} ${quick} --journal /dev/full)
expect("journal on a special file" fail "cannot write /proc/version: Input/output error"
       ${env} ${HAULAGE} ${quick} --journal /proc/version)
expect("save at exit fails" fail "could not save progress: .*cannot create the folder"
       ${env} ${HAULAGE} ${quick} --prefs ${WORK}/blocked/blocker/prefs.json)
expect("store that cannot be read" fail "is not a regular file; left it in place"
       ${env} ${HAULAGE} ${quick} --prefs ${WORK}/fifo/prefs.json)
expect("headless on the player's store beside a running game" fail "the game is already running"
       ${held} ${env} ${HAULAGE} ${quick})
expect("windowed beside a running game" fail "the game is already running"
       ${held} ${env} ${HAULAGE} --seconds 1)
expect("headless with its own store beside a running game" 0 ""
       ${held} ${env} ${HAULAGE} ${quick} --prefs ${WORK}/own.json)
expect("no display" fail
       "^haulage: no display: DISPLAY is not set or cannot be reached, and there is no Wayland; haulage --headless runs without one\n$"
       ${env} --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER ${HAULAGE} --seconds 30)

# The store that could not be read is where it was, and nothing was put beside it.
file(GLOB beside RELATIVE ${WORK}/fifo ${WORK}/fifo/*)
if(NOT beside STREQUAL "prefs.json")
  message(SEND_ERROR "the folder of the unreadable store holds ${beside}")
endif()
