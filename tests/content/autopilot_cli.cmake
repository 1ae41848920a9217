# haulage itself, headless with --autopilot: a scenario picks a level in the
# shipped menu, the autopilot drives it, and the journal must show the
# complete panel, the coins paid and the next level unlocked, with no fault.
# Arguments: HAULAGE, WORK, SCENARIO, SECONDS, COINS, UNLOCK_KEY, UNLOCK_VALUE.
include(${CMAKE_CURRENT_LIST_DIR}/../support/haulage_run.cmake)
haulage_run(run ARGS --headless --autopilot --scenario ${SCENARIO} --seconds ${SECONDS})
journal_has(${WORK}/run.jsonl
    "\"ev\":\"scene\",\"name\":\"Gameplay\""
    "\"path\":\"/Canvas/Complete_Panel\",\"value\":true"
    "\"key\":\"Points\",\"value\":${COINS}"
    "\"key\":\"${UNLOCK_KEY}\",\"value\":${UNLOCK_VALUE}")
journal_lacks(${WORK}/run.jsonl "\"ev\":\"fault\"" "\"path\":\"/Canvas/Fail_Panel\",\"value\":true")
message(STATUS "completed with ${COINS} coins")
