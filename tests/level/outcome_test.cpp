// How a level ends, what completing it pays and unlocks, and the buttons of
// the gameplay panels.
#include <gtest/gtest.h>

#include <climits>

#include "fixture.h"

namespace hl::test {
namespace {

// The store writes and debug-log lines of a run from journal line `from` on,
// as "key=value", "save" and "log:line".
std::vector<std::string> store_trace(const GameplayRun& run, std::size_t from) {
    std::vector<std::string> out;
    // Cuts one value out of a one-line JSON record without parsing the rest; a key that is absent
    // gives an empty string. From a line holding "key":"Points","value":550} it returns Points for
    // key and 550 for value.
    auto field = [](const std::string& line, const std::string& key) {
        auto at = line.find("\"" + key + "\":");
        if (at == std::string::npos) return std::string();
        // Steps over the key, its two quotes and the colon, so `at` lands on the value's first
        // character.
        at += key.size() + 3;
        // For a quoted value the search for the end starts at its closing quote, so a comma or
        // brace inside the text does not cut it short.
        auto end = line.find_first_of(",}", line[at] == '"' ? line.find('"', at + 1) : at);
        std::string v = line.substr(at, end - at);
        if (!v.empty() && v.front() == '"') v = v.substr(1, v.size() - 2);
        return v;
    };
    // Starting at `from` keeps out what the level setup wrote before the action under test.
    for (std::size_t i = from; i < run.h.journal.size(); ++i) {
        const std::string& l = run.h.journal[i];
        if (l.find("\"ev\":\"pref\"") != std::string::npos)
            out.push_back(field(l, "op") == "save" ? "save"
                                                   : field(l, "key") + "=" + field(l, "value"));
        // Log lines share the list with the writes, so the trace also fixes where each log falls
        // between them.
        if (l.find("\"ev\":\"log\"") != std::string::npos) out.push_back("log:" + field(l, "msg"));
    }
    return out;
}

using Trace = std::vector<std::string>;

// Each completion pays 100 * (index + 1), whether or not the level was done before. Indices 0 to 9
// are Cargo and 10 to 19 Parking, each mode with its own unlock count, and a count already past
// the level is left alone.
TEST(Complete, PaysTheRewardAndRaisesTheUnlockCounts) {
    struct Row {
        const char* why;
        PrefMap store;
        Trace writes;  // in order: coins, then "LevelsUnlocked", then "LevelsUnlocked_1"
    };
    // In the first row index 4 pays 500 on top of 50, giving 550, and the count goes from 4 to 5.
    // A key missing from the store reads as 0, so index 2 alone gives 300. A "log:" entry holds
    // the Parking count before it is raised: 13 is logged, then 14 is written.
    const Row rows[] = {
        {"Cargo index 4 at its own unlock count: paid, count raised, Parking count neither read "
         "nor logged",
         {{"level", 4}, {"LevelsUnlocked", 4}, {"Points", 50}},
         {"Points=550", "LevelsUnlocked=5"}},
        {"an earlier Cargo level replayed: paid again, counts unchanged",
         {{"level", 2}, {"LevelsUnlocked", 5}},
         {"Points=300"}},
        {"first Parking level from 0 jumps to 11, the absolute index of the next",
         {{"level", 10}},
         {"Points=1100", "log:0", "LevelsUnlocked_1=11"}},
        {"first Parking level again changes nothing",
         {{"level", 10}, {"LevelsUnlocked_1", 11}},
         {"Points=1100", "log:11"}},
        {"all Cargo done: the Cargo count follows the Parking completion too",
         {{"level", 10}, {"LevelsUnlocked", 10}},
         {"Points=1100", "LevelsUnlocked=11", "log:0", "LevelsUnlocked_1=11"}},
        {"Parking index 13 at 13 rises to 14",
         {{"level", 13}, {"LevelsUnlocked_1", 13}},
         {"Points=1400", "log:13", "LevelsUnlocked_1=14"}},
        {"Parking index 13 behind the count changes nothing",
         {{"level", 13}, {"LevelsUnlocked_1", 15}},
         {"Points=1400", "log:15"}},
        {"the last Parking level makes 20",
         {{"level", 19}, {"LevelsUnlocked_1", 19}},
         {"Points=2000", "log:19", "LevelsUnlocked_1=20"}},
        {"a balance at the top of the store stays there instead of turning negative",
         {{"level", 1}, {"Points", INT_MAX - 10}, {"LevelsUnlocked", 0}},
         {"Points=2147483647"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        GameplayRun run(r.store);
        run.step();
        // Taken after the setup frame, so the trace holds only what Complete does.
        const std::size_t mark = run.h.journal.size();
        run.gp().Complete();
        EXPECT_EQ(store_trace(run, mark), r.writes) << "no save is requested by completing";
        const int level = r.store.count("level") ? r.store.at("level") : 0;
        EXPECT_TRUE(run.shown("/Canvas/Complete_Panel"));
        // The panel shows the level's reward, not the balance: in the last row it reads 200
        // although the stored balance rises by just 10.
        EXPECT_EQ(run.text("/Canvas/Complete_Panel/Coins"), std::to_string(fixture_reward(level)));
        EXPECT_TRUE(run.gp().is_complete());
        EXPECT_FALSE(GameManager::m_startTimer);
    }
}

// A finish brings its panel 3 s after the call and a failure 2 s after, so the later call can
// still win. A failure at 0.5 s shows at 2.5 s, ahead of the finish due at 3 s; one at 1.5 s would
// show at 3.5 s and comes too late.
TEST(Outcome, TheFirstOfCompleteAndFailWins) {
    // Calls must be listed in order of time, since the run cannot go back.
    struct Call {
        double at;
        const char* op;
    };
    struct Row {
        const char* why;
        std::vector<Call> calls;
        double panel_at;
        const char* panel;
        int payments;
        int fail_sounds;
    };
    const Row rows[] = {
        {"a failure half a second after the finish arrives first",
         {{0, "brake_down_For_Finish"}, {0.5, "brake_down_For_Finish_End"}},
         2.5,
         "/Canvas/Fail_Panel",
         0,
         1},
        {"a late failure still sounds but changes nothing",
         {{0, "brake_down_For_Finish"}, {1.5, "brake_down_For_Finish_End"}},
         3.0,
         "/Canvas/Complete_Panel",
         1,
         1},
        {"two finishes in a row complete once",
         {{0, "brake_down_For_Finish"}, {0, "brake_down_For_Finish"}},
         3.0,
         "/Canvas/Complete_Panel",
         1,
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        GameplayRun run({{"level", 1}});
        run.step();
        for (const Call& c : r.calls) {
            run.run_to(c.at);
            // A call that did not go through would make the later counts meaningless, so the test
            // stops here.
            ASSERT_TRUE(run.h.engine.call(run.gm(), c.op, {}));
        }
        // One frame before the expected time neither panel may be up.
        run.run_to(r.panel_at - 0.05);
        EXPECT_FALSE(run.shown("/Canvas/Fail_Panel"));
        EXPECT_FALSE(run.shown("/Canvas/Complete_Panel"));
        // Six seconds lie past every delay in the table, so a second panel or payment would have
        // happened by now.
        run.run_to(6);
        // The path is matched with its quotes, which keeps out children such as the coins label
        // under the same panel.
        EXPECT_EQ(run.times_of(
                      {"\"ev\":\"active\"", std::string("\"path\":\"") + r.panel + "\"", "true"}),
                  std::vector<double>{r.panel_at});
        EXPECT_EQ(run.h.count({"\"ev\":\"active\"", "_Panel\"", "true"}), 1) << "one panel only";
        EXPECT_EQ(run.h.count({"\"ev\":\"pref\"", "\"key\":\"Points\""}), r.payments);
        EXPECT_EQ(run.h.count({"\"ev\":\"sound\"", "/Sounds/Fail"}), r.fail_sounds);
        // Every call brakes the truck, even one whose outcome loses, so there is one drag line per
        // call.
        EXPECT_EQ(run.h.count({"\"ev\":\"body\"", "\"field\":\"drag\"", "\"value\":5"}),
                  static_cast<int>(r.calls.size()));
    }
}

// The fixture gameplay scene played from setup to a scripted finish: the
// reward is paid, the next level unlocked, and Next makes both durable and
// returns to the menu.
TEST(Outcome, ScriptedFinishCompletesAndNextSavesTheProgress) {
    GameplayRun run({{"level", 4}, {"LevelsUnlocked", 4}, {"Points", 50}, {"Car_no", 1}});
    // Level index 4 holds the truck until 4 s; at 10 s its opening is long over.
    run.run_to(10);
    EXPECT_TRUE(GameManager::m_startTimer);
    EXPECT_TRUE(run.h.engine.call(run.gm(), "brake_down_For_Finish", {}));
    // The finish was called at 10 s and completes after 3 s, so 12.95 s is the last frame without
    // the panel.
    run.run_to(12.95);
    EXPECT_FALSE(run.shown("/Canvas/Complete_Panel"));
    run.run_to(13);
    EXPECT_TRUE(run.shown("/Canvas/Complete_Panel"));
    EXPECT_EQ(run.text("/Canvas/Complete_Panel/Coins"), "500");
    const std::string frozen = run.text("/Canvas/Timer");
    run.run_to(20);
    EXPECT_EQ(run.text("/Canvas/Timer"), frozen) << "completing halts the countdown";
    // The reward and the unlock count have been set by now, but only in memory; the backend has
    // not been asked to save.
    EXPECT_TRUE(run.saved->empty()) << "nothing is durable before Next";

    ASSERT_TRUE(run.h.engine.call(run.gp(), "Next", {}));
    // The whole map is compared, so a stray key fails too. The balance is 50 + 500, the count went
    // from 4 to 5, and Next adds IsNext.
    EXPECT_EQ(
        *run.saved,
        (PrefMap{
            {"level", 4}, {"LevelsUnlocked", 5}, {"Points", 550}, {"Car_no", 1}, {"IsNext", 1}}));
    // The scene change requested by Next takes effect within a frame, not in the call itself.
    run.step();
    EXPECT_EQ(run.h.engine.scene_name(), "MainMenu");
}

TEST(Outcome, NoRigidBodyOnTheTruckIsAFaultAndNothingEnds) {
    GameplayRun run({}, {.truck_bodies = false});
    run.step();
    // The result is left unchecked because the call is expected to fault.
    run.h.engine.call(run.gm(), "brake_down_For_Finish", {});
    // Runs past the 3 s a finish normally takes, so a completion that was still scheduled would
    // show.
    run.run_to(5);
    EXPECT_EQ(run.h.count({"\"ev\":\"fault\"", "has no Rigidbody"}), 1);
    EXPECT_FALSE(run.gp().is_complete());
}

TEST(Buttons, HandlerComparesEveryNameExactly) {
    struct Row {
        const char* btn;
        // Listed in the order in which the journal must show them. An empty list means that the
        // button must do nothing.
        std::vector<std::string> effects;  // journal parts, one entry per expected line
        bool timer_runs;
    };
    const Row rows[] = {
        {"Paused", {"\"path\":\"/Canvas/Paused_Panel\",\"value\":true"}, false},
        {"paused", {}, true},
        {"PAUSED", {}, true},
        {"home", {"\"ev\":\"scene\",\"name\":\"MainMenu\""}, true},
        {"Home", {}, true},
        {"restart", {"\"ev\":\"scene\",\"name\":\"Gameplay\",\"requested\":\"GamePlay\""}, true},
        {"checkpoint", {"\"path\":\"/Canvas/Check_Point_Trigger\",\"value\":true"}, true},
        {"Resume", {"\"ev\":\"ad\",\"op\":\"ShowTopBanner\""}, true},
        {"", {}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.btn);
        GameplayRun run;
        run.step();
        const std::size_t mark = run.h.journal.size();
        run.h.engine.call(run.gp(), "Gp_Manager", std::string(r.btn));
        // One more frame lets a requested scene change happen.
        run.step();
        std::vector<std::string> seen;
        for (std::size_t i = mark; i < run.h.journal.size(); ++i) {
            const std::string& l = run.h.journal[i];
            for (const char* ev :
                 {"\"ev\":\"active\"", "\"ev\":\"scene\"", "\"ev\":\"ad\"", "\"ev\":\"pref\""})
                if (l.find(ev) != std::string::npos) {
                    seen.push_back(l);
                    // Stops at the first match, so a line that fits two kinds is not kept twice.
                    break;
                }
        }
        // Guards the indexing below, which would otherwise read past the end.
        ASSERT_GE(seen.size(), r.effects.size());
        for (std::size_t i = 0; i < r.effects.size(); ++i)
            EXPECT_NE(seen[i].find(r.effects[i]), std::string::npos) << seen[i];
        // A scene change brings the new scene's own lines; other buttons
        // leave exactly their effects.
        const bool leaves = std::string(r.btn) == "home" || std::string(r.btn) == "restart";
        // Where the scene stays, the count must match exactly. "Resume" therefore adds only its
        // banner line: the pause panel is already hidden and causes no entry.
        if (!leaves) {
            EXPECT_EQ(seen.size(), r.effects.size());
        }
        EXPECT_EQ(GameManager::m_startTimer, r.timer_runs);
        EXPECT_EQ(run.h.count({"\"ev\":\"pref\""}), 0) << "buttons write nothing";
    }
}

// The six seconds run from the first press. Had the second press at 4 s started them again, the
// hint would hide at 10 s; running to 12 s makes sure that a second hiding would be recorded.
TEST(Buttons, CheckpointHintHidesSixSecondsAfterTheFirstPress) {
    GameplayRun run;
    run.step();
    run.gp().Gp_Manager("checkpoint");
    run.run_to(4);
    run.gp().Gp_Manager("checkpoint");
    run.run_to(12);
    EXPECT_EQ(run.times_of({"\"ev\":\"active\"", "/Canvas/Check_Point_Trigger", "false"}),
              std::vector<double>{6});
    EXPECT_FALSE(run.shown("/Canvas/Check_Point_Trigger"));
}

TEST(Ads, GameplayStartHidesBannersThenAsksForTheTopBanner) {
    GameplayRun run({{"level", 12}});
    run.step();
    std::vector<std::string> ads;
    // Cuts off everything before the operation, so the comparison covers the calls and their order
    // but not their times.
    for (const std::string& l : run.h.lines_with({"\"ev\":\"ad\""}))
        ads.push_back(l.substr(l.find("\"op\"")));
    EXPECT_EQ(
        ads, (std::vector<std::string>{"\"op\":\"HideAllBanners\"}", "\"op\":\"ShowTopBanner\"}"}));
    EXPECT_EQ(run.gp().level(), 12);
    EXPECT_EQ(GP_Manager::Instance.get_or_null(), &run.gp());
}

// With no ad service in the scene the banner calls drop out without a fault. The level and the
// instance are checked because the setup must still get that far.
TEST(Ads, WithoutTheServiceTheStepsAroundTheCallsStillRun) {
    GameplayRun run({{"level", 12}}, {.with_ads = false});
    run.step();
    run.gp().Gp_Manager("Resume");
    EXPECT_EQ(run.h.count({"\"ev\":\"ad\""}), 0);
    EXPECT_EQ(run.h.count({"\"ev\":\"fault\""}), 0);
    EXPECT_EQ(run.gp().level(), 12);
    EXPECT_EQ(GP_Manager::Instance.get_or_null(), &run.gp());
}

}  // namespace
}  // namespace hl::test
