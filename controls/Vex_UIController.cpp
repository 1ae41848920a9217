/*
 * Each frame the press state set by the pointer handlers becomes `input`: a disabled control is
 * dealt with first, then a slider hands over its position, or a plain button steps up or down at
 * the kit's rates. The brake hold runs beside this and leaves `input` alone. break_down,
 * delay_break and break_up write drag straight to the body of the truck that GameManager has
 * chosen.
 */
#include "controls/Vex_UIController.h"

#include <algorithm>

#include "level/GameManager.h"
#include "platform/physics/rigidbody.h"

namespace hl {

namespace {

constexpr int kFirstParkingLevel = 10;
constexpr float kHoldDrag = 3, kHoldAngularDrag = 3;
constexpr float kFreeDrag = 0.05f, kFreeAngularDrag = 0.01f;
constexpr double kHoldSeconds = 1;

}  // namespace

void Vex_UIController::describe(Describe<Vex_UIController>& d) {
    d.field("VexSettingsInstance", &Vex_UIController::VexSettingsInstance)
        .field("button", &Vex_UIController::button)
        .field("slider", &Vex_UIController::slider)
        .field("input", &Vex_UIController::input)
        .field("pressing", &Vex_UIController::pressing)
        .field("Level", &Vex_UIController::Level)
        .op("OnPress", &Vex_UIController::OnPress_by_name)
        .op("break_down", &Vex_UIController::break_down)
        .op("break_up", &Vex_UIController::break_up)
        .op("delay_break", &Vex_UIController::delay_break);
}

// While the reference is unset the lookup is repeated at every call, so settings installed later
// are still found. Once set, the reference is used as it is.
VehicleKitSettings& Vex_UIController::VexSettings() {
    if (!VexSettingsInstance)
        VexSettingsInstance = Ref<VehicleKitSettings>(VehicleKitSettings::instance.get_or_null(),
                                                      VexSettingsInstance.field());
    if (!VexSettingsInstance)
        throw Fault("VexSettingsInstance: the vehicle kit has no settings installed");
    return *VexSettingsInstance;
}

float Vex_UIController::sensitivity() {
    return VexSettings().sensitivity;
}
float Vex_UIController::gravity() {
    return VexSettings().gravity;
}

void Vex_UIController::awake() {
    button = Ref<Button>(object().get<Button>(), "button");
    slider = Ref<Slider>(object().get<Slider>(), "slider");
}

void Vex_UIController::first_frame() {
    Level = prefs().get("level");
}

void Vex_UIController::update() {
    if (update_disabled_controls()) return;
    if (slider)
        update_slider();
    else
        update_button();
    // The button steps have no limit of their own. At a rate of 3 and a 0.1 s frame, 0.9 rises to
    // 1.2 and is cut to 1; a released button at 0 would sink below 0.
    input = std::clamp(input, 0.0f, 1.0f);
}

// A control the player cannot use reads 0 and forgets any press.
bool Vex_UIController::update_disabled_controls() {
    if (button && !button->interactable) {
        pressing = false;
        input = 0;
        return true;
    }
    if (slider && !slider->interactable) {
        pressing = false;
        input = 0;
        slider->set_value(0);
        return true;
    }
    return false;
}

// A released slider springs back to 0.
void Vex_UIController::update_slider() {
    const float v = pressing ? slider->value : 0.0f;
    input = v;
    slider->set_value(v);
}

void Vex_UIController::update_button() {
    if (pressing)
        input += delta_time() * sensitivity();
    else
        input -= delta_time() * gravity();
}

// Drops the press as well as the value, so the control starts from rest when enabled again.
void Vex_UIController::on_disable() {
    input = 0;
    pressing = false;
}

void Vex_UIController::break_down() {
    // Level 9 returns here and level 10 goes on. `Level` is 0 until the first frame has read the
    // store.
    if (Level < kFirstParkingLevel) return;
    set_truck_drag(kHoldDrag, kHoldAngularDrag);
    start(delay_break());
}

Routine Vex_UIController::delay_break() {
    co_await wait(kHoldSeconds);
    set_truck_drag(kFreeDrag, kFreeAngularDrag);
}

// Letting go early ends the hold at once; delay_break later sets the same two values again.
void Vex_UIController::break_up() {
    set_truck_drag(kFreeDrag, kFreeAngularDrag);
}

void Vex_UIController::set_truck_drag(float drag, float angular_drag) {
    GameManager* gm = GameManager::Instance.get_or_null();
    if (!gm) return;
    Object* truck = gm->Trucks.get_or_null();
    if (!truck) return;
    RigidBody& body = truck->require<RigidBody>("GameManager.Trucks");
    body.set_drag(drag);
    body.set_angular_drag(angular_drag);
}

}  // namespace hl
