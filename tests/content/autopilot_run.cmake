# Shared by the autopilot runs: runs haulage headless with --autopilot on
# SCENARIO for SECONDS in a fresh WORK folder and reads its journal into
# `journal`; journal_has and journal_lacks check for exact pieces of it.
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

function(journal_has)
  foreach(want IN LISTS ARGN)
    string(FIND "${journal}" "${want}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the journal lacks ${want}")
    endif()
  endforeach()
endfunction()

function(journal_lacks)
  foreach(unwanted IN LISTS ARGN)
    string(FIND "${journal}" "${unwanted}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "the journal shows ${unwanted}")
    endif()
  endforeach()
endfunction()
