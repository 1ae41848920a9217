// The first level of each mode played from the menu's level choice to the
// complete panel, the autopilot at the wheel: every sequence on the way at
// its time, the coins paid, the next level unlocked, and no fault.
#include <gtest/gtest.h>

#include <cmath>

#include "content/drive.h"
#include "platform/scenario/scenario.h"

namespace hl::test {
namespace {

using Json = nlohmann::json;

Json held(const std::string& truck, bool value) {
    return {{"ev", "body"}, {"path", truck}, {"field", "kinematic"}, {"value", value ? 1 : 0}};
}

// Two events of a sequence are the given time apart, within a frame.
#define EXPECT_AFTER(later, earlier, seconds)                                   \
    do {                                                                        \
        double l_ = (later), e_ = (earlier);                                    \
        EXPECT_GE(e_, 0) << #earlier " never happened";                         \
        EXPECT_GE(l_, 0) << #later " never happened";                           \
        EXPECT_NEAR(l_ - e_, (seconds), 1.5 / 60) << #later " after " #earlier; \
    } while (0)

/// Plays the menu scenario, then drives the level the menu opened.
DriveResult play_from_menu(GameRun& run, const std::string& scenario_file, int level) {
    std::string error;
    auto scenario =
        Scenario::load(std::string(HL_TEST_DATA) + "/scenarios/" + scenario_file, &error);
    EXPECT_TRUE(scenario) << error;
    if (!scenario) return {};
    ScenarioResult r = scenario->play(run.engine(), [&] { run.run_for(1.0 / 60); });
    EXPECT_TRUE(r.ok) << r.message;
    return autopilot_level(run, level);
}

TEST(Playthrough, CargoLevelOneFromTheMenuToTheCompletePanel) {
    GameRun run("MainMenu", {}, true);
    ASSERT_TRUE(run.started);
    DriveResult r = play_from_menu(run, "menu_to_first_level.txt", 0);
    ASSERT_TRUE(r.completed) << "ended at (" << r.truck_at.x << ", " << r.truck_at.z << ")";
    JournalLog log(run.journal);
    const std::string truck = "/Rookie_Flatbed";
    const std::string lvl = "/Levels/Level_01/Events";
    const double start = log.at({{"ev", "scene"}, {"name", "Gameplay"}});
    ASSERT_GE(start, 0);

    // Loading: the crane starts at once and holds the truck; the overlay at
    // 1 s; the waiting crates become the truck's load at 1.5 s; free at 3.5 s.
    double load = log.at(
        {{"ev", "anim"}, {"path", lvl + "/Loading_0/Crane"}, {"flag", "enabled"}, {"value", true}});
    EXPECT_AFTER(log.at(held(truck, true), load), load, 0);
    EXPECT_AFTER(log.at(shown("/Canvas/Black_Panel"), load), load, 1.0);
    EXPECT_AFTER(log.at(shown(lvl + "/Loading_0/Waiting_Cargo", false), load), load, 1.5);
    EXPECT_AFTER(log.at(shown(truck + "/Cargo/Load_Crates"), load), load, 1.5);
    EXPECT_AFTER(log.at(held(truck, false), load), load, 3.5);

    // The car crash: its own camera for 10 s, then the wreck stays on the road.
    const std::string cut = lvl + "/Cut_Level_1_Cut_Scene";
    double crash = log.at(shown(cut + "/Volume", false));
    EXPECT_AFTER(log.at(held(truck, true), crash), crash, 0);
    EXPECT_AFTER(log.at(shown(cut + "/Level_1_Cut_Scene"), crash), crash, 0.5);
    EXPECT_AFTER(log.at(shown("/Vex_Camera", false), crash), crash, 0.5);
    EXPECT_AFTER(log.at(shown(cut + "/Car_Destory_Level_1"), crash), crash, 10.5);
    EXPECT_AFTER(log.at(shown(cut + "/Level_1_Cut_Scene", false), crash), crash, 10.5);
    EXPECT_AFTER(log.at(shown("/Vex_Camera"), crash), crash, 10.5);
    EXPECT_EQ(log.count(shown(cut + "/Car_Destory_Level_1", false)), 0);

    // The police stop: the siren, the truck put at its stopping place, the
    // check from 5 s to 15 s, and the driving view back at 15 s.
    const std::string police = lvl + "/Police_Stop_1";
    double stop = log.at({{"ev", "sound"}, {"path", "/Audio/Police_Siren"}, {"op", "play"}});
    EXPECT_AFTER(log.at(held(truck, true), stop), stop, 0);
    double placed = log.at({{"ev", "move"}, {"path", truck}}, stop);
    EXPECT_AFTER(placed, stop, 0.5);
    for (const Json& l : log.lines)
        if (l["t"] == placed && l["ev"] == "move") {
            EXPECT_NEAR(l["pos"][0].get<double>(), -668.4881, 1e-3);
            EXPECT_NEAR(l["pos"][1].get<double>(), 2.142418, 1e-3);
            EXPECT_NEAR(l["pos"][2].get<double>(), 18.04909, 1e-3);
        }
    EXPECT_AFTER(log.at(shown(police + "/Cut_Scene"), stop), stop, 0.5);
    EXPECT_AFTER(log.at(shown(police + "/Police_Men"), stop), stop, 5.0);
    EXPECT_AFTER(log.at(shown("/Canvas/Security_Checking"), stop), stop, 5.0);
    EXPECT_AFTER(log.at(shown("/Canvas/Security_Checking", false), stop), stop, 15.0);
    EXPECT_AFTER(log.at(held(truck, false), stop), stop, 15.0);
    EXPECT_AFTER(log.at(shown("/Vex_Canvas"), stop), stop, 15.0);

    // The finish: confetti and the unloaded cargo at 0.5 s, the forklift and
    // the win sound at 1.5 s, free at 3.5 s, the complete panel at 6.5 s.
    const std::string del = lvl + "/Delivery";
    double finish = log.at(shown(del + "/Hit_End_lvl1", false));
    EXPECT_AFTER(log.at(shown(del + "/Confetti"), finish), finish, 0.5);
    EXPECT_AFTER(log.at(shown(del + "/Unloaded_Cargo"), finish), finish, 0.5);
    EXPECT_AFTER(log.at(shown(truck + "/Cargo/Load_Crates", false), finish), finish, 0.5);
    EXPECT_AFTER(
        log.at({{"ev", "anim"}, {"path", del + "/Unloader"}, {"flag", "enabled"}, {"value", true}},
               finish),
        finish, 1.5);
    EXPECT_AFTER(log.at({{"ev", "sound"}, {"path", "/Audio/Win_Sound"}, {"op", "play"}}, finish),
                 finish, 1.5);
    EXPECT_AFTER(log.at(held(truck, false), finish), finish, 3.5);
    double complete = log.at(shown("/Canvas/Complete_Panel"));
    EXPECT_AFTER(complete, finish, 6.5);
    EXPECT_LT(complete - start, 330.0) << "inside the countdown";

    // Paid and unlocked; each checkpoint chimed and the order held.
    EXPECT_GE(log.at({{"ev", "text"},
                      {"path", "/Canvas/Complete_Panel/Card/Coins/Amount"},
                      {"value", "400"}}),
              complete);
    EXPECT_GE(log.at({{"ev", "pref"}, {"key", "Points"}, {"value", 400}}), complete);
    EXPECT_GE(log.at({{"ev", "pref"}, {"key", "LevelsUnlocked"}, {"value", 1}}), complete);
    int gates = run.engine().find_path("/Levels/Level_01/Checkpoints")->child_count();
    EXPECT_EQ(log.count({{"ev", "sound"}, {"path", "/Audio/Check_Point_Sound"}, {"op", "play"}}),
              gates);
    EXPECT_TRUE(load < crash && crash < stop && stop < finish);
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
    EXPECT_EQ(run.lines_with("\"value\":\"1/4\""), std::vector<std::string>{});

    // "Next" returns to the menu, which opens the second level.
    std::string error;
    auto next = Scenario::parse("click /Canvas/Complete_Panel/Card/Next\nwait 4\n", "next", &error);
    ASSERT_TRUE(next) << error;
    ScenarioResult pressed = next->play(run.engine(), [&] { run.run_for(1.0 / 60); });
    ASSERT_TRUE(pressed.ok) << pressed.message;
    JournalLog after(run.journal);
    EXPECT_GE(after.at({{"ev", "pref"}, {"key", "IsNext"}, {"value", 1}}), complete);
    EXPECT_GE(after.at({{"ev", "pref"}, {"key", "level"}, {"value", 1}}), complete);
    EXPECT_GE(after.at(shown("/Levels/Level_02")), complete);
}

TEST(Playthrough, ParkingLevelOneFromTheMenuToTheCompletePanel) {
    GameRun run("MainMenu", {}, true);
    ASSERT_TRUE(run.started);
    DriveResult r = play_from_menu(run, "menu_to_parking_level.txt", 10);
    ASSERT_TRUE(r.completed) << "ended at (" << r.truck_at.x << ", " << r.truck_at.z << ")";
    JournalLog log(run.journal);
    const std::string truck = "/Rookie_Flatbed";
    const std::string lvl = "/Levels/Level_11/Events";
    double start = log.at(shown("/Levels/Level_11"));
    ASSERT_GE(start, 0);
    EXPECT_GE(log.at({{"ev", "pref"}, {"key", "level"}, {"value", 10}}), 0);
    EXPECT_AFTER(log.at({{"ev", "sound"}, {"path", "/Audio/Music_Parking"}, {"op", "play"}}, start),
                 start, 0);
    EXPECT_AFTER(log.at(shown("/Envionment/I_Shape", false), start), start, 0);
    EXPECT_AFTER(log.at(shown("/Canvas/Mini_map", false), start), start, 0);
    EXPECT_AFTER(log.at(shown(truck + "/Cargo/Load_Crates"), start), start, 0);

    // The gates rise while the truck is in front of them and fall behind it.
    double open = log.at({{"ev", "anim"},
                          {"path", lvl + "/Parking_Gate/Gate_L"},
                          {"flag", "P_G_On"},
                          {"value", true}});
    double close = log.at({{"ev", "anim"},
                           {"path", lvl + "/Parking_Gate/Gate_L"},
                           {"flag", "P_G_On"},
                           {"value", false}},
                          open);
    EXPECT_GT(open, start);
    EXPECT_GT(close, open);
    EXPECT_GE(log.at({{"ev", "log"}, {"msg", "Open"}}), open);
    EXPECT_GE(log.at({{"ev", "log"}, {"msg", "Close"}}), close);

    // The bay wall: the music pauses, the truck's finish camera and confetti
    // show, and the complete panel follows 3 s later.
    double wall = log.at({{"ev", "sound"}, {"path", "/Audio/Music_Parking"}, {"op", "pause"}});
    EXPECT_AFTER(log.at({{"ev", "sound"}, {"path", "/Audio/Win_Sound"}, {"op", "play"}}, wall),
                 wall, 0);
    EXPECT_AFTER(log.at(shown(truck + "/Finish_Camera"), wall), wall, 0);
    EXPECT_AFTER(log.at(shown(truck + "/Confetti"), wall), wall, 0);
    EXPECT_AFTER(log.at({{"ev", "body"}, {"path", truck}, {"field", "drag"}, {"value", 5}}, wall),
                 wall, 0);
    double complete = log.at(shown("/Canvas/Complete_Panel"));
    EXPECT_AFTER(complete, wall, 3.0);
    EXPECT_LT(complete - start, 330.0);
    EXPECT_GE(log.at({{"ev", "text"},
                      {"path", "/Canvas/Complete_Panel/Card/Coins/Amount"},
                      {"value", "300"}}),
              complete);
    EXPECT_GE(log.at({{"ev", "pref"}, {"key", "Points"}, {"value", 300}}), complete);
    EXPECT_GE(log.at({{"ev", "pref"}, {"key", "LevelsUnlocked_1"}, {"value", 11}}), complete);
    EXPECT_GE(log.at({{"ev", "log"}, {"msg", "0"}}, complete), complete);
    EXPECT_EQ(log.count(shown("/Canvas/Fail_Panel")), 0);
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
    EXPECT_EQ(run.lines_with("\"value\":\"1/4\""), std::vector<std::string>{});
}

}  // namespace
}  // namespace hl::test
