/*
 * Adds the driving-control and ad script classes to the shared registry by type; a further script
 * class here needs its own line.
 */
#include "controls/register.h"

#include "controls/Banner_Ads.h"
#include "controls/Driving_Screen.h"
#include "controls/Headlights.h"
#include "controls/Speed_Readout.h"
#include "controls/Vex_UIController.h"

namespace hl {

void register_controls_scripts() {
    Registry::get().add<Vex_UIController>();
    Registry::get().add<Banner_Ads>();
    Registry::get().add<Speed_Readout>();
    Registry::get().add<Driving_Screen>();
    Registry::get().add<Headlights>();
}

}  // namespace hl
