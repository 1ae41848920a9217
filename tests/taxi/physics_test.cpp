#include <gtest/gtest.h>

#include "platform/physics/physics_system.h"
#include "platform/scene/scenario.h"
#include "taxi/CarCollision.h"
#include "taxi/PassangerAI.h"
#include "taxi/TaxiControls.h"
#include "taxi_scene.h"

namespace hl::test {
namespace {

/// The fixture scene with the physics system: real bodies in real volumes.
SceneOptions with_physics(bool first_frame = true) {
    return {[](Engine& e) { return std::make_unique<PhysicsSystem>(e); }, first_frame};
}

TEST(TaxiSceneFile, ACarDrivenIntoThePickUpVolumeIsHeldWhereItIsAtThatStep) {
    TaxiScene s(with_physics());
    Object& car = s.at("/Car");
    RigidBody& body = s.on<RigidBody>("/Car");
    auto& ai = s.on<PassangerAI>("/Passenger");
    s.frames(20);  // settle on the ground
    int n = 0;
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

TEST(TaxiScenario, TheCarBoardsAtThreeDegreesDropsWithADanceAndDrivesAgain) {
    TaxiScene s(with_physics(false));
    std::string error;
    auto scenario = Scenario::load(HL_TEST_DATA "/fixtures/taxi_ride.txt", &error);
    ASSERT_TRUE(scenario) << error;
    ScenarioResult r = scenario->play(s.h.engine, [&] { s.h.engine.frame(16667); });
    ASSERT_TRUE(r.ok) << r.message;

    auto parked = frames_of(s.h, {"Car Parked"});
    ASSERT_EQ(parked.size(), 2u) << "once in each volume";
    EXPECT_GT(parked[0], 90) << "no stop 5 degrees off, before the turn to 3 after frame 90";
    // At 1/60 s each wait ends on the first frame at or past it: boarding's
    // 1.5 + 0.3 + 0.7 + 0.1 + 3 + 1 + 2 s are 90 + 18 + 42 + 6 + 180 + 60 + 120
    // frames, the exit's 0.7 + 0.1 + 0.5 + 1.3 + 2 s are 42 + 6 + 30 + 78 + 120.
    long arrived = frames_of(s.h, {"\"path\":\"/Passenger\"", anim("Walk", false)}).at(0);
    long seated = frames_of(s.h, {"/Car/Door", anim("CloseDoor", false)}).at(0);
    EXPECT_EQ(seated - arrived, 516);
    auto danced = frames_of(s.h, {"\"path\":\"/Passenger\"", anim("Dance", true)});
    ASSERT_EQ(danced.size(), 1u);
    EXPECT_EQ(danced[0] - parked[1], 276);
    auto freed = frames_of(s.h, {"\"ev\":\"body\",\"path\":\"/Car\"", "kinematic", "\"value\":0"});
    ASSERT_EQ(freed.size(), 2u) << "after boarding and after the drop";
    EXPECT_EQ(freed[0], seated);
    EXPECT_EQ(freed[1] - parked[1], 630) << "10.5 s at 1/60 s";
    EXPECT_EQ(s.h.engine.fault_count(), 0u);
}

}  // namespace
}  // namespace hl::test
