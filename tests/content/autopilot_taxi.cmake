# haulage itself, headless with --autopilot: a scenario chooses the taxi mode
# in the shipped menu and the autopilot drives the whole shift. The journal
# must show at least RIDES fares paid into the coins, the shift's end on its
# clock with the result panel, and the best shift stored, with no fault.
# Arguments: HAULAGE, WORK, SCENARIO, SECONDS, RIDES.
include(${CMAKE_CURRENT_LIST_DIR}/../support/haulage_run.cmake)
haulage_run(run ARGS --headless --autopilot --scenario ${SCENARIO} --seconds ${SECONDS})
file(STRINGS ${WORK}/run.jsonl paid REGEX "\"ev\":\"pref\",\"op\":\"set\",\"key\":\"Points\"")
list(LENGTH paid fares)
if(fares LESS RIDES)
  message(FATAL_ERROR "${fares} fares paid, wanted at least ${RIDES}")
endif()
list(GET paid -1 last)
string(JSON coins GET "${last}" value)
journal_has(${WORK}/run.jsonl
    "\"ev\":\"scene\",\"name\":\"Gameplay\""
    "\"path\":\"/Canvas/Taxi_Result\",\"value\":true"
    "\"path\":\"/Canvas/Taxi_Result/Card/Rides/Value\",\"value\":\"${fares}\""
    "\"key\":\"TaxiBest\",\"value\":${coins}")
journal_lacks(${WORK}/run.jsonl "\"ev\":\"fault\"" "\"path\":\"/Canvas/Fail_Panel\",\"value\":true" "CAR WRECKED")
message(STATUS "${fares} rides paid, ${coins} coins")
