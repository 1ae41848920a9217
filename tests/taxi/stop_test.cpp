/*
 * Pins down when a stop is made and what it sets off. Each test reports the car inside a volume by
 * calling the stop control through stay_in, then looks at the journal, the volume's active state
 * and whether the car body is kinematic. The stop takes effect within that call, so many checks
 * need no frame in between; frames are run only where a later step or a timed release matters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "taxi_fixture.h"

namespace hl::test {
namespace {

// One row of the table: the tag and heading given to the pick-up volume, and whether the car
// should stop there.
struct StopCase {
    const char* why;
    const char* tag;
    float yaw;
    bool stops;
};

TEST(TaxiStop, TheCarStopsOnlyInAStopVolumeItPointsAlongWithinFourDegrees) {
    const StopCase cases[] = {
        {"square in the pick-up volume", "Pick", 0, true},
        {"3 degrees off", "Pick", 3, true},
        {"3.9 degrees off the other way", "Pick", -3.9f, true},
        {"4.1 degrees off", "Pick", 4.1f, false},
        {"5 degrees off", "Pick", 5, false},
        {"facing the wrong way", "Pick", 180, false},
        {"square in the drop volume", "Drop", 0, true},
        {"a volume of another kind", "Check_point", 0, false},
        {"tags are compared with their case", "pick", 0, false},
    };
    // A fresh fixture is needed for each row, because a stop switches the volume off and holds the
    // car.
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.why);
        TaxiFixture f;
        f.pick->set_tag(c.tag);
        // The volume is turned and the car stays at 0, so the yaw is the whole angle between them.
        TaxiFixture::turn(*f.pick, c.yaw);
        f.stay_in(*f.pick);
        EXPECT_EQ(f.h.count({"Car Parked"}), c.stops ? 1 : 0);
        EXPECT_EQ(f.car_body->is_kinematic(), c.stops) << "the car is held by a stop";
        EXPECT_EQ(f.pick->active_self(), !c.stops) << "a stop switches its volume off";
        EXPECT_EQ(f.e.fault_count(), 0u);
    }
}

TEST(TaxiStop, AVolumeHeadingThatIsNotANumberMakesNoStop) {
    TaxiFixture f;
    float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a test that rejects angles above the limit would let this
    // heading through as aligned.
    f.pick->set_rotation(Quat{nan, nan, nan, nan});
    f.stay_in(*f.pick);
    EXPECT_EQ(f.h.count({"Car Parked"}), 0);
    EXPECT_TRUE(f.pick->active_self());
}

TEST(TaxiStop, TurningFromFiveToThreeDegreesInsideTheVolumeMakesTheStopOnTheNextStep) {
    TaxiFixture f;
    TaxiFixture::turn(*f.car, 5);
    // Five misaligned reports must leave nothing behind that blocks or triggers the later stop.
    for (int step = 0; step < 5; ++step) {
        f.stay_in(*f.pick);
        f.frames(1);
    }
    EXPECT_EQ(f.h.count({"Car Parked"}), 0);
    EXPECT_FALSE(f.ai->moveToCar);

    TaxiFixture::turn(*f.car, 3);
    f.stay_in(*f.pick);
    EXPECT_EQ(f.h.count({"Car Parked"}), 1);
    EXPECT_TRUE(f.ai->moveToCar);
    EXPECT_FALSE(f.pick->active_self()) << "the volume serves once";
}

TEST(TaxiStop, APickUpHandsTheCarsPointAndTheStopControlToThePassenger) {
    TaxiFixture f;
    f.stay_in(*f.pick);
    EXPECT_TRUE(f.ai->moveToCar);
    EXPECT_TRUE(f.ai->CarPoint == f.car_point);
    EXPECT_TRUE(f.ai->taxicontrol == f.control);
    EXPECT_TRUE(f.control->passanger == f.ai);
    // The closing quote in the path piece keeps out lines for children such as /Car/Controls.
    EXPECT_EQ(f.h.count({"\"ev\":\"body\"", "/Car\"", "kinematic", "\"value\":1"}), 1)
        << "the body on the root of the stop control's hierarchy is held";
    EXPECT_EQ(f.h.count({"\"ev\":\"active\"", "/PickZone", "false"}), 1);
}

TEST(TaxiStop, ADropStopStartsTheExitAndHoldsTheCarFor10point5Seconds) {
    TaxiFixture f;
    f.stay_in(*f.drop);
    EXPECT_EQ(f.h.count({anim("Exit", true)}), 1) << "the passenger's exit has started";
    EXPECT_FALSE(f.drop->active_self());
    EXPECT_TRUE(f.car_body->is_kinematic());
    // 10.5 s is 1050 frames: the car is still held after 1049 and let go on the next.
    f.frames(frames_in(10.5) - 1);
    EXPECT_TRUE(f.car_body->is_kinematic()) << "still held just before 10.5 s";
    f.frames(1);
    EXPECT_FALSE(f.car_body->is_kinematic()) << "free to drive at 10.5 s";
}

TEST(TaxiStop, WithNoPassengerAStopOnlyLogsAndTheVolumeStaysOn) {
    TaxiFixture f;
    // The fixture has already run its first frame, so this also shows that the passenger is looked
    // up at the stop and not remembered from the start.
    f.passenger->set_tag("Untagged");
    for (Object* v : {f.pick, f.drop}) {
        f.stay_in(*v);
        f.frames(1);
        f.stay_in(*v);
        EXPECT_TRUE(v->active_self()) << v->name();
    }
    EXPECT_EQ(f.h.count({"Car Parked"}), 4) << "logged on every step the car is aligned";
    EXPECT_FALSE(f.car_body->is_kinematic());
    EXPECT_FALSE(f.ai->moveToCar);
    // Runs past the 10.5 s hold, so a release left pending by mistake would have written a body
    // line by now.
    f.seconds(11);
    EXPECT_EQ(f.h.count({"\"ev\":\"body\""}), 0);
    EXPECT_EQ(f.e.fault_count(), 0u);
}

}  // namespace
}  // namespace hl::test
