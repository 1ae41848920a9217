// The vehicle kit's settings and its keyboard and gamepad driving.
#pragma once

#include "platform/core/engine.h"
#include "platform/vehicle/truck_tuning.h"

namespace hl {

/// How fast button inputs (on-screen buttons, keys) rise while held and fall
/// after release, in input units a second.
class VehicleKitSettings : public Component {
  public:
    static constexpr const char* kTypeName = "VehicleKitSettings";
    static void describe(Describe<VehicleKitSettings>& d);

    float sensitivity = 3.0f;
    float gravity = 3.0f;

    /// The kit-wide settings: the first instance enabled in a scene while it
    /// lives, else the built-in defaults.
    static VehicleKitSettings& current();
    /// The class-wide instance; a later one never replaces a live first one.
    static Ref<VehicleKitSettings> instance;

    void on_enable() override;
};

/// Keys and gamepad axes as driving inputs. Keys are buttons that rise and
/// fall at the kit's rates: "Up" or "W" gas, "Down" or "S" brake, "Left" or
/// "A" and "Right" or "D" steer, "Space" handbrake. Gamepad axes "gas",
/// "brake" (0 to 1) and "steer" (-1 to 1) pass straight through; the larger
/// of key and axis wins.
class KeyboardDriving {
  public:
    VehicleInput update(const Input& input, const VehicleKitSettings& rates, float dt);
    void reset() { keys_ = {}; }

  private:
    VehicleInput keys_;
};

}  // namespace hl
