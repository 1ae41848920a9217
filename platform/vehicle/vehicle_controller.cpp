/*
 * Each fixed step first makes sure a truck exists for the current physics body, then merges the
 * inputs, settles the reverse flag and hands everything to the truck. Each frame then reads that
 * truck back to drive the parking sensors and place the wheel objects. Both paths share `truck_`,
 * `physics_` and `body_`, which `on_disable` clears together. That teardown also serves the
 * destructor and a change of body, so it has to cope with being run when nothing is set up.
 */
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace hl {

void VehicleController::describe(Describe<VehicleController>& d) {
    d.field("wheelCount", &VehicleController::wheel_count)
        .field("wheels", &VehicleController::wheels)
        .field("wheelRadius", &VehicleController::wheel_radius)
        .field("power", &VehicleController::power)
        .field("keyboard", &VehicleController::keyboard)
        .field("allowReverse", &VehicleController::allow_reverse);
}

// Only the scene settings and aids are copied. The truck, physics registration, inputs, pilot and
// fed flag start at their defaults, so the copy builds a truck for its own body.
VehicleController::VehicleController(const VehicleController& o)
    : Script(o),
      wheel_count(o.wheel_count),
      wheels(o.wheels),
      wheel_radius(o.wheel_radius),
      power(o.power),
      keyboard(o.keyboard),
      allow_reverse(o.allow_reverse),
      aids(o.aids) {}

VehicleController::~VehicleController() {
    // The callback given to the physics system captures `this`, so it must be unregistered before
    // the object goes.
    on_disable();
}

void VehicleController::set_control_input(const VehicleInput& in) {
    input = in;
    fed_ = true;
}

VehicleController* VehicleController::player(const Engine& engine) {
    for (Object* o : engine.find_with_tag("Player"))
        if (VehicleController* vc = o->get<VehicleController>(); vc && vc->is_active()) return vc;
    return nullptr;
}

void VehicleController::first_frame() {
    level_ = prefs().get("level");
}

TruckTuning VehicleController::tuning_for(const RigidBody& rb) const {
    TruckTuning t = TruckTuning::standard(rb.mass, wheel_count);
    t.wheel_radius = wheel_radius;
    // A negative `power` counts as 0, which leaves no torque; 0.5 halves every point of the curve.
    for (auto& point : t.torque_curve) point.second *= std::max(power, 0.0f);
    std::vector<Vec3> places;
    Quat rot = rb.object().rotation();
    Vec3 origin = rb.object().position() + rot.rotate(rb.center_of_mass);
    // The conjugate of the body's rotation turns each world offset into the body's own frame, so
    // the layout doesn't depend on where the truck stands or faces.
    for (const Ref<Object>& w : wheels)
        if (Object* o = w.get_or_null())
            places.push_back(rot.conjugate().rotate(o->position() - origin));
    if (places.empty()) return t;
    auto [lo, hi] =
        std::minmax_element(places.begin(), places.end(), [](Vec3 a, Vec3 b) { return a.z < b.z; });
    // Front means ahead of the midpoint between the foremost and rearmost wheels. With axles at z
    // 2, -1 and -2 the middle is 0, so just the first axle is front. If all share one z, none is.
    float middle = 0.5f * (lo->z + hi->z);
    t.wheels.clear();
    for (Vec3 p : places) {
        bool front = p.z > middle;
        // The suspension's top sits a rest length above the wheel's centre.
        t.wheels.push_back({p + Vec3{0, t.suspension_rest, 0}, front, !front, !front});
    }
    return t;
}

bool VehicleController::ensure_truck() {
    RigidBody* rb = object().get<RigidBody>();
    PhysicsSystem* physics = rb ? rb->system() : nullptr;
    phys::BodyId id = physics ? rb->body() : phys::kNoBody;
    if (truck_ && body_ == id) return true;
    // A truck tied to another body must go before a new one is built. This also resets the keys
    // and sensors.
    on_disable();
    if (id == phys::kNoBody) return false;
    try {
        truck_ = std::make_unique<TruckModel>(physics->world(), id, tuning_for(*rb));
    } catch (const std::exception& e) {
        engine().report_fault(this, "fixed_update", e.what());
        body_ = id;  // not again for this body
        return false;
    }
    body_ = id;
    physics_ = physics;
    // The callback drops the truck and clears `physics_`, so a later `on_disable` doesn't
    // unregister a second time. With `truck_` empty, the next fixed step builds anew.
    physics->add_world_user(this, [this] {
        truck_.reset();
        physics_ = nullptr;
    });
    return true;
}

// The gap between the two limits keeps the flag from flickering: at 3 km/h forward it stays as it
// was, and so it does when rolling backwards at 10 km/h.
void VehicleController::update_reverse_flag(const VehicleInput& in) {
    float kmh = truck_->speed_kmh();
    if (std::fabs(kmh) < 1.0f && in.brake < 0.05f)
        allow_reverse = true;
    else if (kmh > 5.0f)
        allow_reverse = false;
}

void VehicleController::fixed_update() {
    if (!ensure_truck() || !truck_) return;
    VehicleInput in = input;
    // The stronger of the two sources wins for each control: steering of 0.5 with keys at -0.8
    // gives -0.8.
    if (keyboard && !fed_) {
        VehicleInput k = keys_.update(engine().input(), VehicleKitSettings::current(),
                                      clock().fixed_delta_time());
        in.gas = std::max(in.gas, k.gas);
        in.brake = std::max(in.brake, k.brake);
        if (std::fabs(k.steer) > std::fabs(in.steer)) in.steer = k.steer;
        in.handbrake = in.handbrake || k.handbrake;
    }
    // The pilot replaces the merged input whole, so keys have no effect while one is set.
    if (pilot) in = pilot(truck_->state());
    // This must follow the pilot, since the flag depends on the brake that will really be applied.
    if (level_ <= 9) update_reverse_flag(in);
    truck_->set_allow_reverse(allow_reverse);
    truck_->set_aids(aids);
    truck_->set_input(in);
    applied_ = truck_->input();
}

void VehicleController::update_sensors() {
    const bool on = truck_ && physics_ && object().tag() == "Player" &&
                    (level_ > 9 || truck_->gear() < 0) &&
                    std::fabs(truck_->speed_kmh()) < kSensorKmh && !truck_->state().held;
    // The sensors are cleared once, on the step from on to off, and the band is compared
    // afterwards so that a change caused by clearing is journaled too.
    if (on)
        sensors_.update(physics_->world(), body_, object());
    else if (sensors_on_)
        sensors_.clear();
    sensors_on_ = on;
    const SensorBand band = sensors_.band();
    if (band == band_) return;
    band_ = band;
    engine()
        .journal()
        .event("sensor")
        .str("path", object().path())
        .str("band", to_string(band))
        .str("side", to_string(sensors_.nearest_side()))
        .num("m", std::round(sensors_.nearest() * 100.0f) / 100.0f);
}

void VehicleController::update() {
    update_sensors();
    if (!truck_) return;
    // The smaller count keeps the index within both lists. With no wheel objects listed the loop
    // does nothing.
    int n = std::min(static_cast<int>(wheels.size()), truck_->wheel_count());
    for (int i = 0; i < n; ++i)
        if (Object* w = wheels[i].get_or_null()) {
            w->set_position_quiet(truck_->wheel_position(i));
            w->set_rotation(truck_->wheel_rotation(i));
        }
}

// `fed_`, `input` and `pilot` survive a disable, so a control set that has fed the truck still
// keeps the keys out afterwards.
void VehicleController::on_disable() {
    if (physics_) physics_->remove_world_user(this);
    physics_ = nullptr;
    truck_.reset();
    body_ = phys::kNoBody;
    keys_.reset();
    applied_ = {};
    sensors_.clear();
    sensors_on_ = false;
    band_ = SensorBand::Far;
}

}  // namespace hl
