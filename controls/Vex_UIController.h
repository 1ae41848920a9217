// One on-screen driving control (a pedal, the steering buttons, a special
// button). A finger on it becomes a smooth input between 0 and 1 that the
// vehicle kit's control set reads every frame: it rises while the control is
// held and falls after release, at the kit's rates; a slider control passes
// the slider's position and springs back when let go. The brake pedal also
// carries the game's brake hold: in "Parking" levels a press makes the truck
// stop hard for one second.
#pragma once

#include "platform/core/script.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/control_set.h"
#include "platform/vehicle/kit_settings.h"

namespace hl {

class Vex_UIController : public Script, public PointerTarget, public ControlValue {
  public:
    static constexpr const char* kTypeName = "Vex_UIController";
    static void describe(Describe<Vex_UIController>& d);

    /// The kit's settings, fetched on first use and kept (a scene may bind
    /// them too).
    Ref<VehicleKitSettings> VexSettingsInstance;
    /// The button and slider on the same element, taken at creation.
    Ref<Button> button;
    Ref<Slider> slider;
    /// The control's value, 0 to 1, read by the vehicle kit every frame.
    float input = 0;
    /// True while a pointer holds the control.
    bool pressing = false;
    /// The level index, read from the store on the first frame.
    int Level = 0;

    /// The kit's settings; raises a fault naming `VexSettingsInstance` when
    /// the kit has none installed (no settings object enabled in the scene).
    VehicleKitSettings& VexSettings();
    float sensitivity();
    float gravity();

    /// What the kit's control set reads: `input`.
    float control_value() const override { return input; }

    void awake() override;
    void first_frame() override;
    void update() override;
    void on_disable() override;
    void on_pointer_down(const PointerEvent&) override { pressing = true; }
    void on_pointer_up(const PointerEvent&) override { pressing = false; }

    /// For callers that report the press state themselves. Bound by name
    /// as "OnPress" with an integer: 0 released, anything else pressed.
    void OnPress(bool isPressed) { pressing = isPressed; }

    /// The brake pedal's press: in a "Parking" level, drag 3 and angular
    /// drag 3 on the driven truck, released by delay_break a second later.
    void break_down();
    /// The brake pedal's release: drag 0.05 and angular drag 0.01, in every
    /// level.
    void break_up();
    /// Waits 1 s of game time, then releases the brake hold.
    Routine delay_break();

  private:
    void OnPress_by_name(int isPressed) { OnPress(isPressed != 0); }
    bool update_disabled_controls();
    void update_slider();
    void update_button();
    /// Sets the drag of the truck being driven; changes nothing when there
    /// is no game manager or no truck.
    void set_truck_drag(float drag, float angular_drag);
};

}  // namespace hl
