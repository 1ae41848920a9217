# The taxi fixture under --scenario: the level puts the car (truck index 2) on
# its start point; in the pick-up volume at 5 degrees it makes no stop, at 3
# degrees it does and the passenger boards; in the drop volume the passenger
# gets out and dances, and the car drives again 10.5 s after the drop. The
# journal must show it in order, with the ride's timings to the frame, and be
# the same on a second run.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

foreach(run a b)
  file(COPY_FILE ${FIXTURES}/taxi_prefs.json ${WORK}/prefs_${run}.json)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/data XDG_STATE_HOME=${WORK}/state
            ${HAULAGE} --headless --scene-file ${FIXTURES}/taxi.json --prefs ${WORK}/prefs_${run}.json
            --scenario ${FIXTURES}/taxi_ride.txt --journal ${WORK}/${run}.jsonl --journal-omit-rt
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the taxi scenario exited with ${rc}: ${err}")
  endif()
endforeach()
file(READ ${WORK}/a.jsonl a)
file(READ ${WORK}/b.jsonl b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "two runs of the taxi scenario gave different journals")
endif()

set(PAX [["ev":"anim","path":"/Passenger","flag":"]])
set(DOOR [["ev":"anim","path":"/Car/Door","flag":"]])
set(HOLD [["ev":"body","path":"/Car","field":"kinematic","value":1]])
set(FREE [["ev":"body","path":"/Car","field":"kinematic","value":0]])
# Each step: a name to remember its frame by (or "-") and the text to find.
set(steps
  "-" [=["ev":"move","path":"/Car","pos":[0,0.75,-20]]=]
  "picked" [["ev":"log","msg":"Car Parked"]]
  "-" "${HOLD}"
  "-" [["ev":"active","path":"/PickZone","value":false]]
  "-" "${PAX}Walk\",\"value\":true"
  "arrived" "${PAX}Walk\",\"value\":false"
  "-" [["ev":"log","msg":"EnterCar"]]
  "-" "${PAX}Enter\",\"value\":true"
  "-" "${DOOR}OpenDoor\",\"value\":true"
  "-" "${DOOR}CloseDoor\",\"value\":true"
  "seated" "${DOOR}CloseDoor\",\"value\":false"
  "-" "${FREE}"
  "dropped" [["ev":"log","msg":"Car Parked"]]
  "-" "${PAX}Exit\",\"value\":true"
  "-" "${HOLD}"
  "-" [["ev":"active","path":"/DropZone","value":false]]
  "danced" "${PAX}Dance\",\"value\":true"
  "freed" "${FREE}")

file(STRINGS ${WORK}/a.jsonl lines)
list(LENGTH lines count)
list(LENGTH steps nsteps)
set(at 0)
set(i 0)
while(i LESS nsteps)
  list(GET steps ${i} name)
  math(EXPR j "${i} + 1")
  list(GET steps ${j} step)
  math(EXPR i "${i} + 2")
  set(found FALSE)
  while(at LESS count AND NOT found)
    list(GET lines ${at} line)
    math(EXPR at "${at} + 1")
    string(FIND "${line}" "${step}" hit)
    if(NOT hit EQUAL -1)
      set(found TRUE)
      string(JSON frame_${name} GET "${line}" f)
    endif()
  endwhile()
  if(NOT found)
    message(FATAL_ERROR "the journal lacks, in order: ${step}\nit holds:\n${a}")
  endif()
endwhile()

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
string(REGEX MATCHALL "\"msg\":\"Car Parked\"" parked "${a}")
list(LENGTH parked n)
if(NOT n EQUAL 2)
  message(FATAL_ERROR "the car parked ${n} times, not once in each volume")
endif()
string(FIND "${a}" [["ev":"fault"]] fault)
if(NOT fault EQUAL -1)
  message(FATAL_ERROR "the run journaled a fault:\n${a}")
endif()
message(STATUS "taxi scenario: ${count} journal lines in order; boarded, dropped with a dance, car free 630 frames later")
