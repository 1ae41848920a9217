/*
 * Turns on-screen controls and keys into the input of one vehicle. Each late update the control
 * set chooses the vehicle, reads its controls, merges in the keyboard and hands over the result;
 * when the vehicle changes or the set is disabled, the old one is given neutral input. The
 * steering wheel follows a single finger, either by angle around its centre or as a sideways
 * stick, and turns back to the middle once released.
 */
#include "platform/vehicle/control_set.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl {

namespace {

/// The value of a control: 0 when it is empty, hidden or has no value.
float value_of(const Ref<Object>& control) {
    const Object* o = control.get_or_null();
    if (!o || !o->active_in_hierarchy()) return 0.0f;
    const ControlValue* v = o->get<ControlValue>();
    return v ? v->control_value() : 0.0f;
}

float pedal(const Ref<Object>& control) {
    return std::clamp(value_of(control), 0.0f, 1.0f);
}

float wheel(const Ref<Object>& control) {
    return std::clamp(value_of(control), -1.0f, 1.0f);
}

/// The steering that is turned furthest wins.
float stronger(float a, float b) {
    // Inputs are not added: -0.4 against 0.7 gives 0.7. On a tie the first argument stays.
    return std::fabs(b) > std::fabs(a) ? b : a;
}

float wrap180(float deg) {
    // Brings an angle into -180 up to but not including 180: 350 becomes -10, and -190 becomes
    // 170. The correction for negatives is needed because fmod keeps the sign of its first
    // argument.
    deg = std::fmod(deg + 180.0f, 360.0f);
    return (deg < 0 ? deg + 360.0f : deg) - 180.0f;
}

}  // namespace

// ---------------------------------------------------------------- control set

void VehicleControlSet::describe(Describe<VehicleControlSet>& d) {
    d.field("gas", &VehicleControlSet::gas)
        .field("brake", &VehicleControlSet::brake)
        .field("left", &VehicleControlSet::left)
        .field("right", &VehicleControlSet::right)
        .field("handbrake", &VehicleControlSet::handbrake)
        .field("steeringWheel", &VehicleControlSet::steering_wheel)
        .field("joystick", &VehicleControlSet::joystick)
        .field("schemes", &VehicleControlSet::schemes)
        .field("controlScheme", &VehicleControlSet::control_scheme)
        .field("vehicle", &VehicleControlSet::vehicle)
        .field("keyboard", &VehicleControlSet::keyboard)
        .op("SetControlScheme", &VehicleControlSet::set_control_scheme);
}

void VehicleControlSet::set_control_scheme(int scheme) {
    // Refused before anything changes, so the current scheme and its groups stay as they were.
    if (scheme < 0 || scheme >= kSchemeCount)
        throw Fault("no control scheme " + std::to_string(scheme) + " (the schemes are 0 to 3)");
    control_scheme = scheme;
    // Runs over the groups that are bound, which may be fewer than the schemes; empty slots are
    // skipped.
    for (int i = 0; i < schemes.count(); ++i)
        if (Object* group = schemes[i].get_or_null()) group->set_active(i == scheme);
}

void VehicleControlSet::first_frame() {
    // Brings the groups in line with the scheme stored in the scene; a stored number out of range
    // raises the fault here.
    set_control_scheme(control_scheme);
}

VehicleController* VehicleControlSet::find_vehicle() {
    // An active bound vehicle comes first, then the one already driven, then the player's.
    VehicleController* v = vehicle.get_or_null();
    if (v && v->is_active()) return v;
    // The truck chosen before stays while it is active, so the scene is not
    // searched every frame.
    v = driven_.get_or_null();
    if (v && v->is_active()) return v;
    return VehicleController::player(engine());
}

VehicleInput VehicleControlSet::read_controls() const {
    VehicleInput in;
    in.gas = pedal(gas);
    in.brake = pedal(brake);
    // Left and right pressed equally cancel out.
    in.steer = pedal(right) - pedal(left);
    in.steer = stronger(in.steer, wheel(steering_wheel));
    in.steer = stronger(in.steer, wheel(joystick));
    if (control_scheme == kTilt)
        in.steer = stronger(in.steer, std::clamp(engine().input().axis("tilt"), -1.0f, 1.0f));
    in.handbrake = pedal(handbrake) > 0.5f;
    return in;
}

