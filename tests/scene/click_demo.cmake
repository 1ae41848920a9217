# The click demo end to end: the scenario taps the button twice and the
# journal shows the banner request and the click sound each time, the same
# on every run; a scenario pressing a hidden button stops with file and line;
# the broken copy of the scene is refused by --validate with file and pointer.
include(${CMAKE_CURRENT_LIST_DIR}/../support/haulage_run.cmake)

foreach(run a b)
  haulage_run(${run} ARGS --headless --scene-file ${FIXTURES}/click_demo.json --scenario ${FIXTURES}/click_demo.txt)
endforeach()
journals_equal(${WORK}/a.jsonl ${WORK}/b.jsonl "two runs of the scenario")
# Whole lines: every field, the frame and the time included.
file(READ ${WORK}/a.jsonl a)
set(expected
  [[{"f":30,"t":0.50001,"ev":"ad","op":"ShowTopBanner"}]]
  [[{"f":30,"t":0.50001,"ev":"sound","path":"/Click_Sound","op":"play","clip":"click"}]]
  [[{"f":45,"t":0.750015,"ev":"ad","op":"ShowTopBanner"}]]
  [[{"f":45,"t":0.750015,"ev":"sound","path":"/Click_Sound","op":"play","clip":"click"}]])
foreach(line IN LISTS expected)
  string(FIND "${a}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the journal lacks ${line}; it holds:\n${a}")
  endif()
endforeach()

haulage_run(hidden NO_JOURNAL EXIT 1 ARGS --headless --scene-file ${FIXTURES}/click_demo.json
                                          --scenario ${FIXTURES}/click_demo_hidden.txt)
if(NOT hidden_err MATCHES "click_demo_hidden.txt:3: /Canvas/Exit_Panel/Yes is hidden")
  message(FATAL_ERROR "pressing a hidden button should stop the run with file and line: ${hidden_err}")
endif()

haulage_run(good NO_JOURNAL ARGS --validate ${FIXTURES}/click_demo.json)
if(NOT good_out MATCHES "^validated 1 scene file \\(6 objects\\): no problems")
  message(FATAL_ERROR "the good scene should validate with a summary, got: ${good_out}")
endif()
haulage_run(broken NO_JOURNAL EXIT 1 ARGS --validate ${FIXTURES}/click_demo.json ${FIXTURES}/click_demo_broken.json)
set(want "click_demo_broken.json: /objects/1/components/AudioSource/clip: no sound named \"clik\"")
string(FIND "${broken_err}" "${want}" at)
if(at EQUAL -1 OR NOT broken_err MATCHES "Button/onClick/1/call: AudioSource has no operation \"Ply\"")
  message(FATAL_ERROR "the broken copy should fail validation with file and pointer, got: ${broken_err}")
endif()
message(STATUS "scenario journal as expected; broken copy refused")
