// The truck's rules fed by the physics system: a real body driven into real
// volumes and against real objects, one fixed step a frame.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/anim/animator.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_camera.h"

namespace hl {
namespace {

using test::shown_line;
using test::TruckRun;

constexpr Vec3 kAhead{0, 0, 15};  // 15 m/s along the road, about 54 km/h

TEST(TruckPhysics, ATruckAtSpeedStopsDeadInAFinishVolumeAndMovesOnlyAfterTheRelease) {
    TruckRun run({.physics = true});
    run.run_to(1.0);
    // The volume is centred at z = 30 and the truck starts at z = 0, so it arrives at full speed
    // after its nose has covered less than 30 m. The loop below gives up at 5 s, and the assert
    // then reports a truck that never arrived.
    Object& gate = run.volume("Hit_End_lvl1", {0, 0, 30});
    run.drive({0, 0, 0}, kAhead);
    while (gate.active_self() && run.now() < 5) run.step();
    ASSERT_FALSE(gate.active_self()) << "the truck never reached the volume";
    const double entered = run.now();
    const Vec3 stopped = run.truck_object().position();
    EXPECT_NEAR(stopped.z, 30 - 1 - 4, 0.2);  // the truck's nose just inside the volume

    // The hold is sampled 0.01 s before its end and again at 3.5 s, which pins the release to that
    // moment. The position is compared exactly because a held truck must not creep at all.
    run.run_to(entered + 3.49);
    EXPECT_TRUE(run.held());
    EXPECT_EQ(run.truck_object().position(), stopped);
    run.run_to(entered + 3.5);
    EXPECT_FALSE(run.held());
    // Release does not give back the 15 m/s the truck arrived with: it starts from rest with a
    // drag of 5.
    EXPECT_EQ(length(run.truck_object().get<RigidBody>()->velocity()), 0.0f);
    EXPECT_EQ(run.truck_object().get<RigidBody>()->drag(), 5.0f);
    run.run_to(entered + 6.5);
    EXPECT_TRUE(run.shown("/Canvas/Complete_Panel"));
}

TEST(TruckPhysics, KeptVolumesFireOnEveryPassAndHiddenOnesOnce) {
    TruckRun run({.physics = true});
    run.run_to(1.0);
    run.volume("Car_6", {0, 0, 20});
    Object& marker = run.volume("path", {0, 0, 40});
    // Each pass puts the truck back at the origin. The first pass hides the "path" volume, so the
    // second finds only "Car_6" still active, which gives 2 for Count_Car and 1 for count.
    for (int pass = 0; pass < 2; ++pass) {
        run.drive({0, 0, 0}, kAhead);
        run.run_for(5);
    }
    EXPECT_EQ(run.truck().Count_Car, 2);
    EXPECT_EQ(run.truck().count, 1);
    EXPECT_FALSE(marker.active_self());
    EXPECT_EQ(run.h.engine.fault_count(), 0u);
}

TEST(TruckPhysics, StandingInAParkingGateVolumeOpensTheGatesEveryStepAndLeavingClosesThem) {
    TruckRun run({.physics = true});
    Engine& e = run.h.engine;
    Object& gate = e.create("Gate");
    gate.set_tag("Parking_Gate");
    gate.add<Animator>();
    e.born(gate);
    run.run_to(1.0);
    run.volume("P_G", {0, 0, 40});
    run.drive({0, 0, 40}, {});
    run.step();  // enter
    // The journal is cleared after the entering step, so the ten "Open" lines come from the ten
    // steps of standing still, one for each.
    run.h.journal.clear();
    for (int i = 0; i < 10; ++i) run.step();
    EXPECT_EQ(run.h.count({"\"log\"", "\"Open\""}), 10);
    EXPECT_TRUE(gate.get<Animator>()->get_bool("P_G_On"));
    // The truck is set down 60 m from the volume's centre, and a single step must be enough to
    // notice the exit.
    run.drive({0, 0, 100}, {});
    run.step();
    EXPECT_EQ(run.h.count({"\"log\"", "\"Close\""}), 1);
    EXPECT_FALSE(gate.get<Animator>()->get_bool("P_G_On"));
}

TEST(TruckPhysics, DrivingIntoACrashObjectCountsOnceAndLeavesOneMarker) {
    TruckRun run({.physics = true});
    run.run_to(1.0);
    // The object stands 3 m off the truck's line, so the x check below tells a marker placed at
    // the object from one placed at the truck.
    Object& car = run.solid("_Hit", {3, 0, 30});
    run.drive({0, 0, 0}, kAhead);
    run.run_for(2);
    EXPECT_EQ(run.truck().Count_Car, 1);
    int markers = 0;
    for (Object* o : run.h.engine.roots())
        if (o->name() == "Crash_Marker" && o->active_self()) {
            ++markers;
            EXPECT_NEAR(o->position().x, 3.0f, 1e-4f);
            EXPECT_NEAR(o->position().z, 30.0f, 1e-4f);
        }
    EXPECT_EQ(markers, 1);
    EXPECT_TRUE(car.active_self());
}

TEST(TruckPhysics, WaterStopsTheFollowCameraAndFailsTheLevel) {
    TruckRun run({.physics = true});
    run.run_to(1.0);
    run.volume("Water_hit", {0, 0, 20});
    run.drive({0, 0, 0}, kAhead);
    // At 15 m/s this covers up to 22.5 m, enough to reach the water at 20 m. The fail panel is
    // looked for only after two more seconds.
    run.run_for(1.5);
    EXPECT_EQ(run.obj("/View/Vex_Camera").get<VehicleCamera>()->following(), nullptr);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Fail"}), 1);
    run.run_for(2);
    EXPECT_TRUE(run.shown("/Canvas/Fail_Panel"));
    // The truck glides on through the water's volume, which stays: it fails
    // the level again at every new entry, and the first fail is the one kept.
    EXPECT_EQ(run.h.count({"\"active\"", shown_line("/Canvas/Fail_Panel", true)}), 1);
}

}  // namespace
}  // namespace hl
