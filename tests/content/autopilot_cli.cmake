# haulage itself, headless with --autopilot: a scenario picks a level in the
# shipped menu, the autopilot drives it, and the journal must show the
# complete panel, the coins paid and the next level unlocked, with no fault.
# Arguments: HAULAGE, WORK, SCENARIO, SECONDS, COINS, UNLOCK_KEY, UNLOCK_VALUE.
include(${CMAKE_CURRENT_LIST_DIR}/autopilot_run.cmake)
journal_has(
    "\"ev\":\"scene\",\"name\":\"Gameplay\""
    "\"path\":\"/Canvas/Complete_Panel\",\"value\":true"
    "\"key\":\"Points\",\"value\":${COINS}"
    "\"key\":\"${UNLOCK_KEY}\",\"value\":${UNLOCK_VALUE}")
journal_lacks("\"ev\":\"fault\"" "\"path\":\"/Canvas/Fail_Panel\",\"value\":true")
message(STATUS "completed with ${COINS} coins")
