/*
 * Routes pointer events to interface components. A hit test finds the front-most element under the
 * point, a climb through its ancestors finds the object that handles it, and pressed_ remembers
 * that object per pointer id until the release. Scenario presses enter through reach, which works
 * out the event a finger at the element's centre would make, and then share the same delivery,
 * slider and click steps. The count in routed_ keeps an event from being routed by both
 * route_pending and input.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

namespace hl {

namespace {

// PointerTarget is not a base of Component, so the dynamic_cast looks across the whole object for
// it.
PointerTarget* live_target(Component& c) {
    if (!c.is_active()) return nullptr;
    return dynamic_cast<PointerTarget*>(&c);
}

bool has_target(const Object& o) {
    for (const auto& c : o.components())
        if (live_target(*c)) return true;
    return false;
}

// The first active kind decides alone: an active image with its flag cleared makes the object no
// raycast target even if it also holds a button. A hit on a child can still climb to that button.
bool is_raycast_target(const Object& o) {
    if (const Image* img = o.get<Image>(); img && img->is_active()) return img->raycast_target;
    if (const Text* txt = o.get<Text>(); txt && txt->is_active()) return txt->raycast_target;
    for (const auto& c : o.components())
        if (PointerTarget* t = live_target(*c); t && t->takes_pointer()) return true;
    return false;
}

bool under_canvas(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (p->get<Canvas>()) return true;
    return false;
}

/// The object a press on `o` reaches: `o` or its nearest ancestor with a
/// pointer target, up to the canvas.
Object* handler_of(Object& o) {
    // The target test comes before the canvas test, so a canvas object can itself be the handler.
    for (Object* p = &o; p; p = p->parent()) {
        if (has_target(*p)) return p;
        if (p->get<Canvas>()) break;
    }
    return nullptr;
}

/// Components to call, taken before any callback can add more.
std::vector<Component*> snapshot(const Object& o) {
    std::vector<Component*> out;
    for (const auto& c : o.components()) out.push_back(c.get());
    return out;
}

}  // namespace

UiSystem::UiSystem(Engine& e) : engine_(e) {
    e.add_system(this);
}
UiSystem::~UiSystem() {
    engine_.remove_system(this);
}

void UiSystem::set_window_size(float w, float h) {
    w_ = std::max(1.0f, w);
    h_ = std::max(1.0f, h);
}

bool UiSystem::rect_of(const Object& o, Rect& out) const {
    const UiRect* r = o.get<UiRect>();
    // On failure the caller's rectangle is left untouched.
    if (!r || !under_canvas(o)) return false;
    out = r->screen_rect(w_, h_);
    return true;
}

UiSystem::Hit UiSystem::hit(float x, float y) const {
    std::vector<Object*> canvases;
    engine_.for_each_object([&](Object& o) {
        if (!o.active_in_hierarchy()) return;
        const Canvas* c = o.get<Canvas>();
        if (!c || !c->is_active()) return;
        for (const Object* p = o.parent(); p; p = p->parent())
            if (p->get<Canvas>()) return;  // a nested canvas is part of its parent's tree
        canvases.push_back(&o);
    });
    // A stable sort keeps canvases of equal order in the order they were visited, so the later one
    // counts as in front.
    std::stable_sort(canvases.begin(), canvases.end(), [](Object* a, Object* b) {
        return a->get<Canvas>()->sort_order < b->get<Canvas>()->sort_order;
    });
    Hit best;
    // Walk back to front; whatever is hit later lies in front.
    std::vector<Object*> stack;
    for (Object* canvas : canvases) {
        // A depth-first walk with its own stack. Children are pushed in reverse so the first is
        // popped first: for overlapping siblings A then B, A is tested, then B, and B replaces it
        // as the best hit.
        stack.assign(1, canvas);
        while (!stack.empty()) {
            Object* o = stack.back();
            stack.pop_back();
            Rect r;
            // Children are visited whatever the outcome here, so one that sticks out of its
            // parent's rectangle can still be hit.
            if (is_raycast_target(*o) && rect_of(*o, r) && r.contains(x, y)) best.element = o;
            const auto& kids = o->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                if ((*it)->active_in_hierarchy()) stack.push_back(*it);
        }
    }
    // Found only for the front-most element, so an image without a handler blocks a button lying
    // behind it.
    if (best.element) best.handler = handler_of(*best.element);
    return best;
}

void UiSystem::input(Engine& e) {
    // Handlers may push no events, but copy anyway: the list belongs to input.
    std::vector<PointerEvent> events = e.input().pointer_events();
    // If route_pending has already routed three of five events, this handles indices 3 and 4. The
    // reset then makes the count start again with the next frame's list.
    for (std::size_t i = routed_; i < events.size(); ++i) route(events[i]);
    routed_ = 0;
}

void UiSystem::route_pending(Engine& e) {
    std::vector<PointerEvent> events = e.input().pointer_events();
    for (std::size_t i = routed_; i < events.size(); ++i) route(events[i]);
    // Takes the size of the copy, so an event pushed by a handler during this loop stays pending.
    routed_ = events.size();
}

void UiSystem::route(const PointerEvent& ev) {
    switch (ev.kind) {
        case PointerEvent::Down:
            pointer_down(ev);
            break;
        case PointerEvent::Up:
            pointer_up(ev);
            break;
        case PointerEvent::Move:
            pointer_move(ev);
            break;
    }
}

void UiSystem::pointer_down(const PointerEvent& e) {
    Hit h = hit(e.x, e.y);
    // Told before anything is delivered, and also when the press hit nothing. Presses made through
    // down and up do not reach the listener.
    if (listener_) listener_(e, h.handler, false);
    if (!h.handler) {
        // Forgets an older press of this pointer, so its next release does nothing.
        pressed_.erase(e.id);
        return;
    }
    pressed_[e.id] = Ref<Object>(h.handler);
    // Sliders move first, so the pointer-down handlers already see the new value.
    drag_sliders(*h.handler, e);
    deliver(*h.handler, e);
}

void UiSystem::pointer_up(const PointerEvent& e) {
    auto it = pressed_.find(e.id);
    if (it == pressed_.end()) return;
    Object* pressed = it->second.get_or_null();
    // Erased before any handler runs, because a handler may change the map, and the iterator must
    // not be used after that.
    pressed_.erase(it);
    if (!pressed || !pressed->active_in_hierarchy()) return;
    deliver(*pressed, e);
    // Tested after the release is delivered, so a handler that hides or moves the element can
    // prevent the click. Handlers are compared, not elements: pressing a button's label and
    // releasing on its icon still clicks.
    const bool clicked = hit(e.x, e.y).handler == pressed;
    if (listener_) listener_(e, pressed, clicked);
    if (clicked) click_buttons(*pressed);
}

void UiSystem::pointer_move(const PointerEvent& e) {
    auto it = pressed_.find(e.id);
    if (it == pressed_.end()) return;
    // No hit test here: a slider keeps following the finger that pressed it even outside its
    // rectangle.
    if (Object* pressed = it->second.get_or_null(); pressed && pressed->active_in_hierarchy())
        drag_sliders(*pressed, e);
}

void UiSystem::deliver(Object& handler, const PointerEvent& e) {
    for (Component* c : snapshot(handler)) {
        // Checked again for each component, since an earlier handler may have switched this one
        // off.
        PointerTarget* t = live_target(*c);
        if (!t) continue;
        if (e.kind == PointerEvent::Down)
            engine_.guard(c, "on_pointer_down", [&] { t->on_pointer_down(e); });
        else
            engine_.guard(c, "on_pointer_up", [&] { t->on_pointer_up(e); });
    }
}

void UiSystem::click_buttons(Object& handler) {
    for (Component* c : snapshot(handler))
        if (auto* b = dynamic_cast<Button*>(c); b && b->is_active()) b->click();
}

void UiSystem::drag_sliders(Object& handler, const PointerEvent& e) {
    Rect r;
    if (!rect_of(handler, r) || r.w <= 0) return;
    // With the rectangle at x 100 and 200 wide, a pointer at 150 gives 0.25, which sets a slider
    // from 0 to 10 to 2.5. Positions beyond the ends stop at the limits.
    float f = std::clamp((e.x - r.x) / r.w, 0.0f, 1.0f);
    for (Slider* s : handler.get_all<Slider>())
        if (s->is_active() && s->interactable)
            s->set_value(s->min_value + (s->max_value - s->min_value) * f);
}

bool UiSystem::reach(Object& o, PointerEvent::Kind kind, Object*& handler, PointerEvent& e,
                     std::string* why) const {
    auto fail = [&](const std::string& msg) {
        if (why) *why = o.path() + " " + msg;
        return false;
    };
    if (!o.active_in_hierarchy()) return fail("is hidden");
    handler = handler_of(o);
    if (!handler)
        return fail(
            "takes no pointer events: neither it nor an element above it has a button, slider, "
            "event trigger or pointer script");
    // Scenario events share pointer id 0, which is how up finds the press that down recorded.
    e = PointerEvent{kind, 0, 0, 0};
    Rect r;
    if (!rect_of(o, r)) return true;  // built without a layout: nothing can cover it
    e.x = r.x + r.w * 0.5f;
    e.y = r.y + r.h * 0.5f;
    Hit h = hit(e.x, e.y);
    // Being covered by something with the same handler, such as a button's own label, does not
    // count as covered.
    if (h.handler == handler) return true;
    std::string at = " at (" + std::to_string(static_cast<int>(e.x)) + ", " +
                     std::to_string(static_cast<int>(e.y)) + ")";
    if (!h.element) return fail("cannot be reached: nothing takes the pointer at its centre" + at);
    return fail("is covered by " + h.element->path() + at);
}

bool UiSystem::down(Object& o, std::string* why) {
    Object* handler;
    PointerEvent e;
    if (!reach(o, PointerEvent::Down, handler, e, why)) return false;
    pressed_[e.id] = Ref<Object>(handler);
    drag_sliders(*handler, e);
    deliver(*handler, e);
    return true;
}

bool UiSystem::up(Object& o, std::string* why) {
    Object* handler;
    PointerEvent e;
    if (!reach(o, PointerEvent::Up, handler, e, why)) return false;
    auto it = pressed_.find(e.id);
    // The release is delivered even without an earlier press, but a click needs the recorded press
    // to be on this same handler.
    bool was_pressed = it != pressed_.end() && it->second.get_or_null() == handler;
    if (it != pressed_.end()) pressed_.erase(it);
    deliver(*handler, e);
    if (was_pressed) click_buttons(*handler);
    return true;
}

bool UiSystem::click(Object& o, std::string* why) {
    // The release checks reach again, so a press that hides or covers the element makes this
    // return false after the press has taken effect.
    return down(o, why) && up(o, why);
}

}  // namespace hl
