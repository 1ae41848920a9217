// The game's autopilot on the fixture level: which truck it takes, which
// route it follows, waiting while the truck is held, and handing the truck
// back.
#include "app/autopilot_driver.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/scene.h"
#include "route/MyPathManager.h"
#include "support/harness.h"
#include "truck/Truck_Collision.h"

namespace hl::app {
namespace {

// The harness is declared first because the physics system and the driver are both built from its
// engine. Members are destroyed in reverse order, so the engine outlives them.
struct RouteLevel {
    test::Harness h;
    PhysicsSystem physics{h.engine};
    AutopilotDriver driver{h.engine};

    /// Loads the fixture level; `before_start` runs before its first frame.
    template <class F>
    explicit RouteLevel(F before_start) {
        // Classes are registered before the load, since the scene file refers to scripts that must
        // already be known. before_start comes after it, so it can find and change objects of the
        // loaded scene.
        register_all_classes();
        load_scene_file(h.engine, std::string(HL_TEST_DATA) + "/fixtures/route.json");
        before_start(*this);
    }
    RouteLevel() : RouteLevel([](RouteLevel&) {}) {}

    Object& obj(const char* path) const { return *h.engine.find_path(path); }
    Object& truck() const { return obj("/Trucks/Truck"); }
    VehicleController& controller() const { return *truck().get<VehicleController>(); }
    // Judges by the journal: the checkpoint's object must have been switched inactive exactly
    // once, so no such event and two of them both give false.
    bool entered(const char* checkpoint) const {
        return h.count({"\"ev\":\"active\"", std::string("/Checkpoints/Level_0/") + checkpoint,
                        "\"value\":false"}) == 1;
    }
};

TEST(Autopilot, DrivesTheLevelsTruckAlongTheWaypointsThatFeedTheRouteLine) {
    RouteLevel s;
    s.driver.set_enabled(true);
    s.h.run_for(25);
    EXPECT_EQ(s.driver.vehicle(), &s.controller());
    EXPECT_EQ(s.driver.route_source(), "/Feeder Lr_Testing waypoints of level 0");
    // Stops the test if the size differs, because index 2 below would read past the end of a
    // shorter route.
    ASSERT_EQ(s.driver.autopilot().route().size(), 5u);
    EXPECT_EQ(s.driver.autopilot().route()[2], (Vec3{25, 0, 105}));
    for (const char* cp : {"CP_1", "CP_2", "CP_3"}) EXPECT_TRUE(s.entered(cp)) << cp;
    EXPECT_EQ(s.h.count({"\"ev\":\"fault\""}), 0);
}

TEST(Autopilot, WithoutWaypointsItFollowsTheCheckpointsAndWithoutAHubThePlayersTruck) {
    struct Row {
        const char* why;
        bool hub;
    };
    for (Row r :
         {Row{"the hub places the truck", true}, Row{"no hub: the truck tagged Player", false}}) {
        SCOPED_TRACE(r.why);
        RouteLevel s([&](RouteLevel& l) {
            // With the feeder off there are no waypoints to take, so the driver falls back to the
            // checkpoints the path manager holds.
            l.obj("/Feeder").set_active(false);
            if (!r.hub) {
                // Nothing sets the level up: the truck stands where the
                // test puts it, and its events script has no hub to use.
                l.obj("/Hub").set_active(false);
                l.truck().get<Truck_Collision>()->set_enabled(false);
                l.truck().set_position(l.obj("/Start").position());
                l.truck().set_active(true);
            }
        });
        s.driver.set_enabled(true);
        s.h.run_for(12);
        EXPECT_EQ(s.driver.vehicle(), &s.controller());
        EXPECT_EQ(s.driver.route_source(), "/Route MyPathManager checkpoints of level 0");
        const std::vector<Vec3>& route = s.driver.autopilot().route();
        ASSERT_EQ(route.size(), 4u);
        EXPECT_EQ(route[1], (Vec3{12.5f, 0, 82.5f}));
        // Position serves as proof with or without a hub: 85 lies 2.5 beyond the z of route point
        // 1, which is 82.5.
        EXPECT_GT(s.truck().position().z, 85.0f) << "past the second checkpoint";
        EXPECT_LT(s.driver.autopilot().distance_to_route(s.truck().position()), 3.0f);
        if (r.hub) {
            EXPECT_TRUE(s.entered("CP_1") && s.entered("CP_2"));
        }
    }
}

TEST(Autopilot, WaitsWhileTheTruckIsHeld) {
    RouteLevel s;
    s.driver.set_enabled(true);
    s.h.run_for(1);
    RigidBody& body = *s.truck().get<RigidBody>();
    body.set_kinematic(true);
    // A copy, so the check after three seconds compares with where the truck stood when it was
    // held. The match is exact: even a small drift fails.
    const Vec3 held = s.truck().position();
    s.h.run_for(3);
    EXPECT_EQ(s.truck().position(), held);
    EXPECT_EQ(s.controller().applied().gas, 0.0f);
    body.set_kinematic(false);
    s.h.run_for(6);
    EXPECT_TRUE(s.entered("CP_1")) << "drives on once released";
}

TEST(Autopilot, SwitchedOffItHandsTheTruckBackToTheControls) {
    RouteLevel s;
    s.driver.set_enabled(true);
    s.h.run_for(4);
    // Without real speed first, the zero gas further down would prove nothing.
    ASSERT_GT(s.controller().speed_kmh(), 10.0f);
    s.driver.set_enabled(false);
    // Both are checked before another frame runs, so set_enabled(false) itself must let go of the
    // truck. The applied gas gets half a second to fall to 0.
    EXPECT_EQ(s.driver.vehicle(), nullptr);
    EXPECT_FALSE(s.controller().pilot);
    s.h.run_for(0.5);
    EXPECT_EQ(s.controller().applied().gas, 0.0f) << "nobody presses the gas";

    s.driver.set_enabled(true);
    s.h.frames(1);
    EXPECT_EQ(s.driver.vehicle(), &s.controller());
    EXPECT_GT(s.controller().applied().gas, 0.0f);
}

TEST(Autopilot, ALevelWithNoRouteLeavesTheTruckToThePlayer) {
    RouteLevel s([](RouteLevel& l) {
        l.obj("/Feeder").set_active(false);
        l.obj("/Route").set_active(false);
        l.h.engine.prefs().set("level", 0);
    });
    // The instance is static and is not tied to the scene object being active, so it is cleared
    // here as well to leave the driver no route.
    MyPathManager::instance.reset();
    std::vector<std::string> warnings;
    s.h.engine.log().add_sink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    s.driver.set_enabled(true);
    s.h.run_for(2);
    EXPECT_EQ(s.driver.vehicle(), nullptr);
    EXPECT_FALSE(s.controller().pilot);
    // The driver goes without a route for the whole two seconds, yet may warn only once. The
    // assert also guards the index below.
    ASSERT_EQ(warnings.size(), 1u) << "said once";
    EXPECT_NE(warnings[0].find("no route for /Trucks/Truck"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace hl::app
