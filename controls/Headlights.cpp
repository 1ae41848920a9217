/*
 * Each update compares the lamps' active state with whether the button shows the Lit sprite,
 * switching them only on a difference; an unset button or unnamed Lit counts as off.
 */
#include "controls/Headlights.h"

namespace hl {

void Headlights::describe(Describe<Headlights>& d) {
    d.field("Lamps", &Headlights::Lamps)
        .field("Switch", &Headlights::Switch)
        .field("Lit", &Headlights::Lit);
}

bool Headlights::on() const {
    const Image* face = Switch.get_or_null();
    return face && !Lit.name.empty() && face->sprite == Lit;
}

void Headlights::update() {
    Object* lamps = Lamps.get_or_null();
    if (lamps && lamps->active_self() != on()) lamps->set_active(on());
}

}  // namespace hl
