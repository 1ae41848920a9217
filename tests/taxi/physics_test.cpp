/*
 * Drives the real car body through the scene loaded by TaxiScene, so that stops and wall hits come
 * from the physics step instead of hand-made calls. Both tests settle the car, set its velocity
 * again before every frame, and then read the result from the body, the scripts and the journal.
 */
#include <gtest/gtest.h>

#include "platform/physics/physics_system.h"
#include "taxi/CarCollision.h"
#include "taxi/PassangerAI.h"
#include "taxi/TaxiControls.h"
#include "taxi_scene.h"

namespace hl::test {
namespace {

/// The fixture scene with the physics system: real bodies in real volumes.
SceneOptions with_physics() {
    return {[](Engine& e) { return std::make_unique<PhysicsSystem>(e); }};
}

TEST(TaxiSceneFile, ACarDrivenIntoThePickUpVolumeIsHeldWhereItIsAtThatStep) {
    TaxiScene s(with_physics());
    Object& car = s.at("/Car");
    RigidBody& body = s.on<RigidBody>("/Car");
    auto& ai = s.on<PassangerAI>("/Passenger");
    s.frames(20);  // settle on the ground
    int n = 0;
    // Velocity is renewed before each frame, so friction cannot stall the car. The bound of 600
    // frames, 6 s at 10 ms, turns a missed stop into a failed assert instead of an endless loop.
    while (!body.is_kinematic() && n++ < 600) {
        body.set_velocity({0, 0, 8});  // driving straight at the volume, at speed
        s.frames(1);
    }
    ASSERT_TRUE(body.is_kinematic()) << "no stop; car at z " << car.position().z;
    Vec3 held = car.position();
    EXPECT_GT(held.z, -5.0f) << "inside the volume";
    EXPECT_LT(held.z, 3.0f);
    EXPECT_TRUE(ai.moveToCar);
    EXPECT_FALSE(s.at("/PickZone").active_self());
    // Pushing on for half a second shows that a kinematic body ignores the velocity it is given.
    for (int i = 0; i < 50; ++i) {
        body.set_velocity({0, 0, 8});
        s.frames(1);
    }
    EXPECT_EQ(car.position(), held) << "held where it stopped";
    EXPECT_EQ(s.h.count({"Car Parked"}), 1) << "the volume served once";
    EXPECT_EQ(s.h.engine.fault_count(), 0u);
}

TEST(TaxiSceneFile, EachContactWithABoundaryWallCostsTen) {
    TaxiScene s(with_physics());
    RigidBody& body = s.on<RigidBody>("/Car");
    auto& damage = s.on<CarCollision>("/Car");
    s.frames(20);  // settle on the ground
    // Settling may already have logged contacts with the ground, so the wall is counted from this
    // baseline.
    int before = s.h.count({"Car Collided"});
    EXPECT_EQ(damage.Health, 20) << "the ground costs nothing";
    int n = 0;
    while (s.at("/Car").position().x < 6.4f && n++ < 200) {
        body.set_velocity({6, 0, 0});  // sideways into the right-hand wall
        s.frames(1);
    }
    s.frames(50);
    EXPECT_EQ(s.h.count({"Car Collided"}), before + 1) << "one contact start for one touch";
    EXPECT_EQ(damage.Health, 10);
    EXPECT_FALSE(damage.isdead);
}

}  // namespace
}  // namespace hl::test
