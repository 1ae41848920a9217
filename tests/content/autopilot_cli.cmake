# haulage itself, headless with --autopilot: a scenario picks a level in the
# shipped menu, the autopilot drives it, and the journal must show the
# complete panel, the coins paid and the next level unlocked, with no fault.
# Arguments: HAULAGE, WORK, SCENARIO, SECONDS, COINS, UNLOCK_KEY, UNLOCK_VALUE.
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
file(READ ${WORK}/run.jsonl journal)
foreach(want
    "\"ev\":\"scene\",\"name\":\"Gameplay\""
    "\"path\":\"/Canvas/Complete_Panel\",\"value\":true"
    "\"key\":\"Points\",\"value\":${COINS}"
    "\"key\":\"${UNLOCK_KEY}\",\"value\":${UNLOCK_VALUE}")
  string(FIND "${journal}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the journal lacks ${want}")
  endif()
endforeach()
foreach(unwanted "\"ev\":\"fault\"" "\"path\":\"/Canvas/Fail_Panel\",\"value\":true")
  string(FIND "${journal}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the journal shows ${unwanted}")
  endif()
endforeach()
message(STATUS "completed with ${COINS} coins")
