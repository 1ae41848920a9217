# The menu fixture under --scenario: from start-up through the garage (buy,
# select), the mode and the level choice to the load of "Gameplay" 3 s after
# the level was chosen. The journal must show every panel, store write and ad
# request in order, and be the same on a second run.
include(${CMAKE_CURRENT_LIST_DIR}/../support/haulage_run.cmake)
file(MAKE_DIRECTORY ${WORK}/content/scenes)
file(COPY ${FIXTURES}/menu.json ${FIXTURES}/gameplay.json DESTINATION ${WORK}/content/scenes)

foreach(run a b)
  file(COPY_FILE ${FIXTURES}/menu_flow_prefs.json ${WORK}/prefs_${run}.json)
  haulage_run(${run} ENV HAULAGE_CONTENT=${WORK}/content
              ARGS --headless --prefs ${WORK}/prefs_${run}.json --scenario ${FIXTURES}/menu_flow.txt)
endforeach()
journals_equal(${WORK}/a.jsonl ${WORK}/b.jsonl "two runs of the menu scenario")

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
  [[chosen="key":"level","value":0]]
  [["op":"save"]]
  "${P}/Canvas/Loading_Panel\",\"value\":true"
  "${P}/Canvas/Level_Selection_Panel\",\"value\":false"
  [["ev":"ad","op":"ShowRectangleBannerBottomLeft"]]
  [["ev":"ad","op":"ShowInterstitial"]]
  [[loaded="ev":"scene","name":"Gameplay"]])

journal_in_order(${WORK}/a.jsonl ${steps})
file(STRINGS ${WORK}/a.jsonl lines)
list(LENGTH lines count)

# 3 s at the headless 1/60 s frame is 180 frames.
math(EXPR waited "${frame_loaded} - ${frame_chosen}")
if(NOT waited EQUAL 180)
  message(FATAL_ERROR "Gameplay loaded ${waited} frames after the level choice, not 180")
endif()
journal_count(${WORK}/a.jsonl n [["ev":"scene","name":"Gameplay"]])
if(NOT n EQUAL 1)
  message(FATAL_ERROR "Gameplay loaded ${n} times")
endif()
journal_lacks(${WORK}/a.jsonl [["ev":"fault"]])
message(STATUS "menu scenario: ${count} journal lines in order, Gameplay 180 frames after the choice")
