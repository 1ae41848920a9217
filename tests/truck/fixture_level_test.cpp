// A whole level from a scene file, played by a scenario with physics: the
// truck is teleported from volume to volume along level 1's road (route
// start, hurdle, checkpoint, cargo loading, police stop, delivery point), the
// volumes report it, and the journal shows each sequence's steps at their
// times and the complete panel at the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.h"
#include "level/register.h"
#include "platform/classes/classes.h"
#include "platform/packs/packs.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/scenario/scenario.h"
#include "platform/scene/scene.h"
#include "route/register.h"
#include "truck/register.h"

namespace hl {
namespace {

using test::shown_line;
using ::testing::DoubleNear;
using ::testing::ElementsAre;

struct LevelRun {
    test::Harness h;
    PhysicsSystem physics{h.engine};
    SceneLibrary scenes{h.engine};

    LevelRun() {
        register_platform_classes();
        register_level_scripts();
        register_route_scripts();
        register_truck_scripts();
        auto errors = scenes.add_file(std::string(HL_TEST_DATA) + "/scenes/fixture_level.json");
        for (const SceneError& e : errors) ADD_FAILURE() << e.text();
        h.engine.load_scene_now("Gameplay");
    }

    Object& at(std::string_view path) {
        Object* o = h.engine.find_path(path);
        if (!o) throw Fault("the fixture level has no " + std::string(path));
        return *o;
    }
    std::vector<double> times(const std::vector<test::JournalPiece>& parts) const {
        std::vector<double> out;
        for (const std::string& l : h.lines_with(parts)) out.push_back(test::number_of(l, "t"));
        return out;
    }
    std::vector<double> shows(std::string_view path, bool value) const {
        return times({"\"active\"", shown_line(path, value)});
    }

    /// Level 1 driven through by its scenario.
    void drive() {
        std::string error;
        auto scenario =
            Scenario::load(std::string(HL_TEST_DATA) + "/scenes/fixture_level.scenario", &error);
        ASSERT_TRUE(scenario) << error;
        ScenarioResult r = scenario->play(h.engine, [&] { h.engine.frame(test::kFrameUs); });
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_NEAR(to_s(h.engine.clock().game_us()), 34.0, 0.011);
    }
};

// A volume reports the truck at the fixed step after the teleport, one frame
// later; times below are counted on the scenario's clock.
constexpr double kReported = test::kFrameUs * 1e-6;

MATCHER_P(ReportedAt, t, "") {
    return std::abs(arg - (t + kReported)) < 1e-6;
}

TEST(TruckFixtureLevel, DrivenThroughItJournalsEverySequenceOnTimeAndEndsComplete) {
    LevelRun run;
    run.drive();
    const Object& truck = run.at("/Trucks/Truck");
    EXPECT_EQ(run.h.engine.fault_count(), 0u);

    // Route start: the first route point follows the truck.
    EXPECT_EQ(run.at("/Line").get<LineDrawer>()->position(0), truck.position());
    // Hurdle: one penalty, warning for half a second.
    EXPECT_THAT(run.shows("/Canvas/Warning_Panel", true), ElementsAre(ReportedAt(2.0)));
    EXPECT_THAT(run.shows("/Canvas/Warning_Panel", false), ElementsAre(ReportedAt(2.5)));
    EXPECT_EQ(run.at("/Canvas/Hit_Car").get<Text>()->text(), "1/4");
    // Checkpoint: the next one shows, with the effects.
    EXPECT_THAT(run.times({"\"sound\"", "/Sounds/Check"}), ElementsAre(ReportedAt(3.0)));
    EXPECT_THAT(run.shows("/Checkpoints/Level_0/CP_2", true), ElementsAre(ReportedAt(3.0)));
    EXPECT_THAT(run.shows("/Effects/Spark_1", true), ElementsAre(ReportedAt(3.0)));
    // Cargo loading.
    EXPECT_THAT(run.times({"\"anim\"", "/Level_0/Loading/Crane", "enabled"}),
                ElementsAre(ReportedAt(4.0)));
    EXPECT_THAT(run.shows("/Level_0/Loading/Crates", false), ElementsAre(ReportedAt(5.5)));
    EXPECT_THAT(run.shows("/Trucks/Truck/Cargo/Crate_0", true), ElementsAre(ReportedAt(5.5)));
    // Police stop: placed at 9.5, view back at 24.
    EXPECT_THAT(run.times({"\"sound\"", "/Sounds/Siren", "\"play\""}),
                ElementsAre(ReportedAt(9.0)));
    EXPECT_THAT(run.times({"\"move\"", "/Trucks/Truck", "-668.488"}), ElementsAre(ReportedAt(9.5)));
    EXPECT_THAT(run.shows("/Level_0/Police/Men", true), ElementsAre(ReportedAt(14.0)));
    EXPECT_THAT(run.shows("/View/Vex_Canvas", true), ElementsAre(ReportedAt(24.0)));
    // Delivery: unloading at 27.5, released at 29.5, complete at 32.5.
    EXPECT_THAT(run.shows("/Level_0/Delivery/Confetti", true), ElementsAre(ReportedAt(26.5)));
    EXPECT_THAT(run.shows("/Trucks/Truck/Cargo/Crate_0", false), ElementsAre(ReportedAt(26.5)));
    EXPECT_THAT(run.times({"\"anim\"", "/Level_0/Delivery/Forklift", "enabled"}),
                ElementsAre(ReportedAt(27.5)));
    EXPECT_THAT(run.times({"\"sound\"", "/Sounds/Win"}), ElementsAre(ReportedAt(27.5)));
    EXPECT_THAT(run.times({"\"body\"", "kinematic", "\"value\":1"}),
                ElementsAre(ReportedAt(4.0), ReportedAt(9.0), ReportedAt(26.0)));
    EXPECT_THAT(run.times({"\"body\"", "kinematic", "\"value\":0"}),
                ElementsAre(ReportedAt(7.5), ReportedAt(24.0), ReportedAt(29.5)));
    EXPECT_THAT(run.shows("/Canvas/Complete_Panel", true), ElementsAre(ReportedAt(32.5)));

    EXPECT_EQ(run.at("/Canvas/Complete_Panel/Coins").get<Text>()->text(), "250");
    EXPECT_EQ(run.h.engine.prefs().get("Points"), 250);
    EXPECT_EQ(run.h.engine.prefs().get("LevelsUnlocked"), 1);
    EXPECT_FALSE(run.at("/Canvas/Fail_Panel").active_self());
    // Every sequence volume is gone; the hurdle and the checkpoint stay.
    for (const char* gone : {"/Level_0/Route_Start", "/Level_0/Loading/Bay", "/Level_0/Police/Stop",
                             "/Level_0/Delivery/Gate"})
        EXPECT_FALSE(run.at(gone).active_self()) << gone;
    EXPECT_TRUE(run.at("/Level_0/Cone").active_self());
}

TEST(TruckFixtureLevel, TheSameDriveTwiceGivesTheSameJournal) {
    std::vector<std::string> first;
    {
        LevelRun run;
        run.drive();
        first = run.h.journal;
    }
    LevelRun again;
    again.drive();
    EXPECT_EQ(again.h.journal, first);
}

}  // namespace
}  // namespace hl
