# Runs haulage headless and checks its journal.
#   -DHAULAGE=exe -DWORK=dir -DARGS="a;b;c" -DREQUIRE="regex;regex" -DFORBID="regex;regex"
# Each REQUIRE regex must match some journal line, no FORBID regex any line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/data XDG_STATE_HOME=${WORK}/state
          ${HAULAGE} --headless ${ARGS} --prefs ${WORK}/prefs.json --journal ${WORK}/journal.jsonl --journal-omit-rt
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "haulage exited with ${rc}")
endif()
file(READ ${WORK}/journal.jsonl journal)
foreach(re IN LISTS REQUIRE)
  if(NOT journal MATCHES "${re}")
    message(FATAL_ERROR "the journal has no line matching: ${re}")
  endif()
endforeach()
foreach(re IN LISTS FORBID)
  if(journal MATCHES "${re}")
    message(FATAL_ERROR "the journal has a line matching: ${re}")
  endif()
endforeach()
message(STATUS "journal checked: ${WORK}/journal.jsonl")
