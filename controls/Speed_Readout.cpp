/*
 * Each update reads the player's vehicle and turns its speed and gear into text for two labels,
 * either of which may be unset; with no vehicle they show 0 and N.
 */
#include "controls/Speed_Readout.h"

#include <cmath>

#include "platform/vehicle/vehicle_controller.h"

namespace hl {

namespace {
constexpr float kStandingKmh = 1.0f;
constexpr float kNoGas = 0.05f;
}  // namespace

void Speed_Readout::describe(Describe<Speed_Readout>& d) {
    d.field("Speed", &Speed_Readout::Speed).field("Gear", &Speed_Readout::Gear);
}

std::string Speed_Readout::speed_text(float kmh) {
    // Dropping the sign shows reversing as a positive speed, rounded to nearest: -12.6 gives 13.
    return std::to_string(static_cast<int>(std::lround(std::fabs(kmh))));
}

std::string Speed_Readout::gear_text(int gear, float kmh, float gas) {
    if (gear < 0) return "R";
    // Both must be low: at 0.4 km/h with gas at 0.2 the gear number shows.
    if (std::fabs(kmh) < kStandingKmh && gas < kNoGas) return "N";
    return std::to_string(gear);
}

// Text::set_text journals only a change, so setting every frame is cheap and
// quiet while the shown value holds.
void Speed_Readout::update() {
    const VehicleController* truck = VehicleController::player(engine());
    const float kmh = truck ? truck->speed_kmh() : 0.0f;
    if (Text* s = Speed.get_or_null()) s->set_text(speed_text(kmh));
    if (Text* g = Gear.get_or_null())
        g->set_text(gear_text(truck ? truck->gear() : 1, kmh, truck ? truck->applied().gas : 0.0f));
}

}  // namespace hl
