/*
 * Turns each change of an overlay panel from hidden to shown into a timed dip to black. Loading a
 * scene rebuilds the list of panels; after that, frame_end advances the ages and compares each
 * panel's state with the one it stored the frame before. The queries only read what the latest
 * frame_end left, so drawing does not move the fade on.
 */
#include "app/windowed/transition.h"

#include <algorithm>

namespace hl::app {

TransitionFade::TransitionFade(Engine& e) : engine_(e) {
    e.add_system(this);
}
TransitionFade::~TransitionFade() {
    engine_.remove_system(this);
}

void TransitionFade::add(Object* o) {
    if (!o) return;
    for (const Overlay& v : overlays_)
        if (v.object.get_or_null() == o) return;
    Overlay v;
    v.object = Ref<Object>(o, "Black_Panel");
    // A panel already showing at load is stored as shown with its age still huge, so it starts no
    // dip and has full opacity.
    v.shown = o->active_in_hierarchy();
    overlays_.push_back(v);
}

void TransitionFade::scene_loaded(Engine& e) {
    overlays_.clear();
    fade_age_ = 1e9f;
    e.for_each_object([&](Object& o) {
        if (o.name() == "Black_Panel") add(&o);
        for (const auto& c : o.components()) {
            const FieldInfo* f = c->info().field("Black_Panel");
            if (f && f->kind == FieldKind::ObjectRef)
                add(static_cast<Ref<Object>*>(f->member(*c))->get_or_null());
        }
    });
}

void TransitionFade::frame_end(Engine& e) {
    const float dt = e.clock().delta_time();
    fade_age_ += dt;
    for (Overlay& v : overlays_) {
        const Object* o = v.object.get_or_null();
        const bool shown = o && o->active_in_hierarchy();
        v.age += dt;
        if (shown && !v.shown) {
            // Shown again at 0.75 s, black() is 1 - 0.25 / 0.5 = 0.5, so the dip restarts at 0.5 *
            // 0.3 = 0.15 s, where black() is 0.5 again.
            v.age = 0;
            // Start from the black already on screen, so a quick hide and
            // show does not flash.
            fade_age_ = black() * kDown;
        }
        v.shown = shown;
    }
}

float TransitionFade::black() const {
    const float t = fade_age_;
    if (t < kDown) return t / kDown;
    if (t < kHold) return 1.0f;
    if (t < kUp) return 1.0f - (t - kHold) / (kUp - kHold);
    return 0.0f;
}

float TransitionFade::opacity(const Object& o) const {
    float out = 1.0f;
    for (const Overlay& v : overlays_) {
        const Object* panel = v.object.get_or_null();
        if (!panel || !v.shown) continue;
        for (const Object* p = &o; p; p = p->parent())
            if (p == panel) out = std::min(out, std::clamp(v.age / kDown, 0.0f, 1.0f));
    }
    return out;
}

bool TransitionFade::is_overlay(const Object& o) const {
    for (const Overlay& v : overlays_)
        if (v.object.get_or_null() == &o) return true;
    return false;
}

}  // namespace hl::app
