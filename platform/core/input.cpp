/*
 * Keeps the latest state of keys, axes and pointer beside a per-frame record of presses, pointer
 * events and movement. Lookups give false or 0 for an unknown name, and end_frame() empties only
 * the per-frame part.
 */
#include "platform/core/input.h"

namespace hl {

void Input::set_key(std::string_view name, bool down) {
    auto it = keys_.find(name);
    bool was = it != keys_.end() && it->second;
    keys_[std::string(name)] = down;
    // Key repeat while held adds no press, and a release in the same frame leaves it recorded.
    if (down && !was) pressed_[std::string(name)] = true;
}

bool Input::key(std::string_view name) const {
    auto it = keys_.find(name);
    return it != keys_.end() && it->second;
}

bool Input::key_pressed(std::string_view name) const {
    auto it = pressed_.find(name);
    return it != pressed_.end() && it->second;
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::push_pointer(PointerEvent e) {
    if (e.id == 0 || touches_ <= 1) {
        pointer_dx_ += e.x - pointer_x_;
        pointer_dy_ += e.y - pointer_y_;
        // The jump to a new contact is not movement: from x 10 to a Down at 200, the 190 is
        // dropped.
        if (e.kind == PointerEvent::Down) pointer_dx_ = pointer_dy_ = 0;
        pointer_x_ = e.x;
        pointer_y_ = e.y;
    }
    if (e.kind == PointerEvent::Down) {
        pointer_held_ = true;
        if (e.id != 0) ++touches_;
    } else if (e.kind == PointerEvent::Up) {
        if (e.id != 0 && touches_ > 0) --touches_;
        pointer_held_ = touches_ > 0;
    }
    pointer_events_.push_back(e);
}

void Input::end_frame() {
    pressed_.clear();
    pointer_events_.clear();
    pointer_dx_ = pointer_dy_ = 0;
}

}  // namespace hl
