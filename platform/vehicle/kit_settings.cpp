/*
 * Ramps key presses into gradual pedal and steering values and joins them with the gamepad's axes.
 * Only the key ramps are kept between calls; the axes are read afresh, so a pad's value never
 * feeds into a ramp. The ramp rates are handed in by the caller, and current() yields a set of
 * them even when no settings component is enabled.
 */
#include "platform/vehicle/kit_settings.h"

#include <algorithm>
#include <cmath>

namespace hl {

Ref<VehicleKitSettings> VehicleKitSettings::instance;

void VehicleKitSettings::describe(Describe<VehicleKitSettings>& d) {
    d.field("sensitivity", &VehicleKitSettings::sensitivity)
        .field("gravity", &VehicleKitSettings::gravity);
}

VehicleKitSettings& VehicleKitSettings::current() {
    if (VehicleKitSettings* s = instance.get_or_null()) return *s;
    static VehicleKitSettings defaults;
    return defaults;
}

void VehicleKitSettings::on_enable() {
    if (!instance) instance = Ref<VehicleKitSettings>(this, "VehicleKitSettings.instance");
}

namespace {

/// A button value: toward 1 at `rise` while held, toward 0 at `fall` after.
float button(float value, bool held, float rise, float fall, float dt) {
    // At a rate of 3 and a dt of 0.02 a held key gains 0.06 a call, reaching 1 after a third of a
    // second.
    value += held ? rise * dt : -fall * dt;
    return std::clamp(value, 0.0f, 1.0f);
}

/// A two-button axis: toward the held side at `rise` (a reversal starts from
/// the centre), back to the centre at `fall`.
float axis(float value, bool neg, bool pos, float rise, float fall, float dt) {
    // Both keys held cancel out, so the value returns to the centre as if neither were.
    int want = (pos ? 1 : 0) - (neg ? 1 : 0);
    if (want == 0) {
        float step = fall * dt;
        // Landing on exactly 0 within the last step keeps the value from swinging back and forth
        // across the centre.
        return std::fabs(value) <= step ? 0.0f : value - std::copysign(step, value);
    }
    if (value * static_cast<float>(want) < 0) value = 0;
    return std::clamp(value + static_cast<float>(want) * rise * dt, -1.0f, 1.0f);
}

}  // namespace

VehicleInput KeyboardDriving::update(const Input& in, const VehicleKitSettings& rates, float dt) {
    float rise = rates.sensitivity, fall = rates.gravity;
    keys_.gas = button(keys_.gas, in.key("Up") || in.key("W"), rise, fall, dt);
    keys_.brake = button(keys_.brake, in.key("Down") || in.key("S"), rise, fall, dt);
    keys_.steer = axis(keys_.steer, in.key("Left") || in.key("A"), in.key("Right") || in.key("D"),
                       rise, fall, dt);
    VehicleInput out;
    out.gas = std::max(keys_.gas, std::clamp(in.axis("gas"), 0.0f, 1.0f));
    out.brake = std::max(keys_.brake, std::clamp(in.axis("brake"), 0.0f, 1.0f));
    float pad = std::clamp(in.axis("steer"), -1.0f, 1.0f);
    // Compared by size without sign, so a hard left beats a slight right; on a tie the keys win.
    out.steer = std::fabs(pad) > std::fabs(keys_.steer) ? pad : keys_.steer;
    out.handbrake = in.key("Space") || in.axis("handbrake") > 0.5f;
    return out;
}

}  // namespace hl
