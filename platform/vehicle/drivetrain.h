// Engine and automatic gearbox: from pedals and road speed to the force the
// driven wheels push with and how hard the brakes bite. No physics here.
#pragma once

#include "platform/vehicle/truck_tuning.h"

namespace hl {

class Drivetrain {
  public:
    explicit Drivetrain(const TruckTuning& t) : t_(t) {}

    struct Output {
        float drive_force = 0;   // N along the truck's forward axis, all driven wheels
        float brake = 0;         // 0 to 1
        float engine_brake = 0;  // N of drag on the driven wheels, off the gas
    };

    /// One step. `speed` is the forward speed in m/s (negative backwards).
    /// At a standstill the brake pedal engages reverse, but only when
    /// `allow_reverse` is set; in reverse the pedals swap roles, and the gas
    /// pedal at a standstill goes back to first gear.
    Output update(float gas, float brake, float speed, bool allow_reverse, float dt);

    /// -1 reverse, 1 and up the forward gears.
    int gear() const { return gear_; }
    float rpm() const { return rpm_; }
    bool shifting() const { return shift_left_ > 0; }
    /// Engine torque at an engine speed, full throttle.
    float torque_at(float rpm) const;

  private:
    float ratio() const;
    void choose_direction(float gas, float brake, float speed, bool allow_reverse);
    void shift(float throttle, float wheel_rpm, float dt);

    const TruckTuning& t_;
    int gear_ = 1;
    float rpm_ = 0;
    float shift_left_ = 0;
};

}  // namespace hl
