/*
 * Steers and paces a truck along waypoints on the horizontal plane. Each drive call finds the
 * truck's place on the route, checks for arrival, derives a target speed from the bends and the
 * route's end ahead, and steers at a point further along the line. The place is carried from call
 * to call so that the search stays local, and set_route clears it together with the finished
 * state.
 */
#include "platform/vehicle/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hl {

namespace {

Vec3 flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

}  // namespace

void Autopilot::set_route(const std::vector<Vec3>& waypoints, bool loop) {
    points_.clear();
    // Points within a millimetre of the last kept one are dropped, since a segment without length
    // has no direction for measuring bends.
    for (Vec3 p : waypoints)
        if (points_.empty() || distance(flat(p), points_.back()) > 1e-3f)
            points_.push_back(flat(p));
    loop_ = loop;
    located_ = false;
    finished_ = false;
    place_ = {};
}

int Autopilot::segment_count() const {
    int n = static_cast<int>(points_.size());
    if (n < 2) return 0;
    // Four points make three segments on an open route and four on a loop, the last leading back
    // to the first.
    return loop_ ? n : n - 1;
}

Vec3 Autopilot::at(int i) const {
    int n = static_cast<int>(points_.size());
    // The second modulo handles negative indices: with four points, -1 becomes 3. The route must
    // not be empty.
    return points_[static_cast<std::size_t>(((i % n) + n) % n)];
}

Autopilot::Place Autopilot::nearest(Vec3 p, int from, int span) const {
    p = flat(p);
    Place best;
    float best_d = std::numeric_limits<float>::max();
    int count = segment_count();
    for (int k = 0; k <= span; ++k) {
        // Looks at span + 1 segments. A loop wraps around, while an open route clamps, so its end
        // segment may be measured more than once without harm to the result.
        int seg = loop_ ? ((from + k) % count + count) % count : std::clamp(from + k, 0, count - 1);
        Vec3 a = at(seg), ab = at(seg + 1) - a;
        // Projects p onto the segment and clamps to its ends; the floor avoids dividing by zero.
        float t = std::clamp(dot(p - a, ab) / std::max(dot(ab, ab), 1e-9f), 0.0f, 1.0f);
        float d = distance(p, a + ab * t);
        if (d < best_d) {
            best_d = d;
            best = {seg, t};
        }
    }
    return best;
}

Vec3 Autopilot::ahead(Place from, float dist) const {
    int count = segment_count();
    int seg = from.segment;
    float t = from.t;
    for (int guard = 0; guard <= 2 * count; ++guard) {
        Vec3 a = at(seg), b = at(seg + 1);
        float len = distance(a, b);
        float left = len * (1.0f - t);
        // From the middle of a 10 m segment, 8 m ahead uses up the 5 m left and carries 3 m into
        // the next one.
        if (dist <= left) return a + (b - a) * ((len * t + dist) / std::max(len, 1e-6f));
        dist -= left;
        t = 0;
        // Past the end of an open route the target stays on the last point.
        if (++seg == count && !loop_) return b;
        seg %= count;
    }
    return at(seg);
}

float Autopilot::speed_limit(Place from, float speed) const {
    float limit = s_.cruise_kmh / 3.6f;
    // Far enough to brake in: at 10 m/s with the default settings this is 20 + 20 + 10 = 50 m.
    float horizon = s_.lookahead_max + speed * speed / (2.0f * s_.slow_down) + 10.0f;
    int count = segment_count();
    int seg = from.segment;
    float s = distance(at(seg), at(seg + 1)) * (1.0f - from.t);  // to the end of this segment
    for (int guard = 0; guard < count && s < horizon; ++guard) {
        int corner = seg + 1;
        if (!loop_ && corner >= count) {
            // The end of an open route: come to rest on its last point.
            limit = std::min(limit, std::sqrt(2.0f * s_.slow_down * std::max(0.0f, s - 1.0f)));
            // Speed from which planned braking stops 1 m short of the end: with 9 m left and 2.5
            // m/s^2, about 6.3 m/s.
            break;
        }
        Vec3 in = at(corner) - at(corner - 1), out = at(corner + 1) - at(corner);
        float bend = angle_deg(in, out) * kDeg2Rad;
        // Spreads the bend over the mean length of its two segments. A right angle between 10 m
        // segments gives about 0.157 per metre, so 1.8 m/s^2 sideways allows about 3.4 m/s.
        float curvature = bend / std::max(0.5f * (length(in) + length(out)), 1e-3f);
        if (curvature > 1e-4f) {
            float corner_speed = std::sqrt(s_.lateral_accel / curvature);
            // The speed allowed here is higher than at the corner by what braking over s can shed,
            // from v^2 = u^2 + 2as.
            limit =
                std::min(limit, std::sqrt(corner_speed * corner_speed + 2.0f * s_.slow_down * s));
        }
        s += length(out);
        seg = loop_ ? corner % count : corner;
    }
    return limit;
}

