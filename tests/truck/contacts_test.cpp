// The truck's solid contacts (finish, crash, pedestrian) and the load's
// contact with marked objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "platform/anim/animator.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "truck/Truck_Object_collide.h"

namespace hl {
namespace {

using test::shown_line;
using test::TruckRun;

/// The copies of the crash-marker template, in the order they were made.
std::vector<Object*> markers(const TruckRun& run) {
    std::vector<Object*> out;
    // The template has the same name as its copies, so it is told apart by address.
    for (Object* o : run.h.engine.roots())
        if (o->name() == "Crash_Marker" && o != run.truck().PArticle_1.get_or_null())
            out.push_back(o);
    return out;
}

TEST(TruckContacts, ACrashAtThreePenaltiesShowsFourLeavesAMarkerAndFails) {
    TruckRun run;
    run.run_to(1.0);
    // Starts one short of the limit, so a single touch gives 3 + 1 = 4 and fails the level.
    run.truck().Count_Car = 3;
    Object& car = run.solid("_Hit", {12.5f, 0.4f, -40.0f});
    run.touch(car);
    run.step();
    EXPECT_EQ(run.label(), "4/4");
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Alert", "\"play\""}), 1);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Fail", "\"play\""}), 1);
    EXPECT_TRUE(run.shown("/Canvas/Warning_Panel"));
    auto copies = markers(run);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0]->active_self());
    EXPECT_NEAR(copies[0]->position().x, 12.5f, 1e-5f);
    EXPECT_NEAR(copies[0]->position().z, -40.0f, 1e-5f);
    // The marker is already bobbing by up to 0.2 around its height of 3, hence the wide tolerance.
    EXPECT_NEAR(copies[0]->position().y, 3.0f, 0.2f + 1e-5f);
    EXPECT_TRUE(car.active_self());

    // The touch was at 1.0 and the warning lasts half a second, so 1.49 and 1.5 sit on either side
    // of its end. The fail panel is up 2.5 s after the touch.
    run.run_to(1.49);
    EXPECT_TRUE(run.shown("/Canvas/Warning_Panel"));
    run.run_to(1.5);
    EXPECT_FALSE(run.shown("/Canvas/Warning_Panel"));
    run.run_to(3.5);
    EXPECT_TRUE(run.shown("/Canvas/Fail_Panel"));
}

// The marker stands 3 above the ground under the crash object, found through
// the static world past the object itself: on a road raised 9 m it is not
// buried in the road.
TEST(TruckContacts, ACrashMarkerStandsThreeAboveTheGroundUnderTheCrash) {
    TruckRun run({.physics = true});
    run.run_to(1.0);
    Object& deck = run.h.engine.create("Deck");
    // The box is 1 high and centred at 8.5, so its top is at 9 and the marker belongs at 9 + 3 =
    // 12. It covers z from 45 to 75, which leaves the second crash at z -60 over the plain road.
    deck.set_local_position({0, 8.5f, 60});
    deck.add<BoxCollider>().size = {30, 1, 30};
    run.h.engine.born(deck);
    Object& raised = run.solid("_Hit", {0, 11.0f, 60});  // its box stands on the deck
    Object& flat = run.solid("_Hit", {0, 0.4f, -60});    // at road level
    run.step();
    run.touch(raised);
    run.touch(flat);
    auto copies = markers(run);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NEAR(copies[0]->position().y, 12.0f, 0.2f + 1e-4f);
    EXPECT_NEAR(copies[1]->position().y, 3.0f, 0.2f + 1e-4f);
}

