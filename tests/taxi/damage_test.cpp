/*
 * Drives the taxi's damage and wreck handling through TaxiFixture, feeding contacts in with hit()
 * and stepping 10 ms frames so the wreck gets processed. Results are read from component state,
 * and from journal counts where something must happen exactly once.
 */
#include <gtest/gtest.h>

#include "taxi_fixture.h"

namespace hl::test {
namespace {

struct HealthCase {
    const char* why;
    int health;
    int wrecking_contact;  // 0: wrecked at the first frame, before any contact
    int health_after;
};

TEST(TaxiDamage, EachBoundaryContactCostsTenAndTheCarIsWreckedAtZeroOrLess) {
    const HealthCase cases[] = {
        {"25 goes 15, 5, then -5 at the third contact", 25, 3, -5},
        {"20 reaches exactly 0 at the second contact", 20, 2, 0},
        {"0 set in the editor wrecks the car at its first frame", 0, 0, 0},
    };
    for (const HealthCase& c : cases) {
        SCOPED_TRACE(c.why);
        TaxiFixture f({.health = c.health});
        int contacts = 0;
        // The cap of 5 ends the loop if the car is never wrecked. The zero-health case expects no
        // pass at all, so isdead must already be set here.
        while (!f.damage->isdead && contacts < 5) {
            f.hit(*f.wall);
            ++contacts;
            f.frames(1);
        }
        EXPECT_EQ(contacts, c.wrecking_contact);
        EXPECT_EQ(f.damage->Health, c.health_after);
        EXPECT_TRUE(f.ai->isbusted) << "the passenger was told of the wreck";
        EXPECT_TRUE(f.car_body->is_kinematic());
    }
}

TEST(TaxiDamage, EveryContactIsLoggedButOnlyBoundariesCost) {
    TaxiFixture f({.health = 30});
    f.hit(*f.cone);
    f.hit(*f.car_point);
    f.hit(*f.wall);
    EXPECT_EQ(f.h.count({"Car Collided"}), 3);
    EXPECT_EQ(f.damage->Health, 20);
}

TEST(TaxiDamage, TheWreckIsHandledOnceAndTheCarIsFreed10point5SecondsLater) {
    TaxiFixture f({.health = 10});
    f.hit(*f.wall);
    f.frames(1);
    ASSERT_TRUE(f.damage->isdead);
    for (int i = 0; i < 3; ++i) {
        f.hit(*f.wall);
        f.frames(1);
    }
    // Contacts keep costing after the wreck: 10 - 10 - 3 * 10 = -30.
    EXPECT_EQ(f.damage->Health, -30);
    EXPECT_EQ(f.h.count({anim("Exit", true)}), 1) << "one hand-over to the passenger";
    EXPECT_EQ(f.h.count({"\"ev\":\"body\"", "kinematic", "\"value\":1"}), 1);

    // The loop above already used 3 frames, so 3 + 1046 = 1049 have passed since the wreck and the
    // next one is the 1050th.
    f.frames(frames_in(10.5) - 4);  // to the frame before 10.5 s after the wreck
    EXPECT_TRUE(f.car_body->is_kinematic());
    f.frames(1);
    EXPECT_FALSE(f.car_body->is_kinematic());
    EXPECT_EQ(f.e.fault_count(), 0u);
}

TEST(TaxiDamage, AWreckWithNoPassengerHoldsNothingAndStillCountsAsHandled) {
    TaxiFixture f({.health = 10});
    f.passenger->set_tag("Untagged");
    f.hit(*f.wall);
    f.frames(1);
    EXPECT_TRUE(f.damage->isdead);
    EXPECT_FALSE(f.car_body->is_kinematic());
    EXPECT_FALSE(f.ai->isbusted);
    f.hit(*f.wall);
    // Runs past the 10.5 s release, so a release of the never-held car would show in the journal.
    f.seconds(11);
    EXPECT_EQ(f.h.count({"\"ev\":\"body\""}), 0) << "a car that was never held is not touched";
    EXPECT_EQ(f.e.fault_count(), 0u);
}

}  // namespace
}  // namespace hl::test
