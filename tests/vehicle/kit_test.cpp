/*
 * Drives a complete vehicle scene through keys, axes and on-screen input, then checks the truck's
 * motion, the reverse rules, the follow camera, the autopilot and the parking sensors. KitScene
 * builds the scene for a given level and lets it stand for a second before a test starts. Tests
 * then press keys and run time forward, and read the result from the controller, the camera or the
 * harness's journal. Since the level picks reverse and camera behaviour, many tests are tables of
 * levels with one scene built per row.
 */
#include "platform/vehicle/kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/physics/physics_system.h"
#include "platform/vehicle/autopilot.h"
#include "support/harness.h"

namespace hl {
namespace {

/// A gameplay-like scene built in code: a road, a truck with the kit's
/// controller and camera configuration, and the follow camera.
struct KitScene {
    test::Harness h;
    // Declared after the harness so that it is destroyed first, as it was built on the harness's
    // engine. A test may also reset it early.
    std::unique_ptr<PhysicsSystem> physics;
    Object* truck = nullptr;
    Object* camera = nullptr;

    explicit KitScene(int level = 0, bool allow_reverse = true, float sensitivity = 3.0f,
                      float power = 1.0f) {
        // The level is stored before any object is created, so components find it in place when
        // they are born.
        h.engine.prefs().set("level", level);
        physics = std::make_unique<PhysicsSystem>(h.engine);
        Object& kit = h.engine.create("Kit");
        kit.add<VehicleKitSettings>().sensitivity = sensitivity;

        Object& road = h.engine.create("Road");
        // Half the slab's height of 1 puts its top surface at y 0, so heights in the tests read as
        // heights above the road.
        road.set_local_position({0, -0.5f, 0});
        road.add<BoxCollider>().size = {400, 1, 1000};

        truck = &h.engine.create("Truck");
        truck->set_local_position({0, 0.75f, 0});
        RigidBody& rb = truck->add<RigidBody>();
        rb.mass = 8000;
        BoxCollider& body = truck->add<BoxCollider>();
        body.size = {2.4f, 1.8f, 8.4f};
        body.center = {0, 1.2f, 0};
        VehicleController& vc = truck->add<VehicleController>();
        vc.allow_reverse = allow_reverse;
        vc.power = power;
        truck->add<VehicleCameraConfig>();

        camera = &h.engine.create("Vex_Camera");
        camera->add<VehicleCamera>().target = Ref<Object>(truck, "target");
        for (Object* o : {&kit, &road, truck, camera}) h.engine.born(*o);
        // The truck drops onto its wheels and comes to rest here. Tests of the reverse flag also
        // rely on this second of standing still.
        h.run_for(1.0);
    }
    ~KitScene() {
        // Only Up and Down are released here; a test that holds another key has to let it go
        // itself.
        h.engine.input().set_key("Up", false);
        h.engine.input().set_key("Down", false);
    }