TEST(TruckContacts, AMarkerSpinsAndBobsOnTheSharedClockAndVanishesAfterFifteenSeconds) {
    TruckRun run;
    run.run_to(1.0);
    run.touch(run.solid("_Hit", {0, 0, 20}));
    Object& m = *markers(run).at(0);
    run.run_to(2.0);
    // One second of frames: 100 degrees of spin, the bob at sin(t * 5) * 0.2.
    const float t = run.truck().elapsedTime;
    // The run from 1.0 to 2.0 is 100 frames, and the crash frame makes 101, each 0.01 s. The spin
    // is therefore 101 degrees, and the height is 3 + 0.2 * sin(5.05), about 2.81.
    EXPECT_NEAR(t, 1.01f, 1e-4f);  // the crash frame counts too
    EXPECT_NEAR(m.position().y, 3.0f + 0.2f * std::sin(t * 5.0f), 1e-4f);
    EXPECT_NEAR(angle_deg(m.rotation(), Quat::identity()), 101.0f, 0.05f);
    // An up vector that still points straight up shows the spin is about the vertical axis, with
    // no tilt.
    EXPECT_LT(std::fabs(m.up().y - 1.0f), 1e-5f);

    run.run_to(15.9);
    EXPECT_TRUE(m.active_self());
    run.run_to(16.1);
    EXPECT_FALSE(m.active_self());
    auto hidden = run.times_of({"\"active\"", "/Crash_Marker", "false"});
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_NEAR(hidden[0] - 1.0, 15.0, 0.02);
}

TEST(TruckContacts, ASecondCrashRestartsTheClockAndBothMarkersVanishTogetherSoonerAfterIt) {
    TruckRun run;
    run.run_to(1.0);
    run.touch(run.solid("_Hit", {0, 0, 20}));
    run.run_to(6.0);
    run.touch(run.solid("_Hit", {5, 0, 60}));
    auto copies = markers(run);
    ASSERT_EQ(copies.size(), 2u);
    run.run_to(6.5);
    // Both bob in step: each reads the shared clock right after adding its
    // own frame time, so they differ by one frame's worth of bob at most.
    EXPECT_NEAR(copies[0]->position().y, copies[1]->position().y, 0.2f * 5.0f * 0.01f + 1e-5f);
    run.run_to(20.0);
    auto hidden = run.times_of({"\"active\"", "/Crash_Marker", "false"});
    ASSERT_EQ(hidden.size(), 2u);
    // Within a frame of each other: whichever marker ages the clock past 15 s
    // first, the other sees it at its next check.
    EXPECT_NEAR(hidden[1], hidden[0], 0.011);
    // Both markers add their frame time to the one clock, so it runs at double speed once there
    // are two. Restarted at 6.0, it reaches 15 s after 7.5 s, at about 13.5. Without the restart
    // it would start from about 5 and run out near 11. Changing who advances the clock changes
    // this lifetime.
    EXPECT_NEAR(hidden[0] - 6.0, 7.5, 0.05);
}

TEST(TruckContacts, TwoCrashesInsideHalfASecondHideTheWarningHalfASecondAfterTheFirst) {
    TruckRun run;
    run.run_to(1.0);
    run.touch(run.solid("_Hit", {0, 0, 20}));
    run.run_to(1.2);
    run.touch(run.solid("_Hit", {0, 0, 25}));
    run.run_to(3.0);
    // Whole lists are compared, so a second show at 1.2 or a second hide at 1.7 would fail the
    // test. The later crash neither extends the warning nor brings it back, yet it still counts as
    // a penalty.
    EXPECT_EQ(run.times_of({"\"active\"", shown_line("/Canvas/Warning_Panel", true)}),
              std::vector<double>{1.0});
    EXPECT_EQ(run.times_of({"\"active\"", shown_line("/Canvas/Warning_Panel", false)}),
              std::vector<double>{1.5});
    EXPECT_EQ(run.truck().Count_Car, 2);
}

