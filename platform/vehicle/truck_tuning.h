// What makes one truck drive the way it does: mass, chassis, wheels,
// suspension, engine, gearbox, brakes and steering.
#pragma once

#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace hl {

/// Driver's controls: gas and brake 0 to 1, steer -1 (left) to 1 (right).
struct VehicleInput {
    float gas = 0.0f;
    float brake = 0.0f;
    float steer = 0.0f;
    bool handbrake = false;
};

/// Help for the driver, each the player's to switch: all on but the last.
struct DrivingAids {
    /// Off the gas and the brake, the engine and brakes slow the truck at
    /// `TruckTuning::rolling_brake` instead of letting it coast on and on.
    bool rolling_brake = true;
    /// How much the wheel lock narrows with speed: 1 the truck's own fade
    /// (steer_low_deg to steer_high_deg), 0 full lock at any speed, 2 twice
    /// the narrowing (never below 2 degrees).
    float steer_by_speed = 1.0f;
    /// In reverse, steering left sends the back of the truck to the left of
    /// the rear view (the truck's right).
    bool reversed_steering = false;
};

struct WheelSpec {
    /// Top of the suspension, in the chassis frame (whose origin is the
    /// centre of mass; +Z forward, +X right).
    Vec3 position{};
    bool steered = false;
    bool driven = false;
    bool handbrake = false;
};

struct TruckTuning {
    float mass = 8000.0f;  // kg
    /// The chassis box, with its centre above the body origin so that the
    /// centre of mass sits low, near the axles.
    Vec3 chassis_half_extents{1.2f, 0.9f, 4.2f};
    Vec3 chassis_center{0.0f, 1.2f, 0.0f};
    float wheel_radius = 0.5f;
    std::vector<WheelSpec> wheels;

    // Suspension, each wheel. Stiffness and damping are per unit of chassis
    // mass (Bullet's convention), so they carry any mass the same way.
    float suspension_rest = 0.45f;   // m
    float suspension_travel = 0.3f;  // m, either way from rest
    float suspension_stiffness = 25.0f;
    float damping_compression = 2.5f;
    float damping_relaxation = 3.5f;
    float max_suspension_force = 200000.0f;  // N a wheel
    float tyre_grip = 1.3f;
    /// Share of a tyre's side force that rolls the chassis (0 to 1).
    float roll_influence = 0.2f;
    /// Anti-roll bars: force a metre of left-right compression difference,
    /// per unit of chassis mass, for each axle.
    float anti_roll = 12.0f;

    // Engine: torque (N m) at engine speeds (rpm), straight lines between.
    std::vector<std::pair<float, float>> torque_curve{{700, 450},  {1100, 680}, {1500, 720},
                                                      {2000, 650}, {2400, 520}, {2600, 380}};
    float idle_rpm = 700.0f;
    float max_rpm = 2600.0f;
    float shift_up_rpm = 2150.0f;
    float shift_down_rpm = 1100.0f;
    float shift_time = 0.3f;  // s without drive while the gear changes
    std::vector<float> gear_ratios{6.0f, 3.9f, 2.6f, 1.75f, 1.3f, 1.0f};
    float reverse_ratio = 6.0f;
    float final_drive = 5.4f;
    float driveline_efficiency = 0.85f;
    /// Off the gas, the engine drags the driven wheels with this share of
    /// its torque at the current engine speed.
    float engine_brake = 0.2f;

    // Brakes and resistance.
    float brake_force = 52000.0f;      // N, all wheels at full brake
    float handbrake_force = 40000.0f;  // N, on the handbrake wheels
    /// Braking when neither pedal is pressed and the truck crawls, so a
    /// parked truck stands still, on a 10% slope too (N, all wheels).
    float standstill_brake = 12000.0f;
    float rolling_resistance = 0.012f;  // share of the weight
    /// With the rolling-brake aid, the slowing off both pedals above a crawl,
    /// m/s^2: on top of the engine braking: together about what a
    /// heavy truck with its exhaust brake on does.
    float rolling_brake = 0.35f;
    float air_drag = 3.6f;  // N per (m/s)^2

    // Steering: the wheel lock fades from `steer_low_deg` at rest to
    // `steer_high_deg` at `steer_fade_kmh` and above.
    float steer_low_deg = 35.0f;
    float steer_high_deg = 8.0f;
    float steer_fade_kmh = 80.0f;
    float steer_rate_deg = 90.0f;  // how fast the wheels turn, degrees a second

    /// A road truck of `mass` kg on 4 or 6 wheels (front axle steers, rear
    /// axles drive and hold the handbrake), engine and brakes scaled with mass.
    static TruckTuning standard(float mass = 8000.0f, int wheel_count = 6);

    /// Distance from the front axle to the middle of the rear ones.
    float wheelbase() const;
    /// Chassis Z of the middle of the rear (unsteered) axles.
    float rear_axle_z() const;
    /// Wheel lock at a speed, in degrees; `by_speed` as DrivingAids::steer_by_speed.
    float steer_limit_deg(float speed_kmh, float by_speed = 1.0f) const;
};

}  // namespace hl
