// The vehicle kit's truck controller: puts a TruckModel under the rigid body
// of its object and drives it every fixed step from the on-screen control
// set (which writes `input` every frame), the keyboard and gamepad, or a
// pilot such as the autopilot.
//
// The truck object's origin is the chassis' centre of mass (plus the rigid
// body's centerOfMass). With no `wheels` listed the kit's standard layout
// is used: wheel tops 0.15 m above that point, 1.05 m either side, front
// axle steering; the truck rides with its centre of mass 0.73 m above the
// road. The engine, brakes and suspension scale with the rigid body's mass.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/engine.h"
#include "platform/vehicle/kit_settings.h"
#include "platform/vehicle/parking_sensors.h"
#include "platform/vehicle/truck.h"

namespace hl {

class PhysicsSystem;
class RigidBody;

class VehicleController : public Script {
  public:
    static constexpr const char* kTypeName = "VehicleController";
    static void describe(Describe<VehicleController>& d);
    VehicleController() = default;
    VehicleController(const VehicleController& o);
    ~VehicleController() override;

    // Scene settings.
    int wheel_count = 6;       // 4 or 6, for the standard layout
    List<Ref<Object>> wheels;  // wheel objects: their places make the layout, and they turn
    float wheel_radius = 0.5f;
    /// Scales the engine's torque: 1 is the kit's engine for the truck's
    /// mass, so trucks of one mass can still differ in strength.
    float power = 1.0f;
    /// Read keys and gamepad axes too, while no on-screen control set feeds
    /// the truck (the set reads them itself).
    bool keyboard = true;
    /// At a standstill the brake engages reverse only while this is set. In
    /// "Cargo" levels (index 0 to 9) the controller keeps it up to date: it is
    /// set when the truck stands still with the brake released and cleared
    /// when it rolls forward. In higher levels it keeps its start value.
    bool allow_reverse = true;

    /// The driver's aids; the windowed game sets the player's.
    DrivingAids aids;

    /// The on-screen controls' inputs, written every frame.
    VehicleInput input;
    /// Written by the on-screen control set every frame, keys and gamepad
    /// included: from the first call on, the controller reads no keys of its
    /// own.
    void set_control_input(const VehicleInput& in);
    bool fed_by_control_set() const { return fed_; }
    /// When set, drives instead of the player (the autopilot).
    std::function<VehicleInput(const TruckState&)> pilot;

    /// The inputs the truck got in the last step.
    const VehicleInput& applied() const { return applied_; }
    /// The truck, once its rigid body has a body in the physics world.
    TruckModel* truck() const { return truck_.get(); }
    float speed_kmh() const { return truck_ ? truck_->speed_kmh() : 0.0f; }
    float rpm() const { return truck_ ? truck_->rpm() : 0.0f; }
    int gear() const { return truck_ ? truck_->gear() : 1; }
    int level() const { return level_; }

    /// The parking sensors: on for the truck tagged "Player" in "Parking"
    /// levels and in reverse anywhere, below kSensorKmh and while not held.
    /// Each change of their band is journaled as `sensor` with `band`, the
    /// nearest `side` and its distance `m`.
    static constexpr float kSensorKmh = 15.0f;
    const ParkingSensors& sensors() const { return sensors_; }
    bool sensors_on() const { return sensors_on_; }

    /// The player's truck: the first active controller on an active object
    /// tagged "Player", in scene order; nullptr when there is none.
    static VehicleController* player(const Engine& engine);

    void first_frame() override;
    void fixed_update() override;
    void update() override;
    void on_disable() override;

  private:
    bool ensure_truck();
    TruckTuning tuning_for(const RigidBody& rb) const;
    void update_reverse_flag(const VehicleInput& in);
    void update_sensors();

    std::unique_ptr<TruckModel> truck_;
    PhysicsSystem* physics_ = nullptr;  // the truck's world's
    phys::BodyId body_ = phys::kNoBody;
    KeyboardDriving keys_;
    VehicleInput applied_;
    int level_ = 0;
    bool fed_ = false;
    ParkingSensors sensors_;
    bool sensors_on_ = false;
    SensorBand band_ = SensorBand::Far;
};

}  // namespace hl
