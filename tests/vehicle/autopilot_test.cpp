/*
 * Drives a simulated truck along waypoint routes and measures how well the autopilot follows them.
 * Each step hands the truck's current state to the pilot, passes the returned input back to the
 * truck and then advances the world, so the pilot reacts to the result of its last input. The
 * cases cover a closed circuit, a held truck and an open route with an end.
 */
#include "platform/vehicle/autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "vehicle/road.h"

namespace hl {
namespace {

using test::Road;

/// A closed circuit: two 80 m straights along Z joined by half circles of
/// radius `r`, a waypoint every 5 m; from the origin heading +Z every turn
/// is to the right.
std::vector<Vec3> stadium(float r) {
    // Each piece leaves out its own end point, because the next piece starts there. The last gap,
    // back to the origin, is closed by the route's closed flag.
    std::vector<Vec3> pts;
    for (float z = 0; z < 80; z += 5) pts.push_back({0, 0, z});
    for (int i = 0; i < 16; ++i) {
        float a = kPi * static_cast<float>(i) / 16.0f;
        pts.push_back({r - r * std::cos(a), 0, 80 + r * std::sin(a)});
    }
    for (float z = 80; z > 0; z -= 5) pts.push_back({2 * r, 0, z});
    for (int i = 0; i < 16; ++i) {
        float a = kPi * static_cast<float>(i) / 16.0f;
        pts.push_back({r + r * std::cos(a), 0, -r * std::sin(a)});
    }
    return pts;
}

TEST(Autopilot, DrivesAClosedCircuitWithinOneAndAHalfMetresOfTheLine) {
    Road road;
    Autopilot pilot;
    pilot.set_route(stadium(25.0f), true);
    float worst = 0, fastest = 0, slowest_in_turn = 1e9f;
    float travelled = 0;
    Vec3 last = road.position();
    for (int i = 0; i < 9000; ++i) {  // 90 s: a little over two laps
        road.truck->set_input(pilot.drive(road.truck->state()));
        road.world.step();
        Vec3 p = road.position();
        travelled += distance(p, last);
        last = p;
        // The first 500 steps, 5 s, are skipped so that pulling away does not count.
        if (i > 500) worst = std::max(worst, pilot.distance_to_route(p));
        float v = road.truck->speed_kmh();
        fastest = std::max(fastest, v);
        // The far half circle runs from z = 80 to 105, so z > 90 picks points well inside it.
        if (i > 500 && p.z > 90) slowest_in_turn = std::min(slowest_in_turn, v);
    }
    EXPECT_LT(worst, 1.5f);
    // One lap is about 317 m, so this asks for over 634 m.
    EXPECT_GT(travelled, 2 * (160 + 2 * kPi * 25)) << "two laps or more";
    EXPECT_GT(fastest, 35.0f) << "near the 40 km/h cruise on the straights";
    EXPECT_LT(slowest_in_turn, 30.0f) << "slows for the turns";
}

TEST(Autopilot, WaitsWhileTheTruckIsHeld) {
    Road road;
    Autopilot pilot;
    pilot.set_route(stadium(25.0f), true);
    road.world.set_kinematic(road.body, true);
    VehicleInput in = pilot.drive(road.truck->state());
    EXPECT_EQ(in.gas, 0.0f);
    EXPECT_EQ(in.brake, 0.0f);
    EXPECT_EQ(in.steer, 0.0f);
    road.world.set_kinematic(road.body, false);
    EXPECT_GT(pilot.drive(road.truck->state()).gas, 0.0f) << "drives again once released";
}

TEST(Autopilot, StopsAtTheEndOfAnOpenRoute) {
    Road road;
    Autopilot pilot;
    pilot.set_route({{0, 0, 0}, {0, 0, 40}, {10, 0, 70}}, false);
    for (int i = 0; i < 4000; ++i) {
        road.truck->set_input(pilot.drive(road.truck->state()));
        road.world.step();
    }
    EXPECT_TRUE(pilot.finished());
    // The target takes the truck's own height, so only the distance along the ground counts.
    EXPECT_LT(distance(road.position(), {10, road.position().y, 70}), 6.0f);
    EXPECT_NEAR(road.truck->speed_kmh(), 0.0f, 0.5f);
}

}  // namespace
}  // namespace hl
