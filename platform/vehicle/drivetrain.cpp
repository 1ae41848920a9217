/*
 * Turns pedals and road speed into drive force, brake and engine drag, one step at a time.
 * Direction is settled first, because it decides which pedal is the throttle; then the gearbox may
 * shift, and force is worked out from the gear now engaged. The gear and the shift countdown carry
 * over between steps, while engine speed is derived afresh from road speed.
 */
#include "platform/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>

namespace hl {

namespace {

constexpr float kStandstill = 0.5f;  // m/s: slow enough to change direction
constexpr float kRpmPerRadS = 60.0f / (2.0f * kPi);

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// Interpolates linearly between neighbouring points and stays flat beyond both ends: with 400 at
// 1000 rpm and 600 at 2000 rpm, 1500 rpm gives 500. The points must be in rising rpm order, as the
// scan stops at the first one not below rpm.
float Drivetrain::torque_at(float rpm) const {
    const auto& c = t_.torque_curve;
    if (c.empty()) return 0;
    if (rpm <= c.front().first) return c.front().second;
    for (std::size_t i = 1; i < c.size(); ++i) {
        if (rpm > c[i].first) continue;
        float f = (rpm - c[i - 1].first) / (c[i].first - c[i - 1].first);
        return c[i - 1].second + f * (c[i].second - c[i - 1].second);
    }
    return c.back().second;
}

float Drivetrain::ratio() const {
    if (gear_ < 0) return t_.reverse_ratio * t_.final_drive;
    std::size_t i = static_cast<std::size_t>(gear_ - 1);
    float g = i < t_.gear_ratios.size() ? t_.gear_ratios[i] : 1.0f;
    return g * t_.final_drive;
}

void Drivetrain::choose_direction(float gas, float brake, float speed, bool allow_reverse) {
    if (std::fabs(speed) > kStandstill) return;
    // The gap between the two thresholds keeps the gear when both pedals are pressed.
    // allow_reverse guards only the way into reverse, not the way out.
    if (gear_ > 0 && allow_reverse && brake > 0.1f && gas < 0.05f) {
        gear_ = -1;
        shift_left_ = 0;
    } else if (gear_ < 0 && gas > 0.1f && brake < 0.05f) {
        gear_ = 1;
        shift_left_ = 0;
    }
}

void Drivetrain::shift(float throttle, float wheel_rpm, float dt) {
    if (shift_left_ > 0) {
        shift_left_ -= dt;
        return;
    }
    if (gear_ < 0) return;
    float engine = wheel_rpm * ratio();
    int top = static_cast<int>(t_.gear_ratios.size());
    if (engine > t_.shift_up_rpm && gear_ < top) {
        ++gear_;
        shift_left_ = t_.shift_time;
    } else if (engine < t_.shift_down_rpm && gear_ > 1) {
        --gear_;
        // Off the gas the gearbox steps down at once, so a stop ends in first.
        shift_left_ = throttle > 0 ? 0.5f * t_.shift_time : 0.0f;
    }
}

Drivetrain::Output Drivetrain::update(float gas, float brake, float speed, bool allow_reverse,
                                      float dt) {
    gas = clamp01(gas);
    brake = clamp01(brake);
    choose_direction(gas, brake, speed, allow_reverse);
    bool reverse = gear_ < 0;
    float throttle = reverse ? brake : gas;
    Output out;
    out.brake = reverse ? gas : brake;

    float wheel_rpm = std::fabs(speed) / t_.wheel_radius * kRpmPerRadS;
    shift(throttle, wheel_rpm, dt);
    // Computed again with the current ratio, since shift may just have changed the gear.
    float engine = wheel_rpm * ratio();
    // The clutch slips while pulling away, so the engine revs above the wheels.
    float launch = t_.idle_rpm + throttle * (0.5f * (t_.idle_rpm + t_.shift_up_rpm) - t_.idle_rpm);
    rpm_ = std::min(std::max(engine, launch), t_.max_rpm);

    // Drive is cut during a shift, under any real braking and at max_rpm, which acts as the rev
    // limiter. The test uses the wheel-driven engine speed, not the clamped rpm_.
    bool drive = throttle > 0 && out.brake < 0.01f && !shifting() && engine < t_.max_rpm;
    if (drive) {
        float torque = torque_at(std::max(engine, t_.idle_rpm)) * throttle;
        float force = torque * ratio() * t_.driveline_efficiency / t_.wheel_radius;
        out.drive_force = reverse ? -force : force;
    } else if (throttle == 0 && !shifting() && engine > t_.idle_rpm && std::fabs(speed) > 1.0f) {
        // A magnitude without sign: the truck applies it as a brake, which opposes motion both
        // ways.
        out.engine_brake = t_.engine_brake * torque_at(engine) * ratio() * t_.driveline_efficiency /
                           t_.wheel_radius;
    }
    return out;
}

}  // namespace hl
