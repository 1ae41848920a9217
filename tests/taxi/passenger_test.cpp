/*
 * Follows a passenger through the whole ride: waiting, approaching the car, boarding, leaving
 * after a drop or a wreck, and being knocked down. Each test starts a routine on the fixture,
 * steps 10 ms frames and compares the frames at which journal lines appear with the routine's
 * start frame. Expected times are therefore frame counts, and 150 stands for 1.5 s. Position and
 * flag checks cover what the journal does not show, and fault counts show whether a routine ran
 * cleanly.
 */
#include <gtest/gtest.h>

#include "taxi_fixture.h"

namespace hl::test {
namespace {

// When, after the start of a routine, a journal line is written.
struct Step {
    const char* why;
    std::string what;
    // Counted from the start frame given to expect_steps; 0 means the line is written in that same
    // frame.
    int after_frames;
};

// The start frame must be taken right as the routine begins, and the steps checked only once their
// frames have run, since the lines are looked up in the journal written so far.
void expect_steps(const TaxiFixture& f, long start, const std::vector<Step>& steps) {
    for (const Step& s : steps) EXPECT_EQ(f.frame_of({s.what}) - start, s.after_frames) << s.why;
}

TEST(Passenger, WaitsWithItsAgentOffUntilThePickUp) {
    TaxiFixture f;
    f.frames(100);
    EXPECT_FALSE(f.nav->enabled());
    EXPECT_EQ(f.passenger->position(), (Vec3{-6, 0, 0}));
    EXPECT_TRUE(f.ai->rigidbdy && f.ai->myCollider && f.ai->anim && f.ai->audioSource)
        << "its own components were fetched";
}

TEST(Passenger, TheApproachWalksToTheCarPointWithoutColliderOrBody) {
    TaxiFixture f;
    f.stay_in(*f.pick);
    f.frames(1);
    EXPECT_FLOAT_EQ(f.passenger->position().x, -6 + 0.01f) << "1 unit/s for one 10 ms frame";
    EXPECT_GT(dot(f.passenger->forward(), Vec3{1, 0, 0}), 0.999f) << "faces the car point";
    EXPECT_TRUE(f.h.count({anim("Walk", true)}) > 0);
    // The collider and body are checked one frame after the approach starts, not in its first
    // frame.
    f.frames(1);
    EXPECT_EQ(f.passenger->get<CapsuleCollider>(), nullptr);
    EXPECT_EQ(f.passenger->get<RigidBody>(), nullptr);
    EXPECT_EQ(f.e.fault_count(), 0u) << "later approach frames find nothing left to destroy";

    int n = f.frames_until([&] { return !f.ai->moveToCar; });
    // 4.4 units at 0.01 a frame take 440 frames, and 2 have already run, so about 438 remain.
    EXPECT_NEAR(n, frames_in(4.5 - 0.1) - 2, 1) << "4.4 units at 1 unit/s";
    EXPECT_TRUE(f.ai->Standingpoint);
    EXPECT_EQ(f.frame_of({anim("Walk", false)}), f.frame());
}

TEST(Passenger, ArrivingInTheFirstApproachFrameStartsBoardingOnce) {
    // With this option the approach ends in the frame it begins, so start and arrival fall
    // together. The 9 s run outlasts the 8.6 s boarding, leaving time for a wrongly repeated
    // boarding to log a second EnterCar.
    TaxiFixture f({.car_point_distance = 10});
    f.stay_in(*f.pick);
    f.frames(1);
    EXPECT_FALSE(f.ai->moveToCar);
    EXPECT_TRUE(f.ai->Standingpoint);
    f.seconds(9);
    EXPECT_EQ(f.h.count({"EnterCar"}), 1);
    EXPECT_TRUE(f.riding());
}

TEST(Passenger, HoldsAtTheStandingSpotOfTheTruckBeingDriven) {
    for (int truck : {0, 1, 2}) {
        SCOPED_TRACE(truck);
        TaxiFixture f({.truck = truck});
        f.pick_up_and_arrive();
        f.seconds(1.4);  // still holding: boarding lowers the flag at 1.5 s
        ASSERT_TRUE(f.ai->Standingpoint);
        EXPECT_EQ(f.passenger->position(), f.spots[truck]->position());
    }
}

TEST(Passenger, BoardingTakes8point6SecondsOfRealTimeFromTheEndOfTheApproach) {
    // At half speed game time runs slower, but the boarding waits are real
    // time; only the 0.1 s delayed "Enter" reset is game time.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        TaxiFixture f;
        f.e.clock().set_time_scale(scale);
        f.pick_up_and_arrive();
        long start = f.frame();
        // Counts frames rather than game time: 860 frames of 10 ms are 8.6 s of real time at
        // either scale.
        int n = f.frames_until([&] { return f.riding(); });
        EXPECT_EQ(n, 860);
        // 0.1 s of game time is 10 frames at full speed. At half speed a frame advances the game
        // by only 5 ms, so it takes 20.
        int reset = scale == 1.0f ? 10 : 20;
        expect_steps(f, start,
                     {
                         {"log line", "\"msg\":\"EnterCar\"", 150},
                         {"enter animation", anim("Enter", true), 180},
                         {"enter reset by the delayed call", anim("Enter", false), 180 + reset},
                         {"door opens", anim("OpenDoor", true), 250},
                         {"door open flag lowered", anim("OpenDoor", false), 260},
                         {"door closes", anim("CloseDoor", true), 560},
                         {"door close flag lowered as it sits", anim("CloseDoor", false), 860},
                     });
        // The path narrows the count to lines about the door, so the same flag raised on another
        // object would not satisfy it.
        EXPECT_EQ(f.h.count({"/Car/Door", anim("OpenDoor", true)}), 1)
            << "the door's own controller";
        EXPECT_FALSE(f.car_body->is_kinematic()) << "the car may drive on";
        EXPECT_FALSE(f.ai->EnterInCar);
        // The boarding walk steps in game time: 3 s of it at full speed
        // reach the inside point 2.24 units away.
        if (scale == 1.0f) {
            EXPECT_NEAR(distance(f.passenger->position(), f.inside->position()), 0, 1e-4)
                << "walked into the car";
        }
    }
}

// The walk out lasts from frame 130, when the door flag drops, to frame 460. At 0.008 units a
// frame that is 2.64 units, ending near x = -3.36, still short of the outside point.
TEST(Passenger, LeavingTakes4point6SecondsAndWalksOutAt0point8UnitsPerSecond) {
    TaxiFixture f;
    // A scale other than 1 makes the restore at the end visible.
    f.passenger->set_local_scale({2, 2, 2});
    f.ai->CarAtDrop(Ref<Object>(f.car_point), Ref<TaxiControls>(f.control));
    long start = f.frame();
    // Checked before any frame runs, as this line must be written by the call itself; the later
    // steps have no journal lines until the wait below.
    expect_steps(f, start,
                 {
                     {"exit animation at once", anim("Exit", true), 0},
                 });
    f.seconds(4.6);
    expect_steps(f, start,
                 {
                     {"exit reset by the delayed call", anim("Exit", false), 10},
                     {"door opens", anim("OpenDoor", true), 70},
                     {"door open flag lowered", anim("OpenDoor", false), 130},
                     {"door closes", anim("CloseDoor", true), 260},
                     {"door close flag lowered", anim("CloseDoor", false), 460},
                     {"dances after a normal drop", anim("Dance", true), 460},
                 });
    EXPECT_TRUE(f.nav->enabled()) << "the agent is switched on at the end";
    EXPECT_EQ(f.passenger->local_scale(), (Vec3{1, 1, 1})) << "its own scale is restored";
    // 330 frames of leaving walk toward the outside point 3 units away.
    EXPECT_NEAR(f.passenger->position().x, -6 + 330 * 0.008f, 1e-3);
    EXPECT_FALSE(f.ai->ExitfromCar);
}

TEST(Passenger, AWreckedRideEndsWithoutTheDance) {
    TaxiFixture f;
    f.ai->CarBusted(Ref<Object>(f.car_point), Ref<TaxiControls>(f.control));
    // Longer than the 4.6 s at which a normal drop starts the dance, so its absence is not just a
    // matter of stopping early.
    f.seconds(5);
    EXPECT_TRUE(f.ai->isbusted);
    EXPECT_TRUE(f.nav->enabled());
    EXPECT_EQ(f.h.count({"\"flag\":\"Dance\""}), 0);
}

TEST(Passenger, AFirstHitLowersDeadAfterATenthAndASecondHitKeepsItUp) {
    TaxiFixture f;
    // Calls the collision handler directly with only the other object filled in, so the hit lands
    // on a known frame without moving anything into contact.
    auto hit_by = [&](Object& o) {
        Collision c;
        c.other = Ref<Object>(&o);
        f.ai->on_collision_enter(c);
    };
    hit_by(*f.cone);
    // The piece leaves the value out, so it would match Dead being raised or lowered.
    EXPECT_EQ(f.h.count({"\"flag\":\"Dead\""}), 0) << "only the player's vehicle knocks down";

    hit_by(*f.car);
    long first = f.frame();
    EXPECT_TRUE(f.passenger->get<RigidBody>()->is_kinematic());
    // Lets the 0.1 s reset happen before the second hit, so the two are not mixed up.
    f.seconds(0.5);
    EXPECT_EQ(f.frame_of({anim("Dead", false)}) - first, 10);
    EXPECT_TRUE(f.ai->isdead);

    hit_by(*f.car);
    f.seconds(5);
    // Each hit by the car raises the flag, but only the first has a matching reset, which is why
    // the counts are 2 and 1.
    EXPECT_EQ(f.h.count({anim("Dead", true)}), 2);
    EXPECT_EQ(f.h.count({anim("Dead", false)}), 1) << "nothing lowers it after the second hit";
}

TEST(Passenger, TheCallSoundPlaysOnce) {
    TaxiFixture f;
    f.e.call(*f.ai, "playheyTaxi", {});
    f.e.call(*f.ai, "playheyTaxi", {});
    EXPECT_EQ(f.h.count({"play_once", "hey_taxi"}), 1);
}

struct MissingCase {
    const char* why;
    TaxiOptions opt;
    // Plain words rather than JSON fields, so they are searched for as text within the fault's
    // journal line.
    const char* reported;
};

TEST(Passenger, AMissingScenePieceIsReportedOnceAndTheRideStillBoards) {
    const MissingCase cases[] = {
        {"door without a controller", {.door_animator = false}, "Animator on the door"},
        {"no standing spot for truck index 5", {.truck = 5}, "Standing_point entry 5"},
        {"no GameManager to tell the truck", {.game_manager = false}, "GameManager"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.why);
        TaxiFixture f(c.opt);
        f.pick_up_and_arrive();
        // Exactly the 860 frames boarding takes, so a missing piece may not delay the ride either.
        f.seconds(8.6);
        EXPECT_TRUE(f.riding());
        EXPECT_FALSE(f.car_body->is_kinematic());
        // The total allows no other fault during the ride, while the journal count ties the single
        // one to the piece left out.
        EXPECT_EQ(f.e.fault_count(), 1u);
        EXPECT_EQ(f.h.count({"\"ev\":\"fault\"", c.reported}), 1);
    }
}

}  // namespace
}  // namespace hl::test
