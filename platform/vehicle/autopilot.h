// An autopilot that drives a truck along a line of waypoints: pure-pursuit
// steering toward a point a speed-dependent distance ahead on the line, and a
// speed that drops before turns so the truck can take them.
#pragma once

#include <vector>

#include "platform/vehicle/truck.h"

namespace hl {

class Autopilot {
  public:
    struct Settings {
        float cruise_kmh = 40.0f;
        float lateral_accel = 1.8f;   // m/s^2 allowed in turns
        float slow_down = 2.5f;       // m/s^2 of braking planned before a turn
        float lookahead_min = 6.0f;   // m
        float lookahead_time = 0.5f;  // s of travel added to the look-ahead
        float lookahead_max = 20.0f;  // m
        float arrive_radius = 3.0f;   // m from the last point of an open route
    };

    Autopilot() = default;
    explicit Autopilot(Settings s) : s_(s) {}

    /// Follows `waypoints` (world positions; heights are ignored), back to the
    /// first after the last when `loop` is set. Starts from the segment nearest
    /// the truck at the next call of drive.
    void set_route(const std::vector<Vec3>& waypoints, bool loop);
    const std::vector<Vec3>& route() const { return points_; }

    /// Pedals and wheel for this step. A held truck gets no input, and a
    /// truck at the end of an open route brakes to a stop and then rests.
    VehicleInput drive(const TruckState& truck);

    bool finished() const { return finished_; }
    /// The speed the autopilot aimed at in its last call, m/s.
    float target_speed() const { return target_; }
    /// Horizontal distance from `p` to the nearest point of the route.
    float distance_to_route(Vec3 p) const;

  private:
    struct Place {
        int segment = 0;
        float t = 0;  // 0 to 1 along the segment
    };
    int segment_count() const;
    Vec3 at(int i) const;  // waypoint i, wrapping on a loop
    Place nearest(Vec3 p, int from, int span) const;
    Vec3 ahead(Place from, float distance) const;
    float speed_limit(Place from, float speed) const;
    float steer(const TruckState& truck, Vec3 target) const;
    VehicleInput pedals(float speed) const;

    Settings s_;
    std::vector<Vec3> points_;
    bool loop_ = false;
    bool located_ = false;
    bool finished_ = false;
    Place place_;
    float target_ = 0;
};

}  // namespace hl
