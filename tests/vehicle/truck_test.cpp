/*
 * Tests the truck model directly on a straight physics road, without the engine, keys or camera. A
 * test usually lets the truck settle or brings it up to a speed, holds a fixed set of pedals for
 * some seconds, and then checks distance, speed, gear or lean. Conditions that must hold
 * throughout are gathered by a callback run after every step, since a check at the end would miss
 * a brief violation. The last test covers the torque curve alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/vehicle/drivetrain.h"
#include "vehicle/road.h"

namespace hl {
namespace {

using test::Road;

// The fields are gas, brake, steering and handbrake, in that order; the literal inputs further
// down follow it too.
constexpr VehicleInput kGas{1.0f, 0.0f, 0.0f, false};
constexpr VehicleInput kBrake{0.0f, 1.0f, 0.0f, false};

TEST(Truck, ThrottleMovesItForwardAndTheDistanceKeepsGrowing) {
    Road road;
    road.settle();
    float last = road.along();
    for (int second = 0; second < 8; ++second) {
        road.drive(kGas, 1.0f);
        // Progress is compared second by second, so a truck that stalls halfway fails even if its
        // total distance is good.
        EXPECT_GT(road.along(), last + 0.2f) << "second " << second;
        last = road.along();
    }
    EXPECT_GT(road.truck->speed_kmh(), 30.0f);
    EXPECT_NEAR(road.position().x, 0.0f, 0.05f) << "straight ahead with the wheel straight";
}

struct Build {
    float mass;
    int wheels;
};

// The tests below run once for each mass and wheel count in the list, with the same limits for
// light and heavy trucks.
class EveryBuild : public ::testing::TestWithParam<Build> {};

TEST_P(EveryBuild, ReachesFiftyInEightToTwelveSecondsAndStopsWithinTwentyFiveMetres) {
    Road road(TruckTuning::standard(GetParam().mass, GetParam().wheels));
    road.settle();
    float t = road.accelerate_to(50.0f);
    EXPECT_GE(t, 8.0f);
    // A truck that never gets to 50 makes accelerate_to return its limit of 40 s, so this bound
    // catches that case as well.
    EXPECT_LE(t, 12.0f);
    float from = road.along();
    // Six seconds of brake outlast the stop. With reverse allowed the pedal would then drive the
    // truck backwards, shortening the measured distance and spoiling the standstill check.
    road.truck->set_allow_reverse(false);
    road.drive(kBrake, 6.0f);
    EXPECT_LT(road.along() - from, 25.0f);
    EXPECT_NEAR(road.truck->speed_kmh(), 0.0f, 0.5f);
}

TEST_P(EveryBuild, FullLockAtRoadSpeedDoesNotRollItOver) {
    Road road(TruckTuning::standard(GetParam().mass, GetParam().wheels));
    road.accelerate_to(60.0f);
    // The y part of the body's up vector is the cosine of its lean, 1 when upright, so the
    // smallest value seen marks the worst lean; 10 degrees gives about 0.985.
    float lowest_up = 1.0f;
    road.drive({0.6f, 0.0f, 1.0f, false}, 6.0f,
               [&] { lowest_up = std::min(lowest_up, road.up().y); });
    EXPECT_GT(lowest_up, std::cos(10.0f * kDeg2Rad)) << "it leans less than 10 degrees";
    for (int i = 0; i < road.truck->wheel_count(); ++i)
        EXPECT_TRUE(road.truck->wheel_grounded(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(Trucks, EveryBuild,
                         ::testing::Values(Build{8000, 6}, Build{8000, 4}, Build{14000, 6},
                                           Build{20000, 6}),
                         [](const auto& info) {
                             // Gives names such as 8t_6wheels. The wheel count is needed to tell
                             // the two 8 t builds apart, as test names have to be unique.
                             return std::to_string(static_cast<int>(info.param.mass / 1000)) +
                                    "t_" + std::to_string(info.param.wheels) + "wheels";
                         });

TEST(Truck, SteeringRightTurnsRightAndTheLockNarrowsWithSpeed) {
    Road road;
    road.accelerate_to(20.0f);
    road.drive({0.3f, 0.0f, 1.0f, false}, 2.0f);
    EXPECT_GT(road.forward().x, 0.3f) << "heading swung toward +X, the truck's right";
    float slow_lock = std::fabs(road.truck->steer_angle_deg());
    // The wheel is straightened before speeding up, so the truck gains speed in a line and not in
    // a long turn.
    road.drive({0.0f, 0.0f, 0.0f, false}, 3.0f);
    road.accelerate_to(75.0f);
    road.drive({1.0f, 0.0f, 1.0f, false}, 1.0f);
    EXPECT_LT(std::fabs(road.truck->steer_angle_deg()), slow_lock * 0.5f);
}

TEST(Truck, AtRestItDoesNotJitter) {
    Road road;
    road.settle();
    Vec3 from = road.position();
    Quat turn = road.world.rotation(road.body);
    road.drive({}, 5.0f);
    // Two millimetres and a twentieth of a degree over five seconds: the suspension has to come to
    // a true rest, not hover around one.
    EXPECT_LT(distance(road.position(), from), 0.002f);
    EXPECT_LT(angle_deg(road.world.rotation(road.body), turn), 0.05f);
}

TEST(Truck, HoldsOnATenPercentSlope) {
    struct Case {
        const char* why;
        VehicleInput in;
    };
    const Case cases[] = {
        {"foot brake", kBrake},
        {"handbrake", {0.0f, 0.0f, 0.0f, true}},
        {"no pedal: the standstill brake", {}},
    };
    for (const Case& c : cases) {
        Road road(TruckTuning::standard(), 0.10f);
        // Without this the foot brake case would select reverse at rest and back down the slope.
        road.truck->set_allow_reverse(false);
        road.drive(c.in, 2.0f);
        // Measured after two seconds, so the settling of the suspension on the slope is not
        // counted as slipping.
        float from = road.along();
        road.drive(c.in, 10.0f);
        EXPECT_NEAR(road.along(), from, 0.02f) << c.why;
    }
}

TEST(Truck, LandsOnItsWheelsFromATwoMetreDrop) {
    Road road(TruckTuning::standard(), 0.0f, 2.0f);
    const TruckTuning& t = road.truck->tuning();
    // Starts above any height the drop can reach, so the first step replaces it.
    float lowest_floor = 10;  // chassis box bottom above the road
    road.drive({}, 4.0f, [&] {
        // The chassis box hangs from the body's origin by its centre offset, and half its height
        // below that is its floor. The sum holds for a body that stays level.
        float bottom = road.position().y + t.chassis_center.y - t.chassis_half_extents.y;
        lowest_floor = std::min(lowest_floor, bottom);
    });
    EXPECT_GT(lowest_floor, 0.3f) << "the suspension caught it; the body never hit the road";
    EXPECT_NEAR(road.position().y, 0.733f, 0.01f) << "back at its ride height";
    for (int i = 0; i < road.truck->wheel_count(); ++i)
        EXPECT_TRUE(road.truck->wheel_grounded(i)) << i;
}

TEST(Truck, AHeldTruckStopsDeadStaysUnderThrottleAndStartsFromRest) {
    Road road;
    road.accelerate_to(50.0f);
    // The hold begins at 50 km/h on purpose: it shows that the speed is discarded and does not
    // come back when the hold ends.
    road.world.set_kinematic(road.body, true);
    Vec3 held = road.position();
    road.drive(kGas, 3.0f);
    EXPECT_EQ(road.position(), held);
    EXPECT_EQ(road.truck->speed_kmh(), 0.0f);
    EXPECT_TRUE(road.truck->state().held);

    road.world.set_kinematic(road.body, false);
    EXPECT_EQ(road.truck->speed_kmh(), 0.0f);
    road.drive({}, 1.0f);
    EXPECT_LT(distance(road.position(), held), 0.05f) << "no speed was kept from before the hold";
    road.drive(kGas, 3.0f);
    // On a flat road the distance along it is simply z, so the held position can be compared
    // directly.
    EXPECT_GT(road.along(), held.z + 2.0f) << "and it drives on";
}

TEST(Truck, DragFiveSlowsItHard) {
    Road road;
    road.accelerate_to(50.0f);
    road.world.set_drag(road.body, 5.0f);
    road.world.set_angular_drag(road.body, 5.0f);
    road.drive({}, 1.5f);
    EXPECT_LT(std::fabs(road.truck->speed_kmh()), 2.0f);
    road.drive(kGas, 3.0f);
    EXPECT_LT(road.truck->speed_kmh(), 5.0f) << "even full gas only creeps";
}

TEST(Truck, BrakeAtAStandstillReversesOnlyWhenAllowed) {
    for (bool allow : {false, true}) {
        Road road;
        road.truck->set_allow_reverse(allow);
        road.settle();
        road.drive(kBrake, 4.0f);
        if (allow) {
            EXPECT_EQ(road.truck->gear(), -1);
            EXPECT_LT(road.truck->speed_kmh(), -3.0f) << "the brake pedal drives it backwards";
            float backwards = road.truck->speed_kmh();
            // A short press catches the truck while it still rolls backwards: its speed has risen
            // towards zero, but the gear is still reverse. The longer press that follows takes it
            // through the standstill into a forward gear.
            road.drive(kGas, 0.3f);
            EXPECT_GT(road.truck->speed_kmh(), backwards + 3.0f) << "gas brakes while reversing";
            EXPECT_EQ(road.truck->gear(), -1);
            road.drive(kGas, 3.0f);
            EXPECT_GE(road.truck->gear(), 1) << "and at a standstill goes back to first";
            EXPECT_GT(road.truck->speed_kmh(), 3.0f);
        } else {
            EXPECT_EQ(road.truck->gear(), 1);
            EXPECT_NEAR(road.truck->speed_kmh(), 0.0f, 0.1f);
        }
    }
}

TEST(Truck, GearsClimbWithSpeedAndTheEngineStaysInItsRange) {
    Road road;
    int top = 1;
    // Both start beyond any real engine speed, so the first step sets them.
    float low = 1e9f, high = 0;
    road.drive(kGas, 20.0f, [&] {
        top = std::max(top, road.truck->gear());
        low = std::min(low, road.truck->rpm());
        high = std::max(high, road.truck->rpm());
    });
    const TruckTuning& t = road.truck->tuning();
    EXPECT_GE(top, 5);
    EXPECT_GE(low, t.idle_rpm);
    EXPECT_LE(high, t.max_rpm);
    // Shows that the engine really revved up to its shifting range; the two limits above would
    // also hold for one that stayed near idle.
    EXPECT_GT(high, t.shift_up_rpm * 0.95f);
}

TEST(Truck, CoastsToAStopOnItsOwn) {
    Road road;
    road.accelerate_to(40.0f);
    road.drive({}, 60.0f);
    EXPECT_NEAR(road.truck->speed_kmh(), 0.0f, 0.1f) << "rolling resistance, which Bullet lacks";
}

/// Metres rolled from `kmh` on a flat road with no pedal pressed until the
/// truck stands, or -1 when it still rolls after two minutes.
float coasting_distance(float kmh, bool rolling_brake) {
    Road road;
    road.settle();
    road.accelerate_to(kmh);
    DrivingAids aids;
    // The aids are set only once the speed is reached, so both runs start coasting from the same
    // point.
    aids.rolling_brake = rolling_brake;
    road.truck->set_aids(aids);
    float from = road.along();
    // Speed is looked at every tenth of a second, and anything under 0.1 km/h counts as standing.
    for (float t = 0; t < 120.0f; t += 0.1f) {
        road.drive({}, 0.1f);
        if (std::fabs(road.truck->speed_kmh()) < 0.1f) return road.along() - from;
    }
    // A distance of -1 fails the lower bounds in the test below, so a truck that does not stop
    // cannot pass.
    return -1;
}

TEST(Truck, RollingBrakeStopsItFromThirtyAsEngineBrakingWould) {
    float without = coasting_distance(30.0f, false);
    float with = coasting_distance(30.0f, true);
    std::printf(
        "coasting from 30 km/h, no pedal: %.1f m without the rolling brake, %.1f m with it\n",
        without, with);
    EXPECT_GT(without, 55.0f) << "engine braking and rolling resistance alone let it run on";
    // About 0.9 m/s^2 in all: a heavy truck with its exhaust brake on.
    EXPECT_GT(with, 30.0f) << "not a brake pedal";
    // From 30 km/h, or 8.33 m/s, slowing at 0.9 m/s^2 takes 8.33 squared / 1.8, about 39 m, which
    // lies between the two bounds.
    EXPECT_LT(with, 48.0f);
}

TEST(Truck, SteeringBySpeedScalesTheLockAtSpeed) {
    TruckTuning t = TruckTuning::standard();
    EXPECT_FLOAT_EQ(t.steer_limit_deg(80.0f, 1.0f), t.steer_high_deg) << "the truck's own fade";
    EXPECT_FLOAT_EQ(t.steer_limit_deg(80.0f, 0.0f), t.steer_low_deg) << "full lock at any speed";
    EXPECT_FLOAT_EQ(t.steer_limit_deg(0.0f, 2.0f), t.steer_low_deg) << "at rest the lock is whole";
    // The second argument sets how strongly speed narrows the lock: 0 turns the fade off, 1 is the
    // tuning's own, and 2 would go so far at 80 km/h that the floor takes over.
    EXPECT_FLOAT_EQ(t.steer_limit_deg(80.0f, 2.0f), 2.0f) << "never below two degrees";
}

TEST(Truck, ReversedSteeringTurnsTheWheelsTheOtherWayOnlyInReverse) {
    Road road;
    road.settle();
    DrivingAids aids;
    aids.reversed_steering = true;
    road.truck->set_aids(aids);
    road.drive({0.0f, 0.0f, 1.0f, false}, 1.0f);
    EXPECT_GT(road.truck->steer_angle_deg(), 10.0f) << "forward gear: as the wheel says";
    road.drive({0.0f, 1.0f, 0.0f, false}, 0.5f);
    // Stops the test if reverse was not selected, because the sign of the steering angle below has
    // meaning only in that gear.
    ASSERT_EQ(road.truck->gear(), -1);
    road.drive({0.0f, 1.0f, 1.0f, false}, 1.5f);
    EXPECT_LT(road.truck->steer_angle_deg(), -10.0f) << "reverse: the other way";
}

TEST(Truck, TallTriggerVolumesNeitherLiftTheWheelsNorGoUnnoticed) {
    Road road;
    std::vector<phys::BodyId> volumes;
    for (int i = 0; i < 10; ++i) {
        phys::BodyDesc v;
        v.shape = phys::Shape::box({4, 4, 2});
        // The boxes sit at z 20, 30 and so on to 110. Each reaches from y -2 to 6, through the
        // road surface, so the wheels pass right inside it and a ray that took a trigger for
        // ground would show.
        v.position = {0, 2, 20.0f + 10.0f * static_cast<float>(i)};
        v.trigger = true;
        volumes.push_back(road.world.add(v));
    }
    int entered = 0, off_ground = 0;
    road.truck->set_input(kGas);
    for (int i = 0; i < 1500; ++i) {
        // Steps the world itself instead of using drive, because the trigger events are in what
        // step returns.
        for (const phys::Event& e : road.world.step())
            entered += e.kind == phys::EventKind::TriggerEnter && e.b == road.body;
        // The first steps are left out, as the truck is still dropping onto its suspension.
        if (i > 200)
            for (int w = 0; w < road.truck->wheel_count(); ++w)
                off_ground += !road.truck->wheel_grounded(w);
    }
    // The last volume ends at z 112, so 130 means that the truck has driven through all ten.
    EXPECT_GT(road.along(), 130.0f);
    EXPECT_EQ(entered, 10);
    EXPECT_EQ(off_ground, 0);
}

TEST(Drivetrain, TorqueCurveInterpolatesAndClampsAtItsEnds) {
    TruckTuning t;
    t.torque_curve = {{1000, 400}, {2000, 600}};
    Drivetrain d(t);
    EXPECT_FLOAT_EQ(d.torque_at(500), 400);
    // Halfway between the two points, so 400 + 0.5 * 200 = 500. Outside the curve the nearest
    // end's torque is kept, not extended along the slope.
    EXPECT_FLOAT_EQ(d.torque_at(1500), 500);
    EXPECT_FLOAT_EQ(d.torque_at(3000), 600);
}

}  // namespace
}  // namespace hl
