/*
 * Plays whole rides on the hand-built fixture, with volume stays and collisions passed straight to
 * the scripts. A ride goes from an aligned stop, through the approach and boarding, to a drop or a
 * wreck that lets the passenger out. Times are frame differences at 10 ms a frame, so 10.5 s must
 * come out as exactly 1050.
 */
#include <gtest/gtest.h>

#include "taxi_fixture.h"

namespace hl::test {
namespace {

// Moves the car as driving would: the root object, children follow.
void drive_to(TaxiFixture& f, Vec3 p) {
    f.car->set_position_quiet(p);
}

TEST(TaxiRide, PickUpRideAndDropFreeTheCar10point5SecondsAfterTheDrop) {
    TaxiFixture f({.truck = 2});
    TaxiFixture::turn(*f.car, 5);
    f.stay_in(*f.pick);
    ASSERT_FALSE(f.car_body->is_kinematic()) << "not aligned yet";
    // Alignment has to be restored first: pick_up_and_arrive waits for moveToCar to be false,
    // which it already is if no stop is made.
    TaxiFixture::turn(*f.car, 0);
    f.pick_up_and_arrive();
    f.frames_until([&] { return f.riding(); });
    ASSERT_TRUE(f.riding());
    ASSERT_FALSE(f.car_body->is_kinematic());

    drive_to(f, f.drop->position());
    f.frames(1);
    EXPECT_NEAR(distance(f.passenger->position(), f.inside->position()), 0, 1e-3)
        << "the passenger rides along";
    f.stay_in(*f.drop);
    // No frame has run since the drop, so the later differences count from the stop itself.
    long dropped = f.frame();
    EXPECT_TRUE(f.car_body->is_kinematic());
    EXPECT_EQ(f.passenger->parent(), nullptr) << "out of the car at once";

    f.seconds(4.6);
    EXPECT_EQ(f.frame_of({anim("Dance", true)}) - dropped, 460);
    EXPECT_LT(distance(f.passenger->position(), f.outside->position()), 3.0f) << "walked out";

    // 460 of the 1050 frames have already run, so a correct release takes 590 more.
    int n = f.frames_until([&] { return !f.car_body->is_kinematic(); });
    EXPECT_EQ(f.frame() - dropped, 1050) << n;
    EXPECT_FALSE(f.pick->active_self());
    EXPECT_FALSE(f.drop->active_self());
    EXPECT_EQ(f.h.count({"Car Parked"}), 2);
    EXPECT_EQ(f.e.fault_count(), 0u);
}

TEST(TaxiRide, AWreckMidRideLetsThePassengerOutWithoutTheDance) {
    // At ten a hit, 20 health is used up by the second one.
    TaxiFixture f({.health = 20});
    f.pick_up_and_arrive();
    f.frames_until([&] { return f.riding(); });
    f.hit(*f.wall);
    f.frames(1);
    f.hit(*f.wall);
    f.frames(1);
    long wrecked = f.frame();
    EXPECT_TRUE(f.damage->isdead);
    EXPECT_TRUE(f.car_body->is_kinematic());
    EXPECT_EQ(f.passenger->parent(), nullptr);

    f.seconds(5);
    EXPECT_TRUE(f.ai->isbusted);
    EXPECT_EQ(f.h.count({"\"flag\":\"Dance\""}), 0);
    EXPECT_EQ(f.h.count({anim("CloseDoor", false)}), 2)
        << "boarding and leaving both ran to their ends";
    EXPECT_TRUE(f.nav->enabled());

    f.frames_until([&] { return !f.car_body->is_kinematic(); });
    EXPECT_EQ(f.frame() - wrecked, 1050);
    EXPECT_EQ(f.e.fault_count(), 0u);
}

}  // namespace
}  // namespace hl::test
