/*
 * Checks the scene file itself: that its names bind to the script fields, and that a ride works
 * with the level's own truck and spots. TaxiScene stores truck index 2 and level 0 before loading
 * and then runs one frame, so lookups made at the first frame are done when a test begins. No
 * physics system is passed in, so the ride test moves the car and reports the volume stays itself.
 */
#include <gtest/gtest.h>

#include "level/GameManager.h"
#include "taxi/CarCollision.h"
#include "taxi/PassangerAI.h"
#include "taxi/TaxiControls.h"
#include "taxi_scene.h"

namespace hl::test {
namespace {

TEST(TaxiSceneFile, BindsEveryTaxiFieldByItsSceneName) {
    TaxiScene s;
    auto& ai = s.on<PassangerAI>("/Passenger");
    auto& control = s.on<TaxiControls>("/Car");
    auto& damage = s.on<CarCollision>("/Car");
    EXPECT_FLOAT_EQ(ai.Speed, 1.5f);
    EXPECT_FLOAT_EQ(ai.CarPointDistance, 0.2f);
    EXPECT_EQ(ai.Standing_point.count(), 3);
    EXPECT_EQ(ai.HeytexiSound.name, "hey_taxi");
    EXPECT_TRUE(control.CarPoint == &s.at("/Car/CarPoint"));
    EXPECT_TRUE(control.Door == &s.at("/Car/Door"));
    EXPECT_EQ(damage.Health, 20);
    EXPECT_TRUE(damage.taxiControls == &control) << "found at the first frame";
    EXPECT_EQ(s.h.engine.fault_count(), 0u);
}

TEST(TaxiSceneFile, TheLevelsTruckPicksUpFromItsStandingSpotAndDropsWithADance) {
    TaxiScene s;
    auto& ai = s.on<PassangerAI>("/Passenger");
    auto& control = s.on<TaxiControls>("/Car");
    Object& car = s.at("/Car");
    Object& passenger = s.at("/Passenger");
    Object& pick = s.at("/PickZone");
    Object& drop = s.at("/DropZone");
    RigidBody& body = s.on<RigidBody>("/Car");
    ASSERT_EQ(car.position(), s.at("/Environment/Level_1/Start").position())
        << "the level placed truck 2";

    car.set_position(pick.position());
    control.on_trigger_stay(pick);
    ASSERT_TRUE(body.is_kinematic());
    // One counter is shared by the three waits, so their limits of 1000, 2000 and 3000 are running
    // totals. The flag must be seen to rise and then fall: the position read straight afterwards
    // is still the standing spot, before boarding moves the passenger away.
    int n = 0;
    while (!ai.Standingpoint && n++ < 1000) s.frames(1);
    while (ai.Standingpoint && n++ < 2000) s.frames(1);
    EXPECT_EQ(passenger.position(), s.at("/Stands/Stand_3").position())
        << "held at the spot of truck index 2 until boarding";
    while (passenger.parent() != &s.at("/Car/CarPoint") && n++ < 3000) s.frames(1);
    ASSERT_FALSE(body.is_kinematic()) << "boarded: the car may drive";

    car.set_position(drop.position());
    control.on_trigger_stay(drop);
    s.frames(frames_in(4.6));
    EXPECT_EQ(s.h.count({"\"path\":\"/Passenger\"", anim("Dance", true)}), 1);
    EXPECT_TRUE(body.is_kinematic());
    // The rest of the wait is 5.9 s, or 590 frames, which with the 460 already run makes 1050.
    s.frames(frames_in(10.5 - 4.6));
    EXPECT_FALSE(body.is_kinematic()) << "free to drive 10.5 s after the drop";
    EXPECT_EQ(s.h.count({"Car Parked"}), 2);
    EXPECT_EQ(s.h.engine.fault_count(), 0u);
}

}  // namespace
}  // namespace hl::test