    VehicleController& controller() { return *truck->get<VehicleController>(); }
    VehicleCamera& follow_camera() { return *camera->get<VehicleCamera>(); }
    float speed() { return controller().speed_kmh(); }
    void key(const char* name, bool down) { h.engine.input().set_key(name, down); }
    // The key is up again on return, but the truck may still be rolling, so a following check sees
    // it in motion.
    void hold(const char* name, double seconds) {
        key(name, true);
        h.run_for(seconds);
        key(name, false);
    }
};

TEST(VehicleKit, TheUpKeyDrivesTheTruckForward) {
    KitScene s;
    float start = s.truck->position().z;
    s.hold("Up", 5.0);
    EXPECT_GT(s.speed(), 20.0f);
    EXPECT_GT(s.truck->position().z, start + 10.0f);
    EXPECT_GT(s.controller().rpm(), 600.0f);
    EXPECT_GE(s.controller().gear(), 2);
}

// A stronger engine for the same mass pulls away faster.
TEST(VehicleKit, PowerScalesTheEngine) {
    KitScene standard(0, true, 3.0f, 1.0f), strong(0, true, 3.0f, 1.6f);
    standard.hold("Up", 4.0);
    strong.hold("Up", 4.0);
    EXPECT_GT(strong.speed(), standard.speed() * 1.2f);
}

TEST(VehicleKit, OnScreenInputAndGamepadSteerTheSameTruck) {
    KitScene s;
    s.controller().input.gas = 0.6f;
    s.h.engine.input().set_axis("steer", 1.0f);
    s.h.run_for(4.0);
    s.h.engine.input().set_axis("steer", 0.0f);
    EXPECT_GT(s.truck->forward().x, 0.3f) << "turned right";
    // The on-screen gas arrives unchanged at 0.6, while the steering comes from the engine's axis:
    // the two sources are combined, and neither blanks the other.
    EXPECT_FLOAT_EQ(s.controller().applied().gas, 0.6f);
}

TEST(VehicleKit, KeysRiseAndFallAtTheKitRates) {
    KitScene s(0, true, 2.0f);
    s.key("Up", true);
    s.h.run_for(0.25, 10000);
    // At a sensitivity of 2 a second, a quarter of a second gives 0.5. The next half second would
    // bring it to 1.5, but the value stops at 1. Falling at 3 a second for 0.2 s then takes off
    // 0.6 and leaves 0.4.
    EXPECT_NEAR(s.controller().applied().gas, 0.5f, 0.03f);
    s.h.run_for(0.5, 10000);
    EXPECT_FLOAT_EQ(s.controller().applied().gas, 1.0f);
    s.key("Up", false);
    s.h.run_for(0.2, 10000);  // falls at the default gravity, 3 a second
    EXPECT_NEAR(s.controller().applied().gas, 0.4f, 0.03f);
}

TEST(VehicleKit, ReverseFlagFollowsTheLevel) {
    struct Case {
        const char* why;
        int level;
        bool start_flag;
        bool reverses_when_held_to_a_stop, reverses_on_a_fresh_press;
    };
    const Case cases[] = {
        {"cargo level: stopping with the brake held does not reverse; a fresh press does", 3, true,
         false, true},
        {"parking level keeps a set flag: the brake reverses at once", 12, true, true, true},
        {"parking level keeps a clear flag: never reverses", 12, false, false, false},
    };
    for (const Case& c : cases) {
        KitScene s(c.level, c.start_flag);
        s.hold("Up", 3.0);
        s.key("Down", true);
        // Five seconds is long enough to brake to a stop and go on holding the pedal, which is
        // where the levels differ: the truck either stands or starts backing.
        s.h.run_for(5.0);
        EXPECT_EQ(s.speed() < -1.0f, c.reverses_when_held_to_a_stop)
            << c.why << " (" << s.speed() << ")";
        s.key("Down", false);
        // The pause with the brake up is what lets a cargo level set the flag again, so the next
        // press can reverse. In a parking level the flag keeps its start value through it.
        s.h.run_for(3.0);
        s.hold("Down", 3.0);
        EXPECT_EQ(s.speed() < -1.0f, c.reverses_on_a_fresh_press)
            << c.why << " (" << s.speed() << ")";
    }
}

TEST(VehicleKit, TheReverseFlagIsUpdatedInCargoLevelsOnlyUpToIndexNine) {
    struct Case {
        int level;
        bool start_flag, flag_at_rest;
        const char* why;
    };
    const Case cases[] = {
        {0, false, true, "cargo: at rest with the brake off the truck may reverse"},
        {9, false, true, "the last cargo level still updates it"},
        {10, false, false, "the first parking level keeps its start value"},
    };
    // No key is touched: the constructor's second at rest is enough for a level up to 9 to turn a
    // false flag true.
    for (const Case& c : cases) {
        KitScene s(c.level, c.start_flag);  // has stood for a second
        EXPECT_EQ(s.controller().allow_reverse, c.flag_at_rest) << c.why;
    }
}

TEST(VehicleKit, BelowLevelZeroTheCameraKeepsItsOwnSettings) {
    KitScene s(-1);
    EXPECT_FLOAT_EQ(s.follow_camera().pitch, 15.0f);
    const VehicleCameraConfig& cfg = *s.truck->get<VehicleCameraConfig>();
    EXPECT_TRUE(cfg.automatic_fit);
    EXPECT_FLOAT_EQ(cfg.distance, 10.0f);
    EXPECT_FLOAT_EQ(cfg.height, 4.0f);
    // For the 8.4 m box this comes to 10.08 + 4 = 14.08, which differs from the plain distance of
    // 10 that stays in the configuration.
    EXPECT_NEAR(cfg.fitted_distance(), 1.2f * 8.4f + 4.0f, 1e-4f) << "fitted to the truck's box";
}

TEST(VehicleKit, ACameraWithNoTargetFollowsThePlayersTruckUntilCleared) {
    KitScene s;
    // Emptying the target makes the camera look for an object tagged Player, whereas clear_target
    // further down stops the search too: the truck still has its tag then, yet is no longer
    // followed.
    s.follow_camera().target.reset();
    s.h.frames(1);
    EXPECT_EQ(s.follow_camera().following(), nullptr) << "no truck is tagged Player";
    s.truck->set_tag("Player");
    s.h.frames(1);
    EXPECT_EQ(s.follow_camera().following(), s.truck);
    s.follow_camera().clear_target();
    s.h.frames(2);
    EXPECT_EQ(s.follow_camera().following(), nullptr);
}

TEST(VehicleKit, AHeldTruckIgnoresTheGasAndIsReleasedFromRest) {
    KitScene s;
    s.hold("Up", 3.0);
    RigidBody& rb = *s.truck->get<RigidBody>();
    rb.set_kinematic(true);
    Vec3 held = s.truck->position();
    s.hold("Up", 2.0);
    // Exact equality is intended, as a kinematic body must not creep at all under the gas.
    EXPECT_EQ(s.truck->position(), held);
    rb.set_kinematic(false);
    s.h.run_for(0.5);
    // The truck was moving when it was held, so a speed near zero shows that neither the old
    // motion nor the gas pressed meanwhile was stored up.
    EXPECT_LT(std::fabs(s.speed()), 1.0f) << "it starts from rest";
}

TEST(VehicleKit, CameraSettingsDependOnTheLevel) {
    struct Case {
        int level;
        float pitch, height;
    };
    for (Case c : {Case{16, 10.0f, 5.0f}, Case{3, 27.24f, 9.0f}, Case{12, 27.24f, 9.0f}}) {
        KitScene s(c.level);
        s.h.run_for(2.0);
        VehicleCamera& cam = s.follow_camera();
        EXPECT_FLOAT_EQ(cam.pitch, c.pitch) << c.level;
        const VehicleCameraConfig& cfg = *s.truck->get<VehicleCameraConfig>();
        EXPECT_FALSE(cfg.automatic_fit);
        EXPECT_FLOAT_EQ(cfg.distance, 13.0f);
        EXPECT_FLOAT_EQ(cfg.height, c.height) << c.level;
        // Behind the resting truck, that far back and that high, looking down.
        Vec3 d = s.camera->position() - s.truck->position();
        // The truck faces +Z, so a camera behind it has a negative z offset; the sign is turned to
        // compare with the distance.
        EXPECT_NEAR(-d.z, 13.0f, 0.1f) << c.level;
        EXPECT_NEAR(d.y, c.height, 0.1f) << c.level;
        EXPECT_NEAR(s.camera->rotation().euler_deg().x, c.pitch, 0.1f) << c.level;
    }
}

TEST(VehicleKit, TheFirstCameraStaysTheKitsCamera) {
    KitScene s;
    VehicleCamera* first = &s.follow_camera();
    EXPECT_EQ(VehicleCamera::instance.get_or_null(), first);
    Object& second = s.h.engine.create("Second_Camera");
    second.add<VehicleCamera>();
    s.h.engine.born(second);
    s.h.frames(2);
    // A camera born later must not take over the shared instance, even after it has run for two
    // frames.
    EXPECT_EQ(VehicleCamera::instance.get_or_null(), first);
}

TEST(VehicleKit, ACameraWithoutATargetStopsFollowing) {
    KitScene s;
    s.follow_camera().clear_target();
    Vec3 at = s.camera->position();
    s.hold("Up", 3.0);
    EXPECT_EQ(s.camera->position(), at);
    EXPECT_EQ(s.follow_camera().following(), nullptr);
}

TEST(VehicleKit, TheCameraSwingsRoundBehindATurningTruck) {
    KitScene s;
    s.controller().input = {0.5f, 0.0f, 1.0f, false};
    s.h.run_for(12.0);
    Vec3 d = s.truck->position() - s.camera->position();
    // Height is dropped so that only the heading counts. A dot product above 0.8 means the camera
    // looks within about 37 degrees of the truck's own direction.
    d.y = 0;
    EXPECT_GT(dot(normalize(d), s.truck->forward()), 0.8f)
        << "still behind the truck, facing its way";
}

TEST(VehicleKit, AnAutopilotCanTakeTheWheel) {
    KitScene s;
    Autopilot pilot;
    pilot.set_route({{0, 0, 0}, {0, 0, 60}, {20, 0, 100}}, false);
    // The lambda refers to the local pilot, so the pilot has to live for as long as frames are
    // run.
    s.controller().pilot = [&](const TruckState& st) { return pilot.drive(st); };
    s.h.run_for(40.0);
    EXPECT_TRUE(pilot.finished());
    // The goal borrows the truck's own height, which leaves only the horizontal miss to be
    // measured.
    EXPECT_LT(distance(s.truck->position(), {20, s.truck->position().y, 100}), 6.0f);
}

TEST(VehicleKit, TheKitSurvivesThePhysicsGoingFirst) {
    KitScene s;
    s.hold("Up", 1.0);
    // The physics goes away while the truck and its controller live on, so the next second of
    // frames runs the controller without a world to drive in.
    s.physics.reset();
    s.hold("Up", 1.0);
    EXPECT_EQ(s.controller().truck(), nullptr);
}

/// The journal's `camera` and `sensor` lines, each as "view" or "view on",
/// and "band side".
std::vector<std::string> view_and_sensor_events(const test::Harness& h) {
    std::vector<std::string> out;
    for (const std::string& line : h.journal) {
        // A journal line that is not valid JSON throws here and fails the test.
        nlohmann::json j = nlohmann::json::parse(line);
        if (j["ev"] == "camera")
            out.push_back(j["view"].get<std::string>() +
                          (j.contains("on") ? (j["on"] ? " on" : " off") : ""));
        if (j["ev"] == "sensor")
            out.push_back(j["band"].get<std::string>() + " " + j["side"].get<std::string>());
    }
    return out;
}

// One frame down and one frame up, so that taps in a row are seen as separate presses and not as
// one long one.
void tap(KitScene& s, const char* key) {
    s.key(key, true);
    s.h.frames(1);
    s.key(key, false);
    s.h.frames(1);
}

// Parking level 1's case: the truck backs slowly toward a wall behind its
// bay, the player stepping through the views on the way.
TEST(VehicleKit, AScriptedReverseIntoABayJournalsEachViewAndSensorBand) {
    KitScene s(10);
    s.truck->set_tag("Player");
    Object& wall = s.h.engine.create("Wall");
    wall.set_local_position({0, 1.5f, -14.0f});
    wall.add<BoxCollider>().size = {6, 3, 0.5f};
    s.h.engine.born(wall);
    // Events from building the scene are dropped, so the expected list starts with the first tap.
    s.h.journal.clear();

    for (int i = 0; i < 3; ++i) tap(s, "C");
    EXPECT_EQ(s.follow_camera().view(), CameraView::Chase);
    // Creep back at walking pace until the sensors call a stop.
    for (int frame = 0; frame < 60 * 30 && s.controller().sensors().band() != SensorBand::Stop;
         ++frame) {
        // The pedal is pressed only while the truck is slower than 5 km/h backwards, which keeps
        // it near that speed. The loop gives up after 1800 frames if the sensors don't reach Stop.
        s.key("Down", s.speed() > -5.0f);
        s.h.frames(1);
    }
    s.key("Down", false);
    s.key("Space", true);
    s.h.run_for(1.0);
    s.key("Space", false);
    const std::vector<std::string> want{"cab",       "top",        "chase",    "rear_inset on",
                                        "near rear", "close rear", "stop rear"};
    EXPECT_EQ(view_and_sensor_events(s.h), want);
    // The wall's near face is at z -13.75 and the truck's box reaches 4.2 behind its origin, so
    // the origin has to stay in front of -9.55.
    EXPECT_GT(s.truck->position().z, -14.0f + 0.25f + 4.2f) << "stopped short of the wall";
}

TEST(VehicleKit, ViewsStepPerModeAndTheRearInsetFollowsItsSetting) {
    struct Case {
        int level;
        RearView rear;
        std::vector<std::string> want;  // after C twice, B held, then reverse
        const char* why;
    };
    const std::vector<Case> cases{
        {0,
         RearView::Reverse,
         {"cab", "chase", "look_back on", "look_back off", "rear_inset on"},
         "no top view on the roads"},
        {10,
         RearView::Off,
         {"cab", "top"},
         "top in parking; no look back from the top, no inset when off"},
        {0,
         RearView::Always,
         {"rear_inset on", "cab", "chase", "look_back on", "look_back off"},
         "always on"},
    };
    for (const Case& c : cases) {
        KitScene s(c.level);
        // The journal is not cleared in this test, so the expected lists cover the whole run. With
        // Always the inset comes on in the frame below, ahead of the first tap, and therefore
        // heads its list.
        s.follow_camera().rear_view = c.rear;
        s.h.frames(1);
        tap(s, "C");
        tap(s, "C");
        s.hold("B", 0.3);
        s.h.frames(1);
        s.hold("Down", 1.0);
        EXPECT_EQ(view_and_sensor_events(s.h), c.want) << c.why;
    }
}

TEST(VehicleKit, SensorsStayOffDrivingForwardOnTheRoads) {
    KitScene s(0);
    s.truck->set_tag("Player");
    s.hold("Up", 2.0);
    EXPECT_FALSE(s.controller().sensors_on());
    s.hold("Down", 4.0);  // brakes to a stop
    EXPECT_FALSE(s.controller().sensors_on());
    // The brake must come up at rest before it can mean reverse in this level; holding it on would
    // just keep the truck standing.
    s.h.run_for(0.5);
    s.key("Down", true);  // and again: reverse
    s.h.run_for(1.0);
    EXPECT_LT(s.speed(), -1.0f);
    EXPECT_TRUE(s.controller().sensors_on());
    EXPECT_EQ(s.controller().sensors().band(), SensorBand::Far) << "nothing behind on an open road";
}

}  // namespace
}  // namespace hl
