// The vehicle kit's on-screen control set: pedals, steering buttons, a
// steering wheel, a stick and the device's tilt, read every frame and passed,
// with the keyboard and gamepad, to the truck being driven.
//
// The set has four schemes, chosen by number: 0 touch-screen buttons, 1 tilt,
// 2 steering wheel, 3 joystick. Each scheme is a group object of the controls
// it shows; choosing one shows its group and hides the others, and a hidden
// control reads 0.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/kit_settings.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl {

/// What the control set reads from one on-screen control: 0 to 1 for a pedal
/// or button, -1 (left) to 1 (right) for a steering wheel or stick. A
/// component on the control's object implements it.
class ControlValue {
  public:
    virtual ~ControlValue() = default;
    /// The control's value this frame; the set clamps it to the control's
    /// range.
    virtual float control_value() const = 0;
};

/// Reads the controls of the scheme in use after every script's update and
/// gives the truck the strongest of them: the larger pedal, the steering
/// turned furthest.
class VehicleControlSet : public Script {
  public:
    static constexpr const char* kTypeName = "VehicleControls";
    /// Scene keys: "gas", "brake", "left", "right", "handbrake",
    /// "steeringWheel", "joystick", "schemes", "controlScheme", "vehicle",
    /// "keyboard"; operation "SetControlScheme".
    static void describe(Describe<VehicleControlSet>& d);

    /// The scheme numbers.
    static constexpr int kButtons = 0;
    static constexpr int kTilt = 1;
    static constexpr int kSteeringWheel = 2;
    static constexpr int kJoystick = 3;
    static constexpr int kSchemeCount = 4;

    /// The controls: objects carrying a ControlValue component. One that is
    /// empty, hidden or without a value reads 0. The pedals and the steering
    /// buttons read 0 to 1; the handbrake is on above 0.5.
    Ref<Object> gas, brake, left, right, handbrake;
    /// The steering wheel and the stick, -1 to 1 ("steeringWheel").
    Ref<Object> steering_wheel;
    Ref<Object> joystick;
    /// One group object per scheme number; an entry may be empty.
    List<Ref<Object>> schemes;
    /// The scheme in use; the scene's value is the one a level starts with.
    int control_scheme = kButtons;  // "controlScheme"
    /// The truck to drive. When empty, or not active, the set drives the
    /// first active vehicle controller on an object tagged "Player", and
    /// keeps to that one while it stays active.
    Ref<VehicleController> vehicle;
    /// Adds the keyboard and gamepad to the on-screen controls.
    bool keyboard = true;

    /// Shows the group of `scheme` (0 to 3) and hides the others; raises a
    /// fault for any other number. With the tilt scheme the device's tilt
    /// (the input axis "tilt") steers too.
    void set_control_scheme(int scheme);
    /// The scheme in use.
    int scheme() const { return control_scheme; }

    /// The truck driven in the last frame, or nullptr.
    VehicleController* driven() const { return driven_.get_or_null(); }
    /// What the set gave the truck in the last frame.
    const VehicleInput& last_input() const { return last_; }

    /// Shows the scene's scheme.
    void first_frame() override;
    /// Gives the truck this frame's input; a truck the set no longer drives
    /// is let go (its input cleared).
    void late_update() override;
    /// Lets the truck go.
    void on_disable() override;

  private:
    VehicleInput read_controls() const;
    VehicleController* find_vehicle();
    void let_go();

    KeyboardDriving keys_;
    Ref<VehicleController> driven_;
    VehicleInput last_;
};

/// A steering wheel (or, with `stick`, a joystick's sideways travel) on the
/// driving canvas. Dragged by one finger, it turns up to `max_angle` either
/// way; let go, it returns to the centre at `return_speed`. Its value is
/// -1 (full left) to 1 (full right). Needs the UI system for its place on
/// screen.
class SteeringWheel : public Script, public PointerTarget, public ControlValue {
  public:
    static constexpr const char* kTypeName = "SteeringWheel";
    /// Scene keys: "maxAngle", "returnSpeed", "stick", "stickRange".
    static void describe(Describe<SteeringWheel>& d);

    /// How far it turns either way, in degrees ("maxAngle").
    float max_angle = 180.0f;
    /// Degrees a second it turns back when let go ("returnSpeed").
    float return_speed = 360.0f;
    /// A stick: the finger's sideways travel from where it pressed, over
    /// `stick_range` window pixels, gives the value; let go, it snaps back.
    bool stick = false;
    float stick_range = 80.0f;  // "stickRange"

    /// -1 (full left) to 1 (full right).
    float control_value() const override { return value_; }
    /// The wheel's turn in degrees, right positive.
    float angle() const { return angle_; }
    /// Whether a finger holds the wheel.
    bool held() const { return held_; }

    /// A finger takes the wheel; from now on its moves turn it.
    void on_pointer_down(const PointerEvent& e) override;
    /// The finger that holds the wheel lets go; other fingers change nothing.
    void on_pointer_up(const PointerEvent& e) override;
    /// Follows the holding finger, or turns back to the centre when let go.
    void update() override;
    /// Lets go and snaps back to the centre.
    void on_disable() override;

  private:
    bool centre(float& x, float& y) const;
    void follow_finger(const PointerEvent& e);
    void turn_to(float angle);

    bool held_ = false;
    int finger_ = 0;
    bool grabbed_ = false;  // a grab angle is known
    float grab_angle_ = 0;  // the finger's angle about the centre, degrees
    float press_x_ = 0;
    float angle_ = 0;
    float value_ = 0;
};

}  // namespace hl