float Autopilot::steer(const TruckState& truck, Vec3 target) const {
    Vec3 d = flat(target) - flat(truck.rear_axle);
    Vec3 fwd = normalize(flat(truck.forward));
    Vec3 right{fwd.z, 0.0f, -fwd.x};
    float x = dot(d, right);
    float dist2 = dot(d, d);
    if (dist2 < 1e-4f || truck.steer_limit <= 0) return 0;
    if (dot(d, fwd) < 0) return x < 0 ? -1.0f : 1.0f;  // behind: turn round at full lock
    // Pure pursuit: the arc through the rear axle that meets the target point.
    float curvature = 2.0f * x / dist2;
    // The front wheel angle for that arc, in radians, so steer_limit must be in radians too.
    float angle = std::atan(curvature * truck.wheelbase);
    return std::clamp(angle / truck.steer_limit, -1.0f, 1.0f);
}

VehicleInput Autopilot::pedals(float speed) const {
    VehicleInput in;
    float error = target_ - speed;
    // An error between -0.8 and -0.3 m/s uses neither pedal, which keeps gas and brake from
    // alternating. At the exact target speed the gas is still 0.15.
    if (error > -0.3f)
        in.gas = std::clamp(0.15f + 0.3f * error, 0.0f, 1.0f);
    else if (error < -0.8f)
        in.brake = std::clamp(-0.25f * error, 0.0f, 1.0f);
    return in;
}

VehicleInput Autopilot::drive(const TruckState& truck) {
    // Cleared first, so target_speed reads zero on the early returns below.
    target_ = 0;
    if (truck.held || segment_count() == 0) return {};
    if (!located_) {
        place_ = nearest(truck.rear_axle, 0, segment_count() - 1);
        located_ = true;
    } else {
        // Searches from one segment back to four ahead, so the truck does not jump to a distant
        // part of the route that passes close by. The start may be -1, which nearest wraps or
        // clamps.
        place_ = nearest(truck.rear_axle, place_.segment - 1, 5);
    }
    // Arrival counts only on the last segment, so a route that ends near its start is not finished
    // at the outset. Once set, the flag holds until the next set_route.
    if (!loop_ && place_.segment == segment_count() - 1 &&
        distance(flat(truck.position), points_.back()) < s_.arrive_radius)
        finished_ = true;
    if (finished_) {
        VehicleInput stop;
        // The brake is let go below 0.3 m/s.
        if (std::fabs(truck.speed) > 0.3f) stop.brake = 1.0f;
        return stop;
    }
    float speed = truck.speed;
    float look = std::clamp(s_.lookahead_min + s_.lookahead_time * std::fabs(speed),
                            s_.lookahead_min, s_.lookahead_max);
    target_ = speed_limit(place_, speed);
    VehicleInput in = pedals(speed);
    in.steer = steer(truck, ahead(place_, look));
    return in;
}

float Autopilot::distance_to_route(Vec3 p) const {
    if (segment_count() == 0) return points_.empty() ? 0.0f : distance(flat(p), points_.front());
    Place near = nearest(p, 0, segment_count() - 1);
    Vec3 a = at(near.segment), b = at(near.segment + 1);
    return distance(flat(p), a + (b - a) * near.t);
}

}  // namespace hl
