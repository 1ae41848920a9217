# The click demo end to end: the scenario taps the button twice and the
# journal shows the banner request and the click sound each time, the same
# on every run; a scenario pressing a hidden button stops with file and line;
# the broken copy of the scene is refused by --validate with file and pointer.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(env ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/data XDG_STATE_HOME=${WORK}/state)

foreach(run a b)
  execute_process(
    COMMAND ${env} ${HAULAGE} --headless --scene-file ${FIXTURES}/click_demo.json
            --scenario ${FIXTURES}/click_demo.txt --journal ${WORK}/${run}.jsonl --journal-omit-rt
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the scenario run exited with ${rc}: ${err}")
  endif()
endforeach()
file(READ ${WORK}/a.jsonl a)
file(READ ${WORK}/b.jsonl b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "two runs of the scenario gave different journals")
endif()
set(expected
  [[{"f":30,"t":0.50001,"ev":"ad","op":"ShowTopBanner"}]]
  [[{"f":30,"t":0.50001,"ev":"sound","path":"/Click_Sound","op":"play","clip":"click"}]]
  [[{"f":45,"t":0.750015,"ev":"ad","op":"ShowTopBanner"}]]
  [[{"f":45,"t":0.750015,"ev":"sound","path":"/Click_Sound","op":"play","clip":"click"}]])
foreach(line IN LISTS expected)
  string(FIND "${a}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the journal lacks ${line}; it holds:\n${a}")
  endif()
endforeach()

execute_process(
  COMMAND ${env} ${HAULAGE} --headless --scene-file ${FIXTURES}/click_demo.json
          --scenario ${FIXTURES}/click_demo_hidden.txt
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "click_demo_hidden.txt:3: /Canvas/Exit_Panel/Yes is hidden")
  message(FATAL_ERROR "pressing a hidden button should stop the run with file and line, exit 1; got ${rc}: ${err}")
endif()

execute_process(COMMAND ${env} ${HAULAGE} --validate ${FIXTURES}/click_demo.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^validated 1 scene file \\(6 objects\\): no problems")
  message(FATAL_ERROR "the good scene should validate with a summary, got ${rc}: ${out}")
endif()
execute_process(COMMAND ${env} ${HAULAGE} --validate ${FIXTURES}/click_demo.json ${FIXTURES}/click_demo_broken.json
                RESULT_VARIABLE rc ERROR_VARIABLE err)
set(want "click_demo_broken.json: /objects/1/components/AudioSource/clip: no sound named \"clik\"")
string(FIND "${err}" "${want}" at)
if(NOT rc EQUAL 1 OR at EQUAL -1 OR NOT err MATCHES "Button/onClick/1/call: AudioSource has no operation \"Ply\"")
  message(FATAL_ERROR "the broken copy should fail validation with file and pointer, got ${rc}: ${err}")
endif()
message(STATUS "scenario journal as expected; broken copy refused")
