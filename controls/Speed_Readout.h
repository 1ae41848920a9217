// The driving screen's speedometer: the player's truck's speed in km/h and
// its gear (R, N, 1 and up) on two labels. A label is set only when what it
// shows changes, so the journal gets a line per change, not per frame.
#pragma once

#include <string>

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class Speed_Readout : public Script {
  public:
    static constexpr const char* kTypeName = "Speed_Readout";
    static void describe(Describe<Speed_Readout>& d);

    Ref<Text> Speed;
    Ref<Text> Gear;

    void update() override;

    /// The speed as shown: whole km/h, forward or backward alike.
    static std::string speed_text(float kmh);
    /// The gear as shown: "R" in reverse, "N" standing with no gas given,
    /// else the forward gear's number.
    static std::string gear_text(int gear, float kmh, float gas);
};

}  // namespace hl
