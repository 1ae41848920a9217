// A raycast truck on a body of a physics world: each wheel is a suspension
// ray, Bullet's raycast vehicle carries the chassis on them, and our own code
// adds the engine, the automatic gearbox, brakes, rolling resistance, air
// drag, speed-sensitive steering and anti-roll bars.
//
// The truck acts inside every physics step. While its chassis is held
// (kinematic) it does nothing and the gearbox keeps its gear.
#pragma once

#include <memory>

#include "platform/physics/world.h"
#include "platform/vehicle/truck_tuning.h"

namespace hl {

/// What a driver, human or autopilot, sees of the truck.
struct TruckState {
    Vec3 position{};
    Vec3 forward{0, 0, 1};
    Vec3 rear_axle{};  // middle of the rear axles, where the truck turns about
    float speed = 0;   // m/s along forward, negative backwards
    bool held = false;
    float wheelbase = 5;
    float steer_limit = 0.5f;  // wheel lock at this speed, radians
};

class TruckModel {
  public:
    /// Adds a chassis body for `tuning` to the world: a dynamic box with the
    /// truck's mass that never sleeps.
    static phys::BodyId create_chassis(phys::World& world, const TruckTuning& tuning, Vec3 position,
                                       Quat rotation = {});

    /// Puts wheels under an existing dynamic body (which keeps its own mass).
    /// The body must outlive the truck.
    TruckModel(phys::World& world, phys::BodyId chassis, TruckTuning tuning);
    ~TruckModel();
    TruckModel(const TruckModel&) = delete;
    TruckModel& operator=(const TruckModel&) = delete;

    /// Controls for the following steps; values are clamped to their ranges.
    void set_input(const VehicleInput& in);
    const VehicleInput& input() const;
    /// At a standstill, the brake pedal engages reverse only while this is set.
    void set_allow_reverse(bool allow);
    bool allow_reverse() const;

    /// The driver's aids for the following steps.
    void set_aids(const DrivingAids& aids);
    const DrivingAids& aids() const;

    /// Forward speed in km/h, negative backwards.
    float speed_kmh() const;
    /// Engine speed, for the engine sound.
    float rpm() const;
    /// -1 reverse, 1 and up the forward gears.
    int gear() const;
    /// Current angle of the steered wheels in degrees, right positive.
    float steer_angle_deg() const;

    int wheel_count() const;
    /// Wheel centre and orientation (the chassis' axes turned by steering and
    /// roll), for drawing.
    Vec3 wheel_position(int i) const;
    Quat wheel_rotation(int i) const;
    /// The wheel's steering angle about the chassis' up axis and its roll
    /// about its axle, in radians: the two turns wheel_rotation applies.
    float wheel_steering(int i) const;
    float wheel_spin(int i) const;
    bool wheel_grounded(int i) const;

    TruckState state() const;
    phys::BodyId chassis() const;
    const TruckTuning& tuning() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace hl
