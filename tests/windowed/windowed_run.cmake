# The executable end to end in a window: a scenario played windowed, at Low
# and at High quality, takes its screenshot and writes the same journal as
# the same scenario headless. The first start picks a quality and says so.
# Without an X display it says so and ctest counts it skipped, not passed.
include(${CMAKE_CURRENT_LIST_DIR}/../support/haulage_run.cmake)
skip_without_display()
file(WRITE ${WORK}/prefs.json "{\"haulage_prefs\": 1, \"values\": {\"level\": 0, \"Car_no\": 0}}")
foreach(mode low high headless)
  set(env XDG_DATA_HOME=${WORK}/data XDG_STATE_HOME=${WORK}/${mode} XDG_CONFIG_HOME=${WORK}/config)
  if(mode STREQUAL "headless")
    set(extra --headless)
  else()
    set(extra --quality ${mode})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env} ${HAULAGE} ${extra} --scene-file ${FIXTURES}/driving.json
            --prefs ${WORK}/prefs.json --scenario ${FIXTURES}/drive.scenario --size 640x360
            --journal ${WORK}/${mode}.jsonl --journal-omit-rt
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "haulage (${mode}) exited with ${rc}:\n${out}\n${err}")
  endif()
endforeach()
if(NOT EXISTS ${WORK}/drive.png)
  message(FATAL_ERROR "the windowed run wrote no screenshot")
endif()
file(READ ${WORK}/headless.jsonl headless)
foreach(quality low high)
  file(READ ${WORK}/${quality}.jsonl windowed)
  if(NOT windowed STREQUAL headless)
    message(FATAL_ERROR "the windowed run at ${quality} quality and the headless run of one scenario journaled differently")
  endif()
endforeach()
string(FIND "${windowed}" "\"ev\":\"fault\"" fault)
if(NOT fault EQUAL -1)
  message(FATAL_ERROR "the run journaled a fault")
endif()
file(READ ${WORK}/low/haulage/haulage.log log)
string(FIND "${log}" "graphics quality " picked)
if(picked EQUAL -1)
  message(FATAL_ERROR "the log of the first start does not say which graphics quality it picked:\n${log}")
endif()
string(FIND "${log}" "window 640x360" opened)
if(opened EQUAL -1)
  message(FATAL_ERROR "the log does not say the window opened at 640x360:\n${log}")
endif()
message(STATUS "windowed and headless journals match; screenshot ${WORK}/drive.png")
