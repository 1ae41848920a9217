/*
 * Complete and Fail share the flags `isfail` and `iscomplete`, so whichever runs first shuts out
 * the other and any repeat. `Level` has to be read on the first frame, because the reward and the
 * unlocks depend on it. The countdown itself lives in GameManager; pausing, resuming and ending a
 * level just switch its `m_startTimer`.
 */
#include "level/GP_Manager.h"

#include <cstdint>

#include "level/Coins.h"
#include "level/GameManager.h"
#include "platform/ads/ad_service.h"

namespace hl {

void GP_Manager::describe(Describe<GP_Manager>& d) {
    d.field("Paused_Panel", &GP_Manager::Paused_Panel)
        .required()
        .field("Complete_Panel", &GP_Manager::Complete_Panel)
        .required()
        .field("Fail_Panel", &GP_Manager::Fail_Panel)
        .required()
        .field("Level", &GP_Manager::Level)
        .set_at_run_time()
        .field("isfail", &GP_Manager::isfail)
        .set_at_run_time()
        .field("iscomplete", &GP_Manager::iscomplete)
        .set_at_run_time()
        .field("Coins", &GP_Manager::Coins)
        .at_least(20)
        .field("Check_Point_Trigger", &GP_Manager::Check_Point_Trigger)
        .required()
        .field("Completecointext", &GP_Manager::Completecointext)
        .required()
        .field("Fail_Reason", &GP_Manager::Fail_Reason)
        .required();
    d.op("Gp_Manager", &GP_Manager::Gp_Manager)
        .op("check_Point_Trigger", &GP_Manager::check_Point_Trigger)
        .op("Complete", &GP_Manager::Complete)
        .op("Fail", &GP_Manager::Fail)
        .op("Next", &GP_Manager::Next);
}

namespace {

constexpr int kFirstParkingLevel = 10;
constexpr double kCheckpointHintSeconds = 6;

}  // namespace

void GP_Manager::first_frame() {
    Level = prefs().get("level");
    if (!Instance) Instance = Ref<GP_Manager>(this, "___Instance");
    if (AdService* ad = ads()) ad->HideAllBanners();
    if (AdService* ad = ads()) ad->ShowTopBanner();
}

// Every name is compared, in this order; at most one matches.
void GP_Manager::Gp_Manager(const std::string& btn) {
    // Names match exactly, capitals included: "Resume" works, "resume" does nothing.
    if (btn == "Paused") {
        GameManager::m_startTimer = false;
        Paused_Panel->set_active(true);
    }
    if (btn == "home") engine().load_scene("MainMenu");
    if (btn == "restart") engine().load_scene("GamePlay");
    if (btn == "Resume") {
        // The time left is kept in GameManager, so the countdown goes on from where it stopped.
        GameManager::m_startTimer = true;
        Paused_Panel->set_active(false);
        if (AdService* ad = ads()) ad->ShowTopBanner();
    }
    if (btn == "checkpoint") {
        // The routine waits before it hides the object, so starting it ahead of the show is
        // harmless.
        start(check_Point_Trigger());
        Check_Point_Trigger->set_active(true);
    }
}

Routine GP_Manager::check_Point_Trigger() {
    co_await wait(kCheckpointHintSeconds);
    Check_Point_Trigger->set_active(false);
}

void GP_Manager::Complete() {
    // Keeps the reward from being paid twice.
    if (isfail || iscomplete) return;
    Complete_Panel->set_active(true);
    // describe asks for at least 20 rewards, which covers level indexes 0 to 19.
    Completecointext->set_text(std::to_string(Coins[Level]));
    pay_reward();
    unlock_next_level();
    if (Level >= kFirstParkingLevel) unlock_next_parking_level();
    iscomplete = true;
    GameManager::m_startTimer = false;
}

void GP_Manager::pay_reward() {
    prefs().set("Points", add_coins(prefs().get("Points"), Coins[Level]));
}

void GP_Manager::unlock_next_level() {
    // Finishing the highest open level moves the mark: with 4 stored, level 4 stores 5, while a
    // replay of level 2 changes nothing.
    if (prefs().get("LevelsUnlocked") == Level)
        prefs().set("LevelsUnlocked", prefs().get("LevelsUnlocked") + 1);
}

// "LevelsUnlocked_1" holds 0 until the first "Parking" level is done, then the
// absolute index of the highest open "Parking" level.
void GP_Manager::unlock_next_parking_level() {
    log(std::to_string(prefs().get("LevelsUnlocked_1")));
    if (Level == kFirstParkingLevel) {
        // For level 10 the stored value must be 10 - 10 = 0, and 11 is stored. A replay finds 11
        // and leaves it.
        if (prefs().get("LevelsUnlocked_1") == Level - kFirstParkingLevel)
            prefs().set("LevelsUnlocked_1", Level + 1);
    }
    if (Level >= kFirstParkingLevel + 1) {
        const int32_t open = prefs().get("LevelsUnlocked_1");
        // With 12 stored, finishing level 12 stores 13; finishing level 11 again leaves 12.
        if (open == Level) prefs().set("LevelsUnlocked_1", open + 1);
    }
}

void GP_Manager::Fail() {
    if (isfail || iscomplete) return;
    Fail_Panel->set_active(true);
    show_fail_reason();
    isfail = true;
    GameManager::m_startTimer = false;
}

void GP_Manager::show_fail_reason() {
    Text* label = Fail_Reason.get_or_null();
    const GameManager* gm = GameManager::Instance.get_or_null();
    // Without a reason the label keeps the text it already has.
    if (label && gm && !gm->fail_reason().empty()) label->set_text(gm->fail_reason());
}

void GP_Manager::Next() {
    prefs().set("IsNext", 1);
    // Saved before the scene change is requested.
    prefs().save();
    engine().load_scene("MainMenu");
}

}  // namespace hl
