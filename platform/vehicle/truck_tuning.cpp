/*
 * Builds a four- or six-wheel set-up scaled to a mass, and works out axle distances and the wheel
 * lock from the tuning's current values.
 */
#include "platform/vehicle/truck_tuning.h"

#include <algorithm>

namespace hl {

TruckTuning TruckTuning::standard(float mass, int wheel_count) {
    TruckTuning t;
    // Taken before the default mass is overwritten: 16000 kg against 8000 doubles the torque and
    // the force limits.
    float scale = mass / t.mass;
    t.mass = mass;
    for (auto& point : t.torque_curve) point.second *= scale;
    t.brake_force *= scale;
    t.handbrake_force *= scale;
    t.standstill_brake *= scale;
    t.max_suspension_force *= scale;
    const float x = 1.05f, y = 0.15f;
    auto axle = [&](float z, bool front) {
        for (float side : {-x, x}) t.wheels.push_back({{side, y, z}, front, !front, !front});
    };
    if (wheel_count >= 6) {
        axle(2.9f, true);
        axle(-1.3f, false);
        axle(-2.7f, false);
    } else {
        axle(2.7f, true);
        axle(-2.3f, false);
    }
    return t;
}

namespace {

/// Mean Z of the steered (or the other) wheels; `fallback` when there are none.
float mean_z(const std::vector<WheelSpec>& wheels, bool steered, float fallback) {
    float sum = 0;
    int n = 0;
    for (const WheelSpec& w : wheels) {
        if (w.steered != steered) continue;
        sum += w.position.z;
        ++n;
    }
    return n ? sum / static_cast<float>(n) : fallback;
}

}  // namespace

float TruckTuning::rear_axle_z() const {
    return mean_z(wheels, false, 0.0f);
}

float TruckTuning::wheelbase() const {
    // Six standard wheels give 2.9 - (-2.0) = 4.9 m; the floor keeps the result positive for any
    // layout.
    return std::max(0.5f, mean_z(wheels, true, 0.5f) - rear_axle_z());
}

float TruckTuning::steer_limit_deg(float speed_kmh, float by_speed) const {
    // Negative (reverse) speeds clamp to 0, so they keep full lock.
    float f = steer_fade_kmh > 0 ? std::clamp(speed_kmh / steer_fade_kmh, 0.0f, 1.0f) : 1.0f;
    float lock =
        steer_low_deg + (steer_high_deg - steer_low_deg) * f * std::clamp(by_speed, 0.0f, 2.0f);
    // At 80 km/h with by_speed 2, 35 - 27 * 2 = -19 is raised to 2; the inner min keeps the bounds
    // ordered when steer_low_deg is under 2.
    return std::clamp(lock, std::min(2.0f, steer_low_deg), steer_low_deg);
}

}  // namespace hl
