// The on-screen control set: what it reads from each control and passes to
// the truck, its schemes, the keyboard folded in, which truck it drives, and
// the steering wheel under a finger.
#include "platform/vehicle/control_set.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/physics/physics_system.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/kit.h"
#include "support/harness.h"

namespace hl {
namespace {

/// A control whose value the test sets, as a finger on a pedal would.
class TestControl : public Component, public ControlValue {
  public:
    static constexpr const char* kTypeName = "TestControl";
    static void describe(Describe<TestControl>&) {}
    float control_value() const override { return value; }
    // Handed over as it is, with no limit, so a test can set values outside 0 to 1 and see what
    // the control set makes of them.
    float value = 0;
};

/// A driving canvas with a control set, one group per scheme (pedals and
/// buttons in scheme 0, a wheel and pedals in scheme 2), and two trucks.
struct ControlScene {
    test::Harness h;
    Object* canvas = nullptr;
    VehicleControlSet* set = nullptr;
    Object* groups[VehicleControlSet::kSchemeCount] = {};
    Object* truck = nullptr;
    Object* spare = nullptr;

    ControlScene() {
        h.engine.create("Kit").add<VehicleKitSettings>();
        truck = &add_truck("Truck", true);
        spare = &add_truck("Spare", false);
        canvas = &h.engine.create("Vex_Canvas");
        set = &canvas->add<VehicleControlSet>();
        // The groups must exist before the controls below, which are created as children of their
        // scheme's group. Schemes 1 and 3 get a group but no controls.
        for (int i = 0; i < VehicleControlSet::kSchemeCount; ++i) {
            groups[i] = &h.engine.create("Scheme_" + std::to_string(i), canvas);
            set->schemes.push_back(groups[i]);
        }
        bind(set->gas, control(0, "Gas"));
        bind(set->brake, control(0, "Brake"));
        bind(set->left, control(0, "Left"));
        bind(set->right, control(0, "Right"));
        bind(set->handbrake, control(0, "Handbrake"));
        bind(set->steering_wheel, control(2, "Wheel"));
    }
    Object& add_truck(const char* name, bool active) {
        Object& t = h.engine.create(name);
        t.set_tag("Player");
        t.add<VehicleController>();
        // Both trucks carry the Player tag, so being active is what tells them apart when the set
        // looks for the player's truck.
        if (!active) t.set_active(false);
        return t;
    }
    Object& control(int scheme, const char* name) {
        Object& o = h.engine.create(name, groups[scheme]);
        o.add<TestControl>();
        return o;
    }
    // Points the reference at the object while keeping the field it already belongs to.
    static void bind(Ref<Object>& r, Object& o) { r = Ref<Object>(&o, r.field()); }
    // The path is relative to the canvas and may lead to a control in a hidden group. The value
    // stays set until the next press, like a finger that is not lifted.
    void press(const char* path, float v) {
        h.engine.find_path(std::string("/Vex_Canvas/") + path)->get<TestControl>()->value = v;
    }
    // Without an argument this means the first truck, the one active from the start.
    VehicleController& driver(Object* t = nullptr) const {
        return *(t ? t : truck)->get<VehicleController>();
    }
    const VehicleInput& fed(Object* t = nullptr) const { return driver(t).input; }
};

TEST(ControlSet, PassesEachControlToTheTruckEveryFrame) {
    struct Row {
        const char* why;
        float gas, brake, left, right, handbrake;
        // In the order gas, brake, steer, handbrake.
        VehicleInput want;
    };
    // Steering is right minus left: 1.0 - 0.25 = 0.75, and 0 - 0.5 = -0.5, where negative is left.
    // The last two rows also fix the handbrake's threshold: 0.6 puts it on and exactly 0.5 does
    // not.
    const Row rows[] = {
        {"pedals pass as they are", 0.4f, 0.7f, 0, 0, 0, {0.4f, 0.7f, 0, false}},
        {"left and right steer against each other", 0, 0, 0.25f, 1.0f, 0, {0, 0, 0.75f, false}},
        {"left alone steers left", 0, 0, 0.5f, 0, 0, {0, 0, -0.5f, false}},
        {"the handbrake is on from half way", 0, 0, 0, 0, 0.6f, {0, 0, 0, true}},
        {"a control is read within 0 to 1", 1.5f, -0.5f, 0, 0, 0.5f, {1, 0, 0, false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ControlScene s;
        s.h.frames(1);
        s.press("Scheme_0/Gas", r.gas);
        s.press("Scheme_0/Brake", r.brake);
        s.press("Scheme_0/Left", r.left);
        s.press("Scheme_0/Right", r.right);
        s.press("Scheme_0/Handbrake", r.handbrake);
        s.h.frames(1);
        EXPECT_FLOAT_EQ(s.fed().gas, r.want.gas);
        EXPECT_FLOAT_EQ(s.fed().brake, r.want.brake);
        EXPECT_FLOAT_EQ(s.fed().steer, r.want.steer);
        EXPECT_EQ(s.fed().handbrake, r.want.handbrake);
        EXPECT_TRUE(s.driver().fed_by_control_set());
    }
}

TEST(ControlSet, ASchemeShowsItsGroupAndHidesTheOthersAndHiddenControlsReadZero) {
    ControlScene s;
    // Set as a plain field before the first frame, the way a scene would give it. Later changes go
    // through set_control_scheme, which also checks the number.
    s.set->control_scheme = VehicleControlSet::kSteeringWheel;
    s.h.frames(1);
    for (int i = 0; i < VehicleControlSet::kSchemeCount; ++i)
        EXPECT_EQ(s.groups[i]->active_self(), i == 2) << "the scene's scheme applies first";

    // Both controls are pressed, but only the wheel's group is showing. After the switch below,
    // the same untouched gas value of 1 comes through and the wheel's -0.8 no longer does.
    s.press("Scheme_0/Gas", 1);
    s.press("Scheme_2/Wheel", -0.8f);
    s.h.frames(1);
    EXPECT_EQ(s.fed().gas, 0.0f) << "the buttons' gas is hidden";
    EXPECT_FLOAT_EQ(s.fed().steer, -0.8f);

    s.set->set_control_scheme(VehicleControlSet::kButtons);
    s.h.frames(1);
    EXPECT_TRUE(s.groups[0]->active_self());
    EXPECT_FALSE(s.groups[2]->active_self());
    EXPECT_FLOAT_EQ(s.fed().gas, 1.0f);
    EXPECT_EQ(s.fed().steer, 0.0f);

    // These are the first numbers outside the range 0 to 3 on either side. A refused scheme must
    // leave the current one in place.
    for (int bad : {-1, 4}) {
        EXPECT_THROW(s.set->set_control_scheme(bad), Fault) << bad;
        EXPECT_EQ(s.set->scheme(), VehicleControlSet::kButtons);
    }
}

TEST(ControlSet, TiltSteersOnlyInTheTiltScheme) {
    for (int scheme : {0, 1, 2, 3}) {
        ControlScene s;
        s.set->control_scheme = scheme;
        // The tilt axis is fed in every scheme, so a zero below means that the set ignored it, not
        // that it was missing.
        s.h.engine.input().set_axis("tilt", 0.6f);
        s.h.frames(2);
        EXPECT_FLOAT_EQ(s.fed().steer, scheme == VehicleControlSet::kTilt ? 0.6f : 0.0f) << scheme;
    }
}

TEST(ControlSet, KeysAddToTheScreenAtTheKitRatesAndTheStrongerSteeringWins) {
    ControlScene s;
    s.h.frames(1);
    s.press("Scheme_0/Gas", 0.3f);
    // The left button asks for -0.2. The right key has risen to about 0.3 after 0.1 s, and the
    // larger of the two is taken whole: a sum would give only 0.1.
    s.press("Scheme_0/Left", 0.2f);
    s.h.engine.input().set_key("Right", true);
    s.h.engine.input().set_key("Space", true);
    s.h.run_for(0.1);  // keys rise at the default 3 a second: 0.3
    EXPECT_FLOAT_EQ(s.fed().gas, 0.3f);
    EXPECT_NEAR(s.fed().steer, 0.3f, 0.02f) << "right key beats the left button";
    EXPECT_TRUE(s.fed().handbrake);
    s.h.engine.input().set_key("Up", true);
    // At 3 a second the key would reach 1.5 in this time, so it is at its limit and the gas reads
    // a full 1.
    s.h.run_for(0.5);
    EXPECT_FLOAT_EQ(s.fed().gas, 1.0f);

    // The keys are still down here. One frame is enough to drop them, without a ramp back, leaving
    // the pedal's 0.3 and the left button's -0.2.
    s.set->keyboard = false;
    s.h.frames(1);
    EXPECT_FLOAT_EQ(s.fed().gas, 0.3f) << "the keys left out";
    EXPECT_FLOAT_EQ(s.fed().steer, -0.2f);
}

TEST(ControlSet, DrivesTheBoundTruckElseThePlayersAndLetsGoOfTheLast) {
    ControlScene s;
    s.h.frames(1);
    s.press("Scheme_0/Gas", 0.5f);
    s.h.frames(1);
    EXPECT_EQ(s.set->driven(), &s.driver()) << "the active truck tagged Player";
    EXPECT_FLOAT_EQ(s.fed().gas, 0.5f);

    // The spare truck is still inactive, so binding it changes nothing yet and the set falls back
    // to the active truck tagged Player.
    s.set->vehicle = &s.driver(s.spare);
    s.h.frames(1);
    EXPECT_EQ(s.set->driven(), &s.driver()) << "a bound truck that is not active is passed over";
    // Now both trucks are active and tagged Player, so the binding alone decides. The set must
    // also clear the input of the truck it leaves, which would otherwise keep driving on its last
    // 0.5 of gas.
    s.spare->set_active(true);
    s.h.frames(1);
    EXPECT_EQ(s.set->driven(), &s.driver(s.spare));
    EXPECT_FLOAT_EQ(s.fed(s.spare).gas, 0.5f);
    EXPECT_EQ(s.fed().gas, 0.0f) << "the truck left behind keeps no gas";

    s.canvas->set_active(false);
    // No frame is run between hiding and this check: the gas goes off as part of the hiding
    // itself. The check after the next frame shows that it is not fed again.
    EXPECT_EQ(s.fed(s.spare).gas, 0.0f) << "hiding the controls takes the gas off";
    s.h.frames(1);
    EXPECT_EQ(s.fed(s.spare).gas, 0.0f);
}

/// The kit's controls on a truck on a road: the on-screen gas drives it, and
/// once a control set feeds it the truck reads no keys of its own.
TEST(ControlSet, TheTruckDrivesOnTheScreensGasAndReadsNoKeysOfItsOwn) {
    for (bool set_reads_keys : {true, false}) {
        SCOPED_TRACE(set_reads_keys ? "the set reads the keys" : "the set leaves the keys out");
        ControlScene s;
        // Declared after the scene, and so destroyed before the engine it was given.
        PhysicsSystem physics(s.h.engine);
        Object& road = s.h.engine.create("Road");
        // The road box is 1 m thick, so lowering its centre by half a metre puts the surface at y
        // = 0.
        road.set_local_position({0, -0.5f, 0});
        road.add<BoxCollider>().size = {100, 1, 400};
        s.truck->set_local_position({0, 0.75f, 0});
        s.truck->add<RigidBody>().mass = 8000;
        BoxCollider& box = s.truck->add<BoxCollider>();
        box.size = {2.4f, 1.8f, 8.4f};
        box.center = {0, 1.2f, 0};
        s.set->keyboard = set_reads_keys;
        // A second without input lets the truck settle on the road before its speed means
        // anything.
        s.h.run_for(1.0);
        s.h.engine.input().set_key("Up", true);
        s.h.run_for(3.0);
        // One check for both runs: with the set reading the keys, Up must bring the truck above 5
        // km/h, and with the keys left out it must not, which shows that the truck does not read
        // Up by itself.
        EXPECT_EQ(s.driver().speed_kmh() > 5.0f, set_reads_keys) << s.driver().speed_kmh();
        // The key is let go before the pedal is pressed, so the speed and the full gas below are
        // owed to the screen.
        s.h.engine.input().set_key("Up", false);
        s.press("Scheme_0/Gas", 1.0f);
        s.h.run_for(3.0);
        EXPECT_GT(s.driver().speed_kmh(), 10.0f) << "the screen's gas pedal";
        EXPECT_FLOAT_EQ(s.driver().applied().gas, 1.0f);
    }
}

/// A wheel 200 px wide in the middle of a 1280 x 720 window.
struct WheelScene {
    test::Harness h;
    // Built from the harness's engine, so it has to stay declared after h.
    UiSystem ui{h.engine};
    SteeringWheel* wheel = nullptr;

    explicit WheelScene(bool stick = false) {
        Object& canvas = h.engine.create("Canvas");
        canvas.add<Canvas>();
        canvas.add<UiRect>();
        Object& o = h.engine.create("Wheel", &canvas);
        o.add<UiRect>().size = {200, 200, 0};
        wheel = &o.add<SteeringWheel>();
        // With a lock of 180 degrees the control value is the angle divided by 180, and a return
        // at 90 degrees a second takes 2 s from the lock to the centre.
        wheel->max_angle = 180;
        wheel->return_speed = 90;
        wheel->stick = stick;
        h.frames(1);
    }
    void finger(PointerEvent::Kind kind, float x, float y) {
        h.engine.input().push_pointer({kind, 0, x, y});
        // Each event gets a frame of its own, so a drag is seen as separate moves and not only as
        // its last position.
        h.frames(1);
    }
    /// A point `r` px from the wheel's centre, `deg` clockwise from the top.
    static std::pair<float, float> around(float deg, float r = 80) {
        // The centre is at (640, 360) and y grows downwards, hence the minus: 0 degrees gives
        // (640, 280), above the centre, and 90 degrees gives (720, 360), to its right.
        float a = deg * kDeg2Rad;
        return {640 + r * std::sin(a), 360 - r * std::cos(a)};
    }
    void drag_to(float deg) {
        auto [x, y] = around(deg);
        finger(PointerEvent::Move, x, y);
    }
};

TEST(SteeringWheel, TurnsWithTheFingerUpToItsLockAndReturnsWhenLetGo) {
    WheelScene s;
    auto [x, y] = WheelScene::around(0);
    s.finger(PointerEvent::Down, x, y);
    ASSERT_TRUE(s.wheel->held());
    for (float deg : {45.0f, 90.0f}) s.drag_to(deg);
    EXPECT_NEAR(s.wheel->angle(), 90, 0.01f);
    EXPECT_NEAR(s.wheel->control_value(), 0.5f, 1e-4f) << "a quarter turn of a half-turn lock";
    // From 90 the finger goes on to 150, 210 and 270 degrees, written as -150 and -90. Crossing
    // the bottom must count as 60 more degrees and not as a jump of 300 back, and the wheel stops
    // at 180.
    for (float deg : {150.0f, -150.0f, -90.0f}) s.drag_to(deg);  // on round past the bottom
    EXPECT_NEAR(s.wheel->angle(), 180, 0.01f) << "held at its lock";
    // The finger goes back 45 degrees, from 270 to 225, and the wheel goes from 180 to 135. The 90
    // degrees turned past the lock are not stored up, or the wheel would still stand at its lock.
    s.drag_to(-135);
    EXPECT_NEAR(s.wheel->angle(), 135, 0.01f) << "turning back moves it at once";

    s.finger(PointerEvent::Up, x, y);
    // Half a second at 90 degrees a second takes off 45 of the 135. The tolerance of 2 degrees
    // leaves room for whole frames.
    s.h.run_for(0.5);
    EXPECT_NEAR(s.wheel->angle(), 135 - 45, 2.0f) << "returns at 90 degrees a second";
    s.h.run_for(2);
    EXPECT_EQ(s.wheel->control_value(), 0.0f);
}

TEST(SteeringWheel, AStickFollowsTheFingersSidewaysTravelAndSnapsBack) {
    WheelScene s(true);
    s.finger(PointerEvent::Down, 650, 360);
    // Travel counts from where the finger went down, not from the wheel's centre: 610 - 650 = -40,
    // and -40 / 80 = -0.5. From the centre it would be -30. The 60 px of upward movement have no
    // effect.
    s.finger(PointerEvent::Move, 610, 300);
    EXPECT_NEAR(s.wheel->control_value(), -0.5f, 1e-4f) << "40 px left of a 80 px range";
    s.finger(PointerEvent::Move, 900, 360);
    EXPECT_FLOAT_EQ(s.wheel->control_value(), 1.0f);
    // A stick is back at zero within the frame of the release, where the turning wheel takes its
    // time at return_speed.
    s.finger(PointerEvent::Up, 900, 360);
    EXPECT_EQ(s.wheel->control_value(), 0.0f);
}

TEST(SteeringWheel, HiddenWhileHeldItLetsGoAndCentres) {
    WheelScene s;
    auto [x, y] = WheelScene::around(0);
    s.finger(PointerEvent::Down, x, y);
    s.drag_to(60);
    // 60 degrees of a 180 degree lock is about 0.33, so the wheel is clearly turned before it is
    // hidden.
    ASSERT_GT(s.wheel->control_value(), 0.3f);
    s.wheel->object().set_active(false);
    // Checked without running a frame: hiding centres the wheel and drops the finger at once,
    // since a hidden wheel could not be counted on to see the finger lift.
    EXPECT_EQ(s.wheel->control_value(), 0.0f);
    EXPECT_FALSE(s.wheel->held());
}

}  // namespace
}  // namespace hl