void VehicleControlSet::late_update() {
    VehicleController* v = find_vehicle();
    // The old vehicle must be released before driven_ is replaced, because let_go reaches it
    // through that reference.
    if (v != driven_.get_or_null()) {
        let_go();
        driven_ = Ref<VehicleController>(v, "driven");
    }
    if (!v) return;
    VehicleInput in = read_controls();
    if (keyboard) {
        VehicleInput k =
            keys_.update(engine().input(), VehicleKitSettings::current(), delta_time());
        // The stronger source wins for each pedal, so touch and keys together do not add up.
        in.gas = std::max(in.gas, k.gas);
        in.brake = std::max(in.brake, k.brake);
        in.steer = stronger(in.steer, k.steer);
        in.handbrake = in.handbrake || k.handbrake;
    }
    v->set_control_input(in);
    last_ = in;
}

// The truck keeps no input of a set that no longer drives it.
void VehicleControlSet::let_go() {
    // Without this the vehicle could go on with the last gas or steering it was handed.
    if (VehicleController* was = driven_.get_or_null()) was->set_control_input({});
    driven_.reset();
    keys_.reset();
    last_ = {};
}

void VehicleControlSet::on_disable() {
    let_go();
}

// ---------------------------------------------------------------- steering wheel

void SteeringWheel::describe(Describe<SteeringWheel>& d) {
    d.field("maxAngle", &SteeringWheel::max_angle)
        .field("returnSpeed", &SteeringWheel::return_speed)
        .field("stick", &SteeringWheel::stick)
        .field("stickRange", &SteeringWheel::stick_range);
}

bool SteeringWheel::centre(float& x, float& y) const {
    const UiSystem* ui = engine().system<UiSystem>();
    Rect r;
    if (!ui || !ui->rect_of(object(), r)) return false;
    x = r.x + 0.5f * r.w;
    y = r.y + 0.5f * r.h;
    return true;
}

void SteeringWheel::on_pointer_down(const PointerEvent& e) {
    held_ = true;
    // A second finger takes the wheel over; the first one's release then no longer matches and is
    // ignored.
    finger_ = e.id;
    press_x_ = e.x;
    // Makes the first sample only record the finger's angle, so the wheel does not jump to where
    // it was grabbed.
    grabbed_ = false;
    follow_finger(e);
}

void SteeringWheel::on_pointer_up(const PointerEvent& e) {
    if (e.id == finger_) held_ = false;
}

void SteeringWheel::follow_finger(const PointerEvent& e) {
    if (stick) {
        // Measured from the point of the press, not from the centre: with a maximum of 90 degrees
        // and a range of 100, moving 50 to the right gives 45 degrees.
        turn_to(max_angle * (e.x - press_x_) / std::max(stick_range, 1.0f));
        return;
    }
    float cx = 0, cy = 0;
    if (!centre(cx, cy)) return;
    float dx = e.x - cx, dy = e.y - cy;
    // Too near the centre the finger's angle means nothing.
    if (dx * dx + dy * dy < 4.0f) return;
    // The y difference is negated because screen y runs down; a finger right of the centre reads
    // 90.
    float a = std::atan2(dx, -dy) * kRad2Deg;  // clockwise from straight up
    // Adds up small changes instead of using the angle itself, so the wheel can turn beyond half a
    // circle. Going from 170 to -170 counts as 20 degrees onward, not 340 back.
    if (grabbed_) turn_to(angle_ + wrap180(a - grab_angle_));
    grab_angle_ = a;
    grabbed_ = true;
}

void SteeringWheel::turn_to(float angle) {
    // The floor keeps the division below valid when max_angle is zero.
    float limit = std::max(max_angle, 1e-3f);
    angle_ = std::clamp(angle, -limit, limit);
    value_ = angle_ / limit;
    object().set_local_rotation(Quat::euler_deg(0, 0, -angle_));
}

void SteeringWheel::update() {
    if (held_) {
        // The pointer router passes on presses and releases but not moves, so the wheel picks its
        // own finger's moves out of the frame's events.
        for (const PointerEvent& e : input().pointer_events())
            if (e.kind == PointerEvent::Move && e.id == finger_) follow_finger(e);
        return;
    }
    if (angle_ == 0) return;
    if (stick) {
        turn_to(0);
        return;
    }
    float step = return_speed * delta_time();
    // The last step lands exactly on zero instead of swinging past it. At 200 degrees per second
    // and 0.02 s the step is 4, so -10 becomes -6 and 3 becomes 0.
    turn_to(std::fabs(angle_) <= step ? 0.0f : angle_ - std::copysign(step, angle_));
}

void SteeringWheel::on_disable() {
    // Releases are not delivered to an inactive component, so the hold must be dropped here or the
    // wheel would still count as held when enabled again.
    held_ = false;
    grabbed_ = false;
    turn_to(0);
}

}  // namespace hl
