// A taxi shift of the shipped scenes: chosen on the menu's "Taxi" card, the
// game's autopilot at the wheel. The passenger calls as the car comes near,
// boards, rides and pays at the drop; a wrecked ride pays nothing and ends
// the shift with the result panel; the best shift is kept.
#include "taxi/Taxi_Shift.h"

#include <gtest/gtest.h>

#include <limits>

#include "content/drive.h"
#include "platform/anim/animator.h"
#include "platform/scenario/scenario.h"
#include "records/ghost.h"
#include "taxi/CarCollision.h"

namespace hl::test {
namespace {

using Json = nlohmann::json;
using Stage = Taxi_Shift::Stage;

const std::string kResult = "/Canvas/Taxi_Result/Card";

/// Runs until the shift reaches `stage` (true) or `limit` seconds pass.
bool run_until(GameRun& run, Stage stage, double limit) {
    for (double t = 0; t < limit; t += 0.25) {
        const Taxi_Shift* shift = Taxi_Shift::Instance.get_or_null();
        if (shift && shift->stage() == stage) return true;
        run.run_for(0.25);
    }
    return false;
}

void play(GameRun& run, const std::string& scenario) {
    std::string error;
    auto s = Scenario::parse(scenario, "test", &error);
    ASSERT_TRUE(s) << error;
    ScenarioResult r = s->play(run.engine(), [&] { run.run_for(1.0 / 60); });
    ASSERT_TRUE(r.ok) << r.message;
}

std::string text_of(GameRun& run, const std::string& path) {
    return run.engine().find_path(path)->get<Text>()->text();
}

void wreck_the_car() {
    GameManager::Instance->Trucks->get<CarCollision>()->Health = 0;
}

TEST(TaxiShift, FromTheMenuThroughARideAndAWreckToTheResult) {
    GameRun run("MainMenu", {{"Points", 50}}, true);
    ASSERT_TRUE(run.started);
    std::string error;
    auto menu =
        Scenario::load(std::string(HL_TEST_DATA) + "/scenarios/menu_to_taxi_shift.txt", &error);
    ASSERT_TRUE(menu) << error;
    ASSERT_TRUE(menu->play(run.engine(), [&] { run.run_for(1.0 / 60); }).ok);
    ASSERT_EQ(run.engine().scene_name(), "Gameplay");
    Taxi_Shift* shift = Taxi_Shift::Instance.get_or_null();
    ASSERT_TRUE(shift && shift->running());
    EXPECT_EQ(text_of(run, "/Canvas/Taxi_HUD/Hint/Text"), "Drive to the waiting passenger");
    EXPECT_FALSE(run.engine().find_path("/Canvas/HUD/Timer")->active_self());
    EXPECT_FALSE(run.engine().find_path("/Envionment/Taxi_District/Passenger")->active_self());

    // The first ride: the call once, the stop in the pick-up bay, boarding,
    // the stop in the drop bay and the fare paid into the coins.
    ASSERT_TRUE(run_until(run, Stage::Riding, 60));
    EXPECT_EQ(text_of(run, "/Canvas/Taxi_HUD/Hint/Text"), "Take them to the marked stop");
    ASSERT_TRUE(run_until(run, Stage::Dropped, 60));
    JournalLog log(run.journal);
    const Json call = {{"ev", "sound"}, {"path", "/Passenger_1"}, {"op", "play_once"}};
    EXPECT_EQ(log.count(call), 1);
    EXPECT_EQ(log.count({{"ev", "log"}, {"msg", "Car Parked"}}), 2);
    const double paid_at = log.at({{"ev", "pref"}, {"key", "Points"}});
    EXPECT_GT(paid_at, log.at(call));
    EXPECT_EQ(shift->rides(), 1);
    EXPECT_GT(shift->fares(), 100);
    EXPECT_EQ(run.engine().prefs().get("Points"), 50 + shift->fares());
    EXPECT_EQ(text_of(run, "/Canvas/Taxi_HUD/Rides_Box/Value"), "1");

    // The second passenger appears once the car is free; wrecked on the way
    // to the drop, the ride pays nothing and the shift ends.
    ASSERT_TRUE(run_until(run, Stage::Riding, 90));
    const int first_fare = shift->fares();
    wreck_the_car();
    ASSERT_TRUE(run_until(run, Stage::Over, 10));
    EXPECT_EQ(run.engine().prefs().get("Points"), 50 + first_fare);
    EXPECT_FALSE(run.engine().find_path("/Passenger_2")->get<Animator>()->get_bool("Dance"));
    EXPECT_TRUE(run.engine().find_path("/Canvas/Taxi_Result")->active_self());
    EXPECT_FALSE(run.engine().find_path("/Canvas/HUD")->active_self());
    EXPECT_EQ(text_of(run, kResult + "/Title"), "CAR WRECKED");
    EXPECT_EQ(text_of(run, kResult + "/Rides/Value"), "1");
    EXPECT_EQ(text_of(run, kResult + "/Fares/Value"), std::to_string(first_fare));
    EXPECT_EQ(text_of(run, kResult + "/Best/Value"), std::to_string(first_fare));
    EXPECT_TRUE(run.engine().find_path(kResult + "/New_Best")->active_self());
    EXPECT_EQ(run.engine().prefs().get("TaxiBest"), first_fare);
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});

