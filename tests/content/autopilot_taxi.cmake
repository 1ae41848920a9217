# haulage itself, headless with --autopilot: a scenario chooses the taxi mode
# in the shipped menu and the autopilot drives the whole shift. The journal
# must show at least RIDES fares paid into the coins, the shift's end on its
# clock with the result panel, and the best shift stored, with no fault.
# Arguments: HAULAGE, WORK, SCENARIO, SECONDS, RIDES.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/data XDG_STATE_HOME=${WORK}/state
          ${HAULAGE} --headless --autopilot --scenario ${SCENARIO} --seconds ${SECONDS}
          --journal ${WORK}/run.jsonl --journal-omit-rt
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "haulage exited with ${rc}: ${err}")
endif()
file(STRINGS ${WORK}/run.jsonl paid REGEX "\"ev\":\"pref\",\"op\":\"set\",\"key\":\"Points\"")
list(LENGTH paid fares)
if(fares LESS RIDES)
  message(FATAL_ERROR "${fares} fares paid, wanted at least ${RIDES}")
endif()
list(GET paid -1 last)
string(REGEX REPLACE ".*\"value\":([0-9]+).*" "\\1" coins "${last}")
file(READ ${WORK}/run.jsonl journal)
foreach(want
    "\"ev\":\"scene\",\"name\":\"Gameplay\""
    "\"path\":\"/Canvas/Taxi_Result/Card/Rides/Value\",\"value\":\"${fares}\""
    "\"path\":\"/Canvas/Taxi_Result\",\"value\":true"
    "\"key\":\"TaxiBest\",\"value\":${coins}")
  string(FIND "${journal}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the journal lacks ${want}")
  endif()
endforeach()
foreach(unwanted "\"ev\":\"fault\"" "\"path\":\"/Canvas/Fail_Panel\",\"value\":true" "CAR WRECKED")
  string(FIND "${journal}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the journal shows ${unwanted}")
  endif()
endforeach()
message(STATUS "${fares} rides paid, ${coins} coins")
