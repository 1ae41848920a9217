// The showroom camera's orbit, its clamp and its drag mode.
#include <gtest/gtest.h>

#include "menu/RotateAround.h"
#include "menu/ShowroomDragArea.h"
#include "platform/physics/rigidbody.h"
#include "support/harness.h"

namespace hl::test {
namespace {

// Checks RotateAround by exact angles and positions, from its static clamp to a camera orbiting in
// a running engine. The engine cases build an Orbit, change its angle, target or components, then
// call born() and step frames, so that start-up finds the changes in place. Drag cases feed the
// engine's input and step one frame; the expected turn is then the distance read times a speed
// times a factor. The drag flag is static and outlives a test, which is why the Orbit constructor
// clears it.
TEST(ClampAngle, WrapsOnceThenClamps) {
    struct Case {
        float angle, min, max, want;
        const char* why;
    };
    // The wide limits leave the wrap visible: -800 + 360 = -440 stays inside -1000 to 1000, where
    // a second wrap would give -80. The two rows at 360 and -360 pin the comparison as strict.
    const std::vector<Case> cases = {
        {-400, -20, 80, -20, "-400 + 360 = -40, then clamped"},
        {420, -20, 80, 60, "420 - 360 = 60"},
        {350, -20, 80, 80, "350 is clamped, not read as -10"},
        {30, -20, 80, 30, "inside the limits"},
        {-10, -20, 80, -10, "negative inside the limits"},
        {-370, -20, 80, -10, "-370 + 360"},
        {-800, -1000, 1000, -440, "one wrap only"},
        {360, -400, 400, 360, "360 itself is not wrapped"},
        {-360, -400, 400, -360, "nor is -360"},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RotateAround::ClampAngle(c.angle, c.min, c.max), c.want) << c.why;
}

/// Records the camera's pitch as other scripts see it between the first-frame
/// call and the late step.
class PitchProbe : public Script {
  public:
    static constexpr const char* kTypeName = "PitchProbe";
    static void describe(Describe<PitchProbe>&) {}
    Ref<Object> camera;
    std::vector<float> seen;
    // Runs ahead of the late step of the same frame, so a sample shows what the late step of the
    // frame before left behind.
    void update() override { seen.push_back(camera->rotation().euler_deg().x); }
};

// The harness comes first because the two objects are created in its engine, and members are built
// in the order they are declared.
struct Orbit {
    Harness h;
    Object& target = h.engine.create("Truck");
    Object& cam = h.engine.create("Camera");
    RotateAround& orbit = cam.add<RotateAround>();
    Orbit() {
        RotateAround::isDrag = false;
        orbit.target = &target;
    }
    // Kept out of the constructor so that a test can first turn the camera, clear the target or
    // add a body.
    void born() {
        h.engine.born(target);
        h.engine.born(cam);
    }
};

TEST(RotateAround, PlacesTheCameraBehindTheTargetLookingAtIt) {
    Orbit o;
    o.target.set_local_position({1, 2, 3});
    o.born();
    o.h.frames(1);
    Vec3 p = o.cam.position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    // The orbit's distance is 10 and no rotation was set, so the camera sits at z = 3 - 10 = -7
    // with the target's x and y.
    EXPECT_NEAR(p.z, -7, 1e-4);
    Vec3 f = o.cam.forward();
    EXPECT_NEAR(f.z, 1, 1e-5);
    EXPECT_EQ(RotateAround::Instance.get_or_null(), &o.orbit);
}

TEST(RotateAround, AStartPitchOf350IsPlacedThenClampedTo80) {
    Orbit o;
    // 350 lies within -360 to 360, so it reaches the clamp unwrapped and the upper limit of 80
    // catches it. The yaw of 40 goes to orbit.x, the pitch to orbit.y.
    o.cam.set_local_rotation(Quat::euler_deg(350, 40, 0));
    auto& probe = o.h.engine.create("Probe").add<PitchProbe>();
    probe.camera = &o.cam;
    o.born();
    o.h.engine.born(probe.object());
    o.h.frames(2);
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_NEAR(probe.seen[0], 350, 1e-3) << "first frame keeps the read pitch";
    EXPECT_NEAR(probe.seen[1], 80, 1e-3) << "the first late step clamps it";
    EXPECT_NEAR(o.orbit.x, 40, 1e-3);
    EXPECT_NEAR(distance(o.cam.position(), o.target.position()), 10, 1e-4);
}

TEST(RotateAround, AStartPitchInsideTheLimitsStays) {
    Orbit o;
    o.cam.set_local_rotation(Quat::euler_deg(30, 0, 0));
    o.born();
    o.h.frames(3);
    EXPECT_NEAR(o.orbit.y, 30, 1e-3);
}

TEST(RotateAround, TurnsByItselfAtRotationSpeedAndFollowsAMovingTarget) {
    Orbit o;
    o.orbit.rotationSpeed = 1;
    o.born();
    o.h.frames(1);
    float x0 = o.orbit.x;
    // One second turns rotationSpeed * 250 * 0.02 = 5 degrees, so 2 s add 10. Measuring from x0
    // leaves the start-up frame out of the sum.
    o.h.run_for(2.0);
    EXPECT_NEAR(o.orbit.x - x0, 10, 0.01) << "5 degrees per second of game time";

    Orbit still;
    still.born();
    still.h.frames(1);
    // The target is moved only after the camera has settled, so a distance of 10 one frame later
    // means that the camera followed.
    still.target.set_local_position({5, 0, 5});
    still.h.frames(1);
    EXPECT_NEAR(still.orbit.x, 0, 1e-6);
    EXPECT_NEAR(distance(still.cam.position(), still.target.position()), 10, 1e-4);
}

TEST(RotateAround, FreezesTheRotationOfItsRigidBody) {
    Orbit o;
    auto& body = o.cam.add<RigidBody>();
    o.born();
    o.h.frames(1);
    EXPECT_TRUE(body.freeze_rotation);
}

TEST(RotateAround, WithoutATargetNothingMoves) {
    Orbit o;
    o.orbit.target = nullptr;
    o.cam.set_local_position({3, 3, 3});
    o.born();
    o.h.frames(5);
    // Compared exactly, with no tolerance, because without a target the position must not be
    // written at all.
    EXPECT_EQ(o.cam.position(), (Vec3{3, 3, 3}));
}

TEST(RotateAround, APressOnTheShowroomDragsWithTheMouse) {
    Orbit o;
    Object& area = o.h.engine.create("ShowroomArea");
    auto& drag = area.add<ShowroomDragArea>();
    o.born();
    o.h.engine.born(area);
    o.h.frames(1);
    Input& in = o.h.engine.input();
    // The press is given both to the input, from which the mouse axes are read, and to the drag
    // area, whose handler sets the flag.
    in.push_pointer({PointerEvent::Down, 0, 100, 100});
    drag.on_pointer_down({PointerEvent::Down, 0, 100, 100});
    EXPECT_TRUE(RotateAround::isDrag);
    // 20 px right and 10 px up: the mouse axes read 2 and 1.
    in.push_pointer({PointerEvent::Move, 0, 120, 90});
    o.h.frames(1);
    // The yaw turns 2 * 250 * 0.02 = 10 degrees and the pitch 1 * 120 * 0.02 = 2.4 degrees
    // downwards.
    EXPECT_NEAR(o.orbit.x, 2 * 250 * 0.02f, 1e-4);
    EXPECT_NEAR(o.orbit.y, -1 * 120 * 0.02f, 1e-4) << "moving up lowers the pitch";
    in.push_pointer({PointerEvent::Up, 0, 120, 90});
    drag.on_pointer_up({PointerEvent::Up, 0, 120, 90});
    EXPECT_FALSE(RotateAround::isDrag);
}

TEST(RotateAround, TouchDragsOnMobileAndTwoFingersEndTheDrag) {
    Orbit o;
    o.born();
    Input& in = o.h.engine.input();
    in.set_mobile_platform(true);
    o.h.frames(1);
    RotateAround::isDrag = true;
    o.h.frames(1);
    EXPECT_NEAR(o.orbit.x, 0, 1e-6) << "in drag mode with no finger down nothing moves";
    in.push_pointer({PointerEvent::Down, 1, 100, 100});
    in.push_pointer({PointerEvent::Move, 1, 110, 95});
    o.h.frames(1);
    // Touch counts whole pixels with a smaller factor: 10 * 250 * 0.008 = 20 degrees of yaw and -5
    // * 120 * 0.008 = -4.8 of pitch.
    EXPECT_NEAR(o.orbit.x, 10 * 250 * 0.008f, 1e-4);
    EXPECT_NEAR(o.orbit.y, -5 * 120 * 0.008f, 1e-4);
    // Finger 1 has not been lifted, so two are now down at once.
    in.push_pointer({PointerEvent::Down, 2, 300, 300});
    o.h.frames(1);
    EXPECT_FALSE(RotateAround::isDrag);
    in.set_mobile_platform(false);
}

TEST(RotateAround, StartCountingEndsTheDragPastOneHundredthOfASecond) {
    Orbit o;
    o.born();
    o.h.frames(1);
    RotateAround::isDrag = true;
    // A frame of 5000 microseconds. Each StartCounting() adds one such frame to the counter,
    // giving 0.005, 0.010 and 0.015, and only the last is greater than 0.01.
    o.h.frames(1, 5000);
    o.orbit.StartCounting();
    EXPECT_TRUE(RotateAround::isDrag) << "0.005 s summed";
    o.h.frames(1, 5000);
    o.orbit.StartCounting();
    EXPECT_TRUE(RotateAround::isDrag) << "0.01 s is not past 0.01";
    o.h.frames(1, 5000);
    o.orbit.StartCounting();
    EXPECT_FALSE(RotateAround::isDrag);
    EXPECT_NEAR(o.orbit.counter, 0.015f, 1e-6);
}

}  // namespace
}  // namespace hl::test
