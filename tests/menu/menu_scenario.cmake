# The menu fixture under --scenario: from start-up through the garage (buy,
# select), the mode and the level choice to the load of "Gameplay" 3 s after
# the level was chosen. The journal must show every panel, store write and ad
# request in order, and be the same on a second run.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/content/scenes)
file(COPY ${FIXTURES}/menu.json ${FIXTURES}/gameplay.json DESTINATION ${WORK}/content/scenes)

foreach(run a b)
  file(COPY_FILE ${FIXTURES}/menu_flow_prefs.json ${WORK}/prefs_${run}.json)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env HAULAGE_CONTENT=${WORK}/content XDG_DATA_HOME=${WORK}/data
            XDG_STATE_HOME=${WORK}/state
            ${HAULAGE} --headless --prefs ${WORK}/prefs_${run}.json --scenario ${FIXTURES}/menu_flow.txt
            --journal ${WORK}/${run}.jsonl --journal-omit-rt
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the menu scenario exited with ${rc}: ${err}")
  endif()
endforeach()
file(READ ${WORK}/a.jsonl a)
file(READ ${WORK}/b.jsonl b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "two runs of the menu scenario gave different journals")
endif()

set(P [["ev":"active","path":"]])
set(T [["ev":"text","path":"/Canvas/Truck_Selection_Panel/]])
set(steps
  [["ev":"scene","name":"MainMenu"]]
  [["key":"Car_no","value":0]]
  "${P}/env\",\"value\":true"
  [["key":"HaulerIsUnlock","value":1]]
  [["op":"save"]]
  [["ev":"anim","path":"/Canvas/Level_Selection_Panel/0","flag":"enabled","value":true]]
  [["ev":"log","msg":"0"]]
  [["ev":"anim","path":"/Canvas/Level_Selection_Panel_1/0","flag":"enabled","value":true]]
  [["ev":"ad","op":"ShowTopBanner"]]
  "${T}Price\",\"value\":\"0$\""
  "${T}Coins\",\"value\":\"700\""
  # the garage
  [["path":"/Sounds/Click","op":"play"]]
  "${P}/Canvas/MainMenu_Panel\",\"value\":false"
  "${P}/Canvas/Truck_Selection_Panel\",\"value\":true"
  [["path":"/Sounds/Arrow","op":"play"]]
  "${P}/Garage/Trucks/Hauler\",\"value\":false"
  "${P}/Garage/Trucks/Tipper\",\"value\":true"
  [["key":"Car_no","value":1]]
  [["ev":"log","msg":"index : 1"]]
  [["ev":"move","path":"/Garage/Trucks/Tipper"]]
  "${P}/Canvas/Truck_Selection_Panel/Buy_btn\",\"value\":true"
  "${T}Price\",\"value\":\"500$\""
  [["key":"TipperIsUnlock","value":1]]
  [["op":"save"]]
  [["key":"Points","value":200]]
  [["op":"save"]]
  "${P}/Canvas/Truck_Selection_Panel/Buy_btn\",\"value\":false"
  "${P}/Canvas/Truck_Selection_Panel/Select_btn\",\"value\":true"
  "${T}Coins\",\"value\":\"200\""
  [["path":"/Sounds/Click","op":"play"]]
  [["key":"Car_no","value":1]]
  [["op":"save"]]
  "${P}/Canvas/Truck_Selection_Panel\",\"value\":false"
  "${P}/Canvas/Mode_Selection_Panel\",\"value\":true"
  # the mode and the level
  [["path":"/Sounds/Click","op":"play"]]
  "${P}/Canvas/Mode_Selection_Panel\",\"value\":false"
  "${P}/Canvas/Level_Selection_Panel\",\"value\":true"
  "${P}/Canvas/Level_Selection_Panel/0/Open\",\"value\":true"
  [["key":"level","value":0]]
  [["op":"save"]]
  "${P}/Canvas/Loading_Panel\",\"value\":true"
  "${P}/Canvas/Level_Selection_Panel\",\"value\":false"
  [["ev":"ad","op":"ShowRectangleBannerBottomLeft"]]
  [["ev":"ad","op":"ShowInterstitial"]]
  [["ev":"scene","name":"Gameplay"]])

file(STRINGS ${WORK}/a.jsonl lines)
list(LENGTH lines count)
set(at 0)
set(chosen_frame -1)
set(loaded_frame -1)
foreach(step IN LISTS steps)
  set(found FALSE)
  while(at LESS count AND NOT found)
    list(GET lines ${at} line)
    math(EXPR at "${at} + 1")
    string(FIND "${line}" "${step}" hit)
    if(NOT hit EQUAL -1)
      set(found TRUE)
      string(JSON f GET "${line}" f)
      if(step MATCHES "\"key\":\"level\"")
        set(chosen_frame ${f})
      elseif(step MATCHES "Gameplay")
        set(loaded_frame ${f})
      endif()
    endif()
  endwhile()
  if(NOT found)
    message(FATAL_ERROR "the journal lacks, in order: ${step}\nit holds:\n${a}")
  endif()
endforeach()

# 3 s at the headless 1/60 s frame is 180 frames.
math(EXPR waited "${loaded_frame} - ${chosen_frame}")
if(NOT waited EQUAL 180)
  message(FATAL_ERROR "Gameplay loaded ${waited} frames after the level choice, not 180")
endif()
string(REGEX MATCHALL "\"ev\":\"scene\",\"name\":\"Gameplay\"" loads "${a}")
list(LENGTH loads n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "Gameplay loaded ${n} times")
endif()
string(FIND "${a}" [["ev":"fault"]] fault)
if(NOT fault EQUAL -1)
  message(FATAL_ERROR "the run journaled a fault:\n${a}")
endif()
message(STATUS "menu scenario: ${count} journal lines in order, Gameplay 180 frames after the choice")
