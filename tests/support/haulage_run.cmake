# The end-to-end driver: the end-to-end tests' scripts include it to run the
# haulage executable and check what it journaled. Expects HAULAGE (the
# executable) and WORK (a folder of the test's own, emptied here).
#
# haulage_run(NAME [HEADLESS] [EXIT code|fail] [ENV var=value...] ARGS args...)
#   Runs haulage with its XDG folders under WORK and --journal WORK/NAME.jsonl
#   --journal-omit-rt (unless NO_JOURNAL); stops the test when the exit code
#   is not the one wanted (0 unless EXIT). Sets NAME_err and NAME_out.
# journal_has(FILE PIECE...)        every piece is held by some line
# journal_lacks(FILE PIECE...)      no line holds any of the pieces
# journal_in_order(FILE STEP...)    each step held by a line after the last
#   step's line; a step is pieces joined by "|" (a step "name=..." also sets
#   frame_name to that line's frame)
# journal_count(FILE OUT PIECE...)  how many lines hold every piece
# journal_values(FILE KEY OUT PIECE...)  field KEY ("t", "f") of each line
#   holding every piece, in order
# journals_equal(A B WHAT)          byte-identical journals
# skip_without_display()            ends the test as skipped (ctest's
#   SKIP_REGULAR_EXPRESSION "test skipped: ") when with_display.sh found no
#   X display
#
# A piece that is a whole set of fields ("key":"Points","value":1) matches a
# line whose fields have exactly those values, so "value":1 is not
# "value":10; any other piece is looked for in the line's text, as in
# tests/support/journal.h.
if(NOT DEFINED HL_RUN_KEEP_WORK)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
endif()

macro(skip_without_display)
  if(DEFINED ENV{HL_NO_DISPLAY})
    message(STATUS "test skipped: $ENV{HL_NO_DISPLAY}")
    return()
  endif()
endmacro()

function(haulage_run name)
  cmake_parse_arguments(R "NO_JOURNAL" "EXIT" "ENV;ARGS" ${ARGN})
  set(journal "")
  if(NOT R_NO_JOURNAL)
    set(journal --journal ${WORK}/${name}.jsonl --journal-omit-rt)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/data XDG_STATE_HOME=${WORK}/state ${R_ENV}
            ${HAULAGE} ${R_ARGS} ${journal}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT DEFINED R_EXIT)
    set(R_EXIT 0)
  endif()
  if(R_EXIT STREQUAL "fail")
    if(NOT rc MATCHES "^[0-9]+$" OR rc EQUAL 0)
      message(FATAL_ERROR "haulage ${R_ARGS} should have failed, got ${rc}: ${err}")
    endif()
  elseif(NOT rc STREQUAL R_EXIT)
    message(FATAL_ERROR "haulage ${R_ARGS} exited with ${rc}, not ${R_EXIT}:\n${out}\n${err}")
  endif()
  set(${name}_out "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

# Sets `out` TRUE when `line` holds `piece`.
function(_journal_piece_in line piece out)
  string(FIND "${line}" "${piece}" at)
  if(at EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
    return()
  endif()
  string(JSON n ERROR_VARIABLE not_fields LENGTH "{${piece}}")
  if(not_fields)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(JSON key MEMBER "{${piece}}" ${i})
    string(JSON want GET "{${piece}}" ${key})
    string(JSON got ERROR_VARIABLE missing GET "${line}" ${key})
    if(missing OR NOT got STREQUAL want)
      set(${out} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Sets `out` TRUE when `line` holds every piece of the remaining arguments.
function(_journal_line_holds line out)
  foreach(piece IN LISTS ARGN)
    _journal_piece_in("${line}" "${piece}" in)
    if(NOT in)
      set(${out} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(journal_count file out)
  file(STRINGS ${file} lines)
  set(n 0)
  foreach(line IN LISTS lines)
    _journal_line_holds("${line}" holds ${ARGN})
    if(holds)
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

function(journal_values file key out)
  file(STRINGS ${file} lines)
  set(found "")
  foreach(line IN LISTS lines)
    _journal_line_holds("${line}" holds ${ARGN})
    if(holds)
      string(JSON v GET "${line}" ${key})
      list(APPEND found ${v})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Stops the test when some piece is held by no line (`held` TRUE) or by some
# line (`held` FALSE).
function(_journal_expect file held)
  foreach(piece IN LISTS ARGN)
    journal_count(${file} n "${piece}")
    if(held AND n EQUAL 0)
      message(FATAL_ERROR "${file}: the journal lacks ${piece}")
    elseif(NOT held AND NOT n EQUAL 0)
      message(FATAL_ERROR "${file}: the journal shows ${piece}")
    endif()
  endforeach()
endfunction()

function(journal_has file)
  _journal_expect(${file} TRUE ${ARGN})
endfunction()

function(journal_lacks file)
  _journal_expect(${file} FALSE ${ARGN})
endfunction()

function(journal_in_order file)
  file(STRINGS ${file} lines)
  list(LENGTH lines count)
  set(at 0)
  foreach(step IN LISTS ARGN)
    set(name "")
    if(step MATCHES "^([a-z_]+)=(.*)$")
      set(name ${CMAKE_MATCH_1})
      set(step "${CMAKE_MATCH_2}")
    endif()
    string(REPLACE "|" ";" pieces "${step}")
    set(found FALSE)
    while(at LESS count AND NOT found)
      list(GET lines ${at} line)
      math(EXPR at "${at} + 1")
      _journal_line_holds("${line}" found ${pieces})
    endwhile()
    if(NOT found)
      file(READ ${file} text)
      message(FATAL_ERROR "${file}: the journal lacks, in order: ${step}\nit holds:\n${text}")
    endif()
    if(name)
      string(JSON f GET "${line}" f)
      set(frame_${name} ${f} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

function(journals_equal a b what)
  file(READ ${a} text_a)
  file(READ ${b} text_b)
  if(NOT text_a STREQUAL text_b)
    message(FATAL_ERROR "${what} gave different journals (${a}, ${b})")
  endif()
endfunction()

# Run as a script of its own (-P, with -DARGS="a;b" -DREQUIRE="piece;piece"
# -DFORBID="piece;piece"): one headless run on a fresh store, every REQUIRE
# piece held by some line and no FORBID piece by any.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  haulage_run(journal ARGS --headless ${ARGS} --prefs ${WORK}/prefs.json)
  journal_has(${WORK}/journal.jsonl ${REQUIRE})
  journal_lacks(${WORK}/journal.jsonl ${FORBID})
  message(STATUS "journal checked: ${WORK}/journal.jsonl")
endif()
