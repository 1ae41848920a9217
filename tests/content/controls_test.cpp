// The driving screen of the shipped gameplay scene under a player's fingers:
// the pedals drive the truck, and the control switch brings up the wheel.
#include <gtest/gtest.h>

#include "content/drive.h"
#include "platform/scenario/scenario.h"

namespace hl::test {
namespace {

TEST(DrivingScreen, ThePedalsDriveTheTruckAndTheSwitchBringsUpTheWheel) {
    GameRun run("Gameplay", {{"level", 0}, {"Car_no", 1}});
    ASSERT_TRUE(run.started);
    std::string error;
    auto scenario =
        Scenario::load(std::string(HL_TEST_DATA) + "/scenarios/drive_by_hand.txt", &error);
    ASSERT_TRUE(scenario) << error;
    run.run_for(1.0 / 60);
    Object& truck = *GameManager::Instance->Trucks;
    const Vec3 from = truck.position();
    ScenarioResult r = scenario->play(run.engine(), [&] { run.run_for(1.0 / 60); });
    ASSERT_TRUE(r.ok) << r.message;
    const float moved = distance(truck.position(), from);
    EXPECT_GT(moved, 4.0f) << "the gas pedal moved the truck";
    EXPECT_LT(truck.get<VehicleController>()->speed_kmh(), 1.0f) << "the brake stopped it";
    EXPECT_TRUE(run.engine().find_path("/Vex_Canvas/Wheel")->active_self());
    EXPECT_FALSE(run.engine().find_path("/Vex_Canvas/Buttons")->active_self());
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
}

// Each button is reachable (not covered, not hidden) and does its part. The
// level has no opening sequence: while one plays the driving screen is hidden.
TEST(DrivingScreen, TheHudAndPauseButtonsWork) {
    GameRun run("Gameplay", {{"level", 1}, {"Car_no", 0}});
    ASSERT_TRUE(run.started);
    std::string error;
    auto scenario =
        Scenario::load(std::string(HL_TEST_DATA) + "/scenarios/hud_buttons.txt", &error);
    ASSERT_TRUE(scenario) << error;
    ScenarioResult r = scenario->play(run.engine(), [&] { run.run_for(1.0 / 60); });
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(run.lines_with("\"path\":\"/Canvas/Check_Point_Trigger\",\"value\":true").size(), 1u);
    EXPECT_EQ(run.lines_with("\"path\":\"/Canvas/Check_Point_Trigger\",\"value\":false").size(),
              1u);
    EXPECT_EQ(run.lines_with("\"path\":\"/Canvas/Paused_Panel\",\"value\":true").size(), 2u);
    EXPECT_EQ(run.lines_with("\"op\":\"global_pause\",\"value\":true").size(), 2u)
        << "the pause panel stills the sound";
    EXPECT_EQ(run.lines_with("\"ev\":\"settings\"").size(), 1u);
    EXPECT_EQ(
        run.lines_with("\"ev\":\"scene\",\"name\":\"Gameplay\",\"requested\":\"GamePlay\"").size(),
        1u);
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
}

}  // namespace
}  // namespace hl::test
