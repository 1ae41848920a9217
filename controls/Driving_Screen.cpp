#include "controls/Driving_Screen.h"

#include "platform/ui/ui.h"

namespace hl {

void Driving_Screen::describe(Describe<Driving_Screen>& d) {
    d.field("Vex_Canvas", &Driving_Screen::Vex_Canvas)
        .field("Black_Panel", &Driving_Screen::Black_Panel)
        .field("Hide", &Driving_Screen::Hide);
}

bool Driving_Screen::in_sequence() const {
    const Object* overlay = Black_Panel.get_or_null();
    const Object* controls = Vex_Canvas.get_or_null();
    return (overlay && overlay->active_self()) || (controls && !controls->active_self());
}

// After every frame's routines, so that a step that swaps the overlay and the
// controls is seen once, as a whole, before anything is drawn.
void Driving_Screen::late_update() {
    const bool sequence = in_sequence();
    if (sequence == hidden_) return;
    hidden_ = sequence;
    show_driving_screen(!sequence);
}

void Driving_Screen::show_driving_screen(bool show) {
    for (const Ref<Object>& part : Hide)
        if (Object* o = part.get_or_null()) o->set_active(show);
    if (Object* controls = Vex_Canvas.get_or_null())
        if (Canvas* c = controls->get<Canvas>()) c->set_enabled(show);
}

}  // namespace hl
