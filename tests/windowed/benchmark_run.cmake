# haulage --benchmark, briefly: it must drive and print every figure line.
# The figures themselves are not checked here (speed is for the benchmark).
# Without an X display it says so and ctest counts it skipped, not passed.
include(${CMAKE_CURRENT_LIST_DIR}/../support/haulage_run.cmake)
skip_without_display()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/data XDG_STATE_HOME=${WORK}/state XDG_CONFIG_HOME=${WORK}/config
          ${HAULAGE} --benchmark --seconds 2 --size 640x360
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "haulage --benchmark exited with ${rc}:\n${out}\n${err}")
endif()
foreach(line "startup: [0-9]+ ms" "frames: [1-9][0-9]* frames in" "fps: median [0-9.]+"
             "frame ms: median [0-9.]+, p99 [0-9.]+" "physics: [0-9.]+ us a step over [1-9][0-9]* steps"
             "level start: [0-9.]+ ms" "level first drawn: [0-9.]+ ms"
             "peak RSS: [0-9.]+ MB")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "the benchmark printed no line like '${line}':\n${out}")
  endif()
endforeach()
message(STATUS "${out}")