    // RETRY starts a new shift; its pause panel shows the shift's time, and
    // HOME from there leaves the taxi mode.
    play(run, "click /Canvas/Taxi_Result/Card/Retry\nwait 2\nclick /Canvas/HUD/Pause\nwait 0.2\n");
    shift = Taxi_Shift::Instance.get_or_null();
    ASSERT_TRUE(shift && shift->running());
    EXPECT_EQ(shift->rides(), 0);
    EXPECT_EQ(text_of(run, "/Canvas/Paused_Panel/Card/Time"),
              text_of(run, "/Canvas/Taxi_HUD/Clock/Label"));
    const float paused_at = shift->time_left();
    play(run, "wait 1\n");
    EXPECT_EQ(shift->time_left(), paused_at) << "the pause panel halts the shift's clock";
    play(run, "click /Canvas/Paused_Panel/Card/Home\nwait 0.5\n");
    EXPECT_EQ(run.engine().scene_name(), "MainMenu");
    EXPECT_EQ(run.engine().prefs().get("TaxiShift"), 0);
}

TEST(TaxiShift, TheBestShiftIsKeptUntilBeaten) {
    GameRun run("Gameplay", {{"TaxiShift", 1}, {"level", 0}, {"TaxiBest", 5000}});
    ASSERT_TRUE(run.started);
    run.run_for(1.0 / 60);
    EXPECT_FALSE(run.engine().system<GhostRecorder>()->recording())
        << "a shift is no level run to keep as a ghost";
    wreck_the_car();
    ASSERT_TRUE(run_until(run, Stage::Over, 10));
    EXPECT_EQ(text_of(run, kResult + "/Fares/Value"), "0");
    EXPECT_EQ(text_of(run, kResult + "/Best/Value"), "5000");
    EXPECT_FALSE(run.engine().find_path(kResult + "/New_Best")->active_self());
    EXPECT_EQ(run.engine().prefs().get("TaxiBest"), 5000);
    JournalLog log(run.journal);
    EXPECT_EQ(log.count({{"ev", "pref"}, {"key", "TaxiBest"}}), 0);
    EXPECT_EQ(log.count({{"ev", "pref"}, {"key", "Points"}}), 0);
}

TEST(TaxiShift, ALevelFailInTheShiftEndsItWithTheShiftsResult) {
    GameRun run("Gameplay", {{"TaxiShift", 1}, {"level", 0}});
    ASSERT_TRUE(run.started);
    run.run_for(1.0);
    GameManager::Instance->brake_down_For_Finish_End();  // what driving into the water does
    ASSERT_TRUE(run_until(run, Stage::Over, 5));
    EXPECT_TRUE(run.engine().find_path("/Canvas/Taxi_Result")->active_self());
    EXPECT_FALSE(run.engine().find_path("/Canvas/Fail_Panel")->active_self());
    EXPECT_EQ(text_of(run, kResult + "/Title"), "SHIFT OVER");
}

TEST(TaxiShift, WithoutTheTaxiCardTheGameplaySceneIsALevel) {
    GameRun run("Gameplay", {{"level", 0}});
    ASSERT_TRUE(run.started);
    run.run_for(1.0);
    EXPECT_FALSE(Taxi_Shift::Instance && Taxi_Shift::Instance->running());
    EXPECT_TRUE(run.engine().find_path("/Canvas/HUD/Timer")->active_self());
    EXPECT_TRUE(
        run.engine().find_path("/Envionment/Taxi_District/Passenger")->active_in_hierarchy());
    EXPECT_EQ(run.lines_with("Taxi_"), std::vector<std::string>{});
}

TEST(TaxiShift, FareIsBasePlusDistanceLessDamageNeverNegative) {
    constexpr int kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        int base;
        float per_metre, metres;
        int damage, want;
        const char* why;
    } cases[] = {
        {100, 0.5f, 150, 0, 175, "an unharmed ride"},
        {100, 0.5f, 150, 30, 145, "three fence contacts"},
        {100, 0.5f, 150, 400, 0, "more damage than the fare pays nothing, not a debt"},
        {100, 0.5f, 1e12f, 0, kMax, "a fare too large for the store stops at its limit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Taxi_Shift::fare(c.base, c.per_metre, c.metres, c.damage), c.want) << c.why;
}

}  // namespace
}  // namespace hl::test
