# The taxi fixture under --scenario: the level puts the car (truck index 2) on
# its start point; in the pick-up volume at 5 degrees it makes no stop, at 3
# degrees it does and the passenger boards; in the drop volume the passenger
# gets out and dances, and the car drives again 10.5 s after the drop. The
# journal must show it in order, with the ride's timings to the frame, and be
# the same on a second run.
include(${CMAKE_CURRENT_LIST_DIR}/../support/haulage_run.cmake)

foreach(run a b)
  file(COPY_FILE ${FIXTURES}/taxi_prefs.json ${WORK}/prefs_${run}.json)
  haulage_run(${run} ARGS --headless --scene-file ${FIXTURES}/taxi.json --prefs ${WORK}/prefs_${run}.json
                          --scenario ${FIXTURES}/taxi_ride.txt)
endforeach()
journals_equal(${WORK}/a.jsonl ${WORK}/b.jsonl "two runs of the taxi scenario")

set(PAX [["ev":"anim","path":"/Passenger","flag":"]])
set(DOOR [["ev":"anim","path":"/Car/Door","flag":"]])
set(HOLD [["ev":"body","path":"/Car","field":"kinematic","value":1]])
set(FREE [["ev":"body","path":"/Car","field":"kinematic","value":0]])
# In order; "name=" remembers the step's frame as frame_name.
journal_in_order(${WORK}/a.jsonl
  [=["ev":"move","path":"/Car","pos":[0,0.75,-20]]=]
  [[picked="ev":"log","msg":"Car Parked"]]
  "${HOLD}"
  [["ev":"active","path":"/PickZone","value":false]]
  "${PAX}Walk\",\"value\":true"
  "arrived=${PAX}Walk\",\"value\":false"
  [["ev":"log","msg":"EnterCar"]]
  "${PAX}Enter\",\"value\":true"
  "${DOOR}OpenDoor\",\"value\":true"
  "${DOOR}CloseDoor\",\"value\":true"
  "seated=${DOOR}CloseDoor\",\"value\":false"
  "${FREE}"
  [[dropped="ev":"log","msg":"Car Parked"]]
  "${PAX}Exit\",\"value\":true"
  "${HOLD}"
  [["ev":"active","path":"/DropZone","value":false]]
  "danced=${PAX}Dance\",\"value\":true"
  "freed=${FREE}")
file(STRINGS ${WORK}/a.jsonl lines)
list(LENGTH lines count)

# The 3-degree teleport acts after frame 90 (1.5 s at 1/60 s); nothing parks before.
if(frame_picked LESS 90)
  message(FATAL_ERROR "the car parked at frame ${frame_picked}, 5 degrees off its heading")
endif()
# At 1/60 s each wait ends on the first frame at or past it: boarding's
# 1.5 + 0.3 + 0.7 + 0.1 + 3 + 1 + 2 s are 90 + 18 + 42 + 6 + 180 + 60 + 120
# frames, the exit's 0.7 + 0.1 + 0.5 + 1.3 + 2 s are 42 + 6 + 30 + 78 + 120,
# and the 10.5 s hold is 630.
foreach(check "seated;arrived;516" "danced;dropped;276" "freed;dropped;630")
  list(GET check 0 to)
  list(GET check 1 from)
  list(GET check 2 want)
  math(EXPR took "${frame_${to}} - ${frame_${from}}")
  if(NOT took EQUAL want)
    message(FATAL_ERROR "from ${from} to ${to} took ${took} frames, not ${want}")
  endif()
endforeach()
journal_count(${WORK}/a.jsonl n [["msg":"Car Parked"]])
if(NOT n EQUAL 2)
  message(FATAL_ERROR "the car parked ${n} times, not once in each volume")
endif()
journal_lacks(${WORK}/a.jsonl [["ev":"fault"]])
message(STATUS "taxi scenario: ${count} journal lines in order; boarded, dropped with a dance, car free 630 frames later")
