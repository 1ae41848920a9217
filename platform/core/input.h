// Player input as the game sees it. The front end (or, headless, the scenario
// player) writes keys, axes and pointer events; scripts and engine systems
// read them during the frame.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace hl {

struct PointerEvent {
    enum Kind { Down, Up, Move } kind = Down;
    int id = 0;          // 0 for the mouse, the finger id for touches
    float x = 0, y = 0;  // window pixels, origin top left
};

class Input {
  public:
    /// Key names: "Up", "Down", "Left", "Right", "W", "A", "S", "D", "Space",
    /// "Escape", "Return", ... (SDL's key names).
    void set_key(std::string_view name, bool down);
    bool key(std::string_view name) const;
    /// Pressed during this frame.
    bool key_pressed(std::string_view name) const;

    /// Analogue axes in [-1, 1] or [0, 1]: "steer", "gas", "brake", "handbrake".
    void set_axis(std::string_view name, float v) { axes_[std::string(name)] = v; }
    float axis(std::string_view name) const;

    void push_pointer(PointerEvent e);
    /// Pointer events of this frame, in order.
    const std::vector<PointerEvent>& pointer_events() const { return pointer_events_; }
    /// Mouse or primary touch: position, held, and movement during this frame.
    Vec3 pointer_position() const { return {pointer_x_, pointer_y_, 0}; }
    bool pointer_held() const { return pointer_held_; }
    Vec3 pointer_delta() const { return {pointer_dx_, pointer_dy_, 0}; }
    int touch_count() const { return touches_; }

    /// True on phones and tablets; the desktop build says false.
    bool mobile_platform() const { return mobile_; }
    void set_mobile_platform(bool m) { mobile_ = m; }

    /// Clears per-frame state; called by the engine at the end of a frame.
    void end_frame();

  private:
    std::map<std::string, bool, std::less<>> keys_;
    std::map<std::string, bool, std::less<>> pressed_;
    std::map<std::string, float, std::less<>> axes_;
    std::vector<PointerEvent> pointer_events_;
    float pointer_x_ = 0, pointer_y_ = 0, pointer_dx_ = 0, pointer_dy_ = 0;
    bool pointer_held_ = false;
    int touches_ = 0;
    bool mobile_ = false;
};

}  // namespace hl
