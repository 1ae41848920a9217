/*
 * Places interface elements in window pixels and runs the operations bound to them. Layout is
 * worked out afresh on request: a rectangle takes the rectangle of its nearest placed ancestor,
 * recursing up to a canvas, then applies the canvas scale to its own offset and size. Clicks,
 * presses and releases end in one shared call loop, which reports a bad binding as a fault and
 * carries on.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/settings_link.h"

namespace hl {

void Canvas::describe(Describe<Canvas>& d) {
    d.field("referenceWidth", &Canvas::reference_width)
        .field("referenceHeight", &Canvas::reference_height)
        .field("match", &Canvas::match)
        .field("sortOrder", &Canvas::sort_order)
        .field("minWidth", &Canvas::min_width);
}

void UiRect::describe(Describe<UiRect>& d) {
    d.field("anchorMin", &UiRect::anchor_min)
        .field("anchorMax", &UiRect::anchor_max)
        .field("pivot", &UiRect::pivot)
        .field("offset", &UiRect::offset)
        .field("size", &UiRect::size);
}

float Canvas::scale(float window_w, float window_h) const {
    float sx = window_w / std::max(1.0f, reference_width);
    float sy = window_h / std::max(1.0f, reference_height);
    float m = std::clamp(match, 0.0f, 1.0f);
    // A weighted geometric mean of the two ratios. A reference of 1280 by 720 in a 2560 by 720
    // window gives sx 2 and sy 1, so a match of 0.5 yields about 1.41. The 1e-6 floor keeps the
    // logarithm finite for a window of no size.
    const float blend =
        std::exp(std::log(std::max(sx, 1e-6f)) * (1 - m) + std::log(std::max(sy, 1e-6f)) * m);
    // With min_width 1200 in a window 600 wide the scale is at most 0.5, whatever the blend gave.
    return min_width > 0 ? std::min(blend, window_w / min_width) : blend;
}

Rect UiRect::screen_rect(float window_w, float window_h) const {
    const Object& self = object();
    // A canvas covers the whole window whatever its own rectangle says.
    if (self.get<Canvas>()) return {0, 0, window_w, window_h};
    // The parent rectangle is that of the nearest ancestor with a rectangle
    // or a canvas; objects in between only group.
    Rect p{0, 0, window_w, window_h};
    const Object* up = self.parent();
    while (up && !up->get<Canvas>() && !up->get<UiRect>()) up = up->parent();
    // When the nearest placed ancestor is a canvas, p stays the whole window, which is what the
    // canvas itself would return.
    if (up && !up->get<Canvas>()) p = up->get<UiRect>()->screen_rect(window_w, window_h);
    float scale = 1.0f;
    // The nearest canvas sets the scale; without one, units are pixels. Only offset and size are
    // scaled below, because the parent's rectangle is already in pixels.
    for (const Object* o = self.parent(); o; o = o->parent())
        if (const Canvas* c = o->get<Canvas>()) {
            scale = c->scale(window_w, window_h);
            break;
        }
    float x0 = p.x + p.w * anchor_min.x, x1 = p.x + p.w * anchor_max.x;
    float y0 = p.y + p.h * anchor_min.y, y1 = p.y + p.h * anchor_max.y;
    float w = (x1 - x0) + size.x * scale;
    float h = (y1 - y0) + size.y * scale;
    // The pivot is placed first and the corner derived from it. In a parent 1280 wide, with both
    // anchors and the pivot at 0.5, size 100, no offset and scale 1, px is 640 and the left edge
    // 590.
    float px = x0 + (x1 - x0) * pivot.x + offset.x * scale;
    float py = y0 + (y1 - y0) * pivot.y + offset.y * scale;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

void Text::describe(Describe<Text>& d) {
    d.field("text", &Text::text_)
        .field("fontSize", &Text::font_size)
        .field("color", &Text::color)
        .field("align", &Text::align)
        .field("bold", &Text::bold)
        .field("font", &Text::font)
        .field("raycastTarget", &Text::raycast_target);
}

void Text::set_text(const std::string& t) {
    // Setting the same label again, even every frame, adds nothing to the journal.
    if (t == text_) return;
    text_ = t;
    engine().journal().event("text").str("path", object().path()).str("value", t);
}

void Image::describe(Describe<Image>& d) {
    d.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("fill", &Image::fill)
        .field("raycastTarget", &Image::raycast_target);
}

void call_all(Component& owner, const std::vector<UiCall>& calls, const char* what) {
    // Copied: an operation may rebind or destroy the owner's list.
    std::vector<UiCall> list = calls;
    for (const UiCall& call : list) {
        // Resolved just before its own call, since an earlier call in the list may have destroyed
        // it.
        Component* target = call.target.get_or_null();
        if (!target) {
            owner.engine().report_fault(&owner, what, "bound target is empty or destroyed");
            continue;
        }
        if (!owner.engine().call(*target, call.op, call.arg))
            owner.engine().report_fault(
                &owner, what, target->type_name() + " has no operation '" + call.op + "'");
    }
}

void Button::describe(Describe<Button>& d) {
    d.field("interactable", &Button::interactable).field("onClick", &Button::on_click);
}

void Button::click() {
    if (!interactable || !is_active()) return;
    call_all(*this, on_click, "click");
}

void EventTrigger::describe(Describe<EventTrigger>& d) {
    d.field("onPointerDown", &EventTrigger::on_down).field("onPointerUp", &EventTrigger::on_up);
}

void EventTrigger::on_pointer_down(const PointerEvent&) {
    call_all(*this, on_down, "pointer down");
}
void EventTrigger::on_pointer_up(const PointerEvent&) {
    call_all(*this, on_up, "pointer up");
}

void Slider::describe(Describe<Slider>& d) {
    d.field("value", &Slider::value)
        .field("minValue", &Slider::min_value)
        .field("maxValue", &Slider::max_value)
        .field("interactable", &Slider::interactable);
}

void Slider::set_value(float v) {
    // The limits must be in order: std::clamp is undefined when min_value exceeds max_value.
    value = std::clamp(v, min_value, max_value);
}

void register_ui_classes() {
    auto& r = Registry::get();
    r.add<Canvas>();
    r.add<UiRect>();
    r.add<Text>();
    r.add<Image>();
    r.add<Button>();
    r.add<Slider>();
    r.add<EventTrigger>();
    r.add<SettingsLink>();
}

}  // namespace hl
