#include "controls/register.h"

#include "controls/Banner_Ads.h"
#include "controls/Vex_UIController.h"

namespace hl {

void register_controls_scripts() {
    Registry::get().add<Vex_UIController>();
    Registry::get().add<Banner_Ads>();
}

}  // namespace hl