TEST(TruckContacts, TouchingTheFinishTwiceCelebratesTwiceAndCompletesOnce) {
    // Level and truck differ on purpose: the finish camera and confetti go by truck index, and
    // picking them by level would show the _0 pair checked below.
    TruckRun run({.level = 0, .truck = 2});
    run.run_to(1.0);
    Object& finish = run.solid("__Finish", {0, 0, 100});
    run.touch(finish);
    run.run_to(2.0);
    run.touch(finish);
    run.run_to(6.0);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Music/Parking", "\"pause\""}), 2);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Win", "\"play\""}), 2);
    EXPECT_TRUE(run.shown("/Events/Finish_Camera_2"));
    EXPECT_TRUE(run.shown("/Events/Confetti_Pack_2"));
    EXPECT_FALSE(run.shown("/Events/Finish_Camera_0"));
    EXPECT_FALSE(run.shown("/Events/Confetti_Pack_0"));
    // Sounds and drag are repeated on the second touch, while the panel and the reward are not:
    // Points stays at 100, not 200.
    EXPECT_EQ(run.h.count({"\"body\"", "/Trucks/Truck_2", "\"drag\"", "\"value\":5"}), 2);
    EXPECT_EQ(run.h.count({"\"active\"", shown_line("/Canvas/Complete_Panel", true)}), 1);
    EXPECT_EQ(run.h.engine.prefs().get("Points"), 100);
    EXPECT_TRUE(finish.active_self());
}

TEST(TruckContacts, AHitPedestrianFallsAndStopsWalking) {
    TruckRun run;
    run.run_to(1.0);
    Object& walker = run.solid("People_Hit", {2, 0, 10});
    walker.add<Animator>();
    auto& walk = walker.add<Walker>();
    auto& capsule = walker.add<CapsuleCollider>();
    run.touch(walker);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Ouch", "\"play\""}), 1);
    EXPECT_TRUE(walker.get<Animator>()->get_bool("Dying"));
    EXPECT_FALSE(walk.enabled());
    // The fall also moves the capsule's centre to 1.8 above the walker's origin. A hit pedestrian
    // adds nothing to the penalty count.
    EXPECT_EQ(capsule.center, (Vec3{0, 1.8f, 0}));
    EXPECT_EQ(run.truck().Count_Car, 0);
}

TEST(TruckContacts, OtherTagsAreLeftToPhysics) {
    TruckRun run;
    run.run_to(1.0);
    // Drops the sounds logged during start-up, so that the count below can be zero.
    run.h.journal.clear();
    // Near misses of the real tags: wrong case, missing underscores, extra characters. A tag must
    // match in full.
    for (const char* tag : {"Untagged", "_hit", "Finish", "Hit", "_Hit11"})
        run.touch(run.solid(tag));
    run.step();
    EXPECT_EQ(run.h.count({"\"sound\""}), 0);
    EXPECT_EQ(run.truck().Count_Car, 0);
    EXPECT_TRUE(markers(run).empty());
}

TEST(TruckContacts, TheLoadTouchingAMarkedObjectFailsTheLevelOnce) {
    TruckRun run;
    run.run_to(1.0);
    Object& piece = *run.gm().Wood[3];
    auto& load = piece.add<Truck_Object_collide>();
    Object& marked = run.solid("Truck_Item_Hit", {0, 0, 30});
    Object& other = run.solid("Untagged", {0, 0, 35});
    Collision c;
    // The contact goes to the load's own script, not through run.touch, which stands for the
    // truck's contacts.
    auto touch = [&](Object& o) {
        c.other = Ref<Object>(&o);
        run.h.engine.guard(&load, "on_collision_enter", [&] { load.on_collision_enter(c); });
    };
    touch(other);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Fail"}), 0);
    touch(marked);
    run.run_for(0.5);
    touch(marked);
    // Every marked contact plays the sound, so two touches give two, but the fail panel is
    // switched on just once.
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Fail"}), 2);
    run.run_for(3);
    EXPECT_EQ(run.h.count({"\"active\"", shown_line("/Canvas/Fail_Panel", true)}), 1);
}

}  // namespace
}  // namespace hl
