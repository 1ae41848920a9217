// Pointer routing: turns the frame's pointer events into pointer-down and
// pointer-up calls on the front-most UI element under the pointer, and a
// press then release on the same button into a click.
//
// Front to back: canvases of higher sort order lie in front of lower ones;
// within a canvas, later siblings (and children) lie in front of earlier
// ones. Hidden elements, and elements that are not raycast targets, take
// nothing. A raycast target is an element whose image (or label) has its
// raycast target flag set or, without either, one with a pointer target
// (button, slider, event trigger, a script that takes pointer events) that
// takes the pointer. The press goes to the nearest pointer target at or
// above the element hit, and the release to the same element.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "platform/ui/ui.h"

namespace hl {

class UiSystem : public System {
  public:
    /// Adds itself to the engine's systems while it lives.
    explicit UiSystem(Engine& e);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// The window that pointer coordinates and layout refer to (pixels).
    void set_window_size(float w, float h);
    float window_width() const { return w_; }
    float window_height() const { return h_; }

    void input(Engine&) override;
    void scene_unloading(Engine&) override { pressed_.clear(); }

    /// Routes the pointer events pushed since the last routing now, between
    /// frames, as a scenario's presses are; the next frame's input step then
    /// routes only those pushed after. The windowed game routes each turn
    /// this way, so a press has its effects at the same point of a run as
    /// the `down` or `up` of its recorded scenario.
    void route_pending(Engine& e);

    /// Told of every routed press and release: the pointer target it went
    /// to (nullptr when none took it) and, for a release, whether it made a
    /// click. Moves are not told.
    using RouteListener = std::function<void(const PointerEvent& e, Object* target, bool clicked)>;
    void set_route_listener(RouteListener fn) { listener_ = std::move(fn); }

    /// The element's rectangle in window pixels; false when it has no
    /// rectangle under a canvas.
    bool rect_of(const Object& o, Rect& out) const;

    struct Hit {
        Object* element = nullptr;  // front-most raycast target under the point
        Object* handler = nullptr;  // the pointer target the event goes to
    };
    Hit hit(float x, float y) const;

    /// A finger pressed on, released from, or tapped on `o`, as a player
    /// would at its centre. False, with the reason in `why`, when a player
    /// could not: `o` is hidden, takes no pointer events, or lies under
    /// another element. Used by scenarios.
    bool down(Object& o, std::string* why = nullptr);
    bool up(Object& o, std::string* why = nullptr);
    bool click(Object& o, std::string* why = nullptr);

  private:
    void pointer_down(const PointerEvent& e);
    void pointer_up(const PointerEvent& e);
    void pointer_move(const PointerEvent& e);
    void deliver(Object& handler, const PointerEvent& e);
    void click_buttons(Object& handler);
    void drag_sliders(Object& handler, const PointerEvent& e);
    /// The pointer target a press on `o` reaches and the event a finger at
    /// its centre makes; false with the reason when there is none.
    bool reach(Object& o, PointerEvent::Kind kind, Object*& handler, PointerEvent& e,
               std::string* why) const;

    Engine& engine_;
    float w_ = 1280, h_ = 720;
    void route(const PointerEvent& e);

    std::map<int, Ref<Object>> pressed_;
    std::size_t routed_ = 0;  // events of this frame already routed by route_pending
    RouteListener listener_;
};

}  // namespace hl
