#include "taxi/Taxi_Mode.h"

#include "menu/MM_Manager.h"

namespace hl {

void Taxi_Mode::describe(Describe<Taxi_Mode>& d) {
    d.field("Menu", &Taxi_Mode::Menu);
    d.op("Choose", &Taxi_Mode::Choose);
}

void Taxi_Mode::first_frame() {
    // Written only when set, so that a menu visit outside the taxi mode
    // leaves the store untouched.
    if (prefs().get(kShiftKey) == 0) return;
    prefs().set(kShiftKey, 0);
    prefs().save();
}

void Taxi_Mode::Choose() {
    prefs().set(kShiftKey, 1);
    // A shift is arranged on the setup of the first "Cargo" level, which has
    // no opening scene to run.
    Menu->level_Select(0);
}

}  // namespace hl
