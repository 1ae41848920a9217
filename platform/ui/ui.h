// The 2D interface: a canvas of rectangles with anchors, labels, images,
// buttons and sliders, and the pointer events that reach them. Data and
// behaviour only: the front end draws it. Layout is in canvas units of the
// canvas's reference size, scaled to the window (see UiRect::screen_rect).
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace hl {

/// A sprite, named by its asset name.
struct Sprite {
    static constexpr const char* kAssetKind = "sprite";
    std::string name;
    bool operator==(const Sprite&) const = default;
};

/// A font, named by its asset name; empty for the front end's default.
struct Font {
    static constexpr const char* kAssetKind = "font";
    std::string name;
    bool operator==(const Font&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // origin top left
    bool contains(float px, float py) const {
        return px >= x && py >= y && px < x + w && py < y + h;
    }
};

/// The root of a UI tree: its reference size is scaled to fit the window.
class Canvas : public Component {
  public:
    static constexpr const char* kTypeName = "Canvas";
    static void describe(Describe<Canvas>& d);
    float reference_width = 1280, reference_height = 720;
    /// How the reference size is matched: 0 to the width, 1 to the height.
    float match = 0.5f;
    int sort_order = 0;
    /// Canvas units across that always fit the window: in a window narrower
    /// than the blend allows for, the scale shrinks so that a layout this
    /// wide stays on screen. 0 for no such floor.
    float min_width = 0;
    /// Window pixels per canvas unit in a window of the given size: a blend
    /// of matching the width and the height, in log space as the eye judges
    /// size, at most what keeps `min_width` on screen.
    float scale(float window_w, float window_h) const;
};

/// Placement of a UI element inside its parent, in the manner of anchors:
/// `anchor_min`/`anchor_max` are fractions of the parent (x right, y down),
/// `offset` moves the pivot, `size` adds to the anchored span.
class UiRect : public Component {
  public:
    static constexpr const char* kTypeName = "RectTransform";
    static void describe(Describe<UiRect>& d);
    Vec3 anchor_min{0.5f, 0.5f, 0};
    Vec3 anchor_max{0.5f, 0.5f, 0};
    Vec3 pivot{0.5f, 0.5f, 0};
    Vec3 offset{};
    Vec3 size{100, 100, 0};

    /// The element's rectangle in window pixels for a window of the given size.
    Rect screen_rect(float window_w, float window_h) const;
};

/// Implemented by elements that take pointer events.
class PointerTarget {
  public:
    virtual ~PointerTarget() = default;
    virtual void on_pointer_down(const PointerEvent&) {}
    virtual void on_pointer_up(const PointerEvent&) {}
    /// Whether a press on this element is taken (buttons that are not
    /// interactable still take the press, as a player touching them would).
    virtual bool takes_pointer() const { return true; }
};

class Text : public Component {
  public:
    static constexpr const char* kTypeName = "Text";
    static void describe(Describe<Text>& d);
    const std::string& text() const { return text_; }
    /// Sets the label; journaled as `text` when it changes.
    void set_text(const std::string& t);
    int font_size = 28;
    Color color{1, 1, 1, 1};
    /// "left", "center" or "right".
    std::string align = "center";
    bool bold = false;
    Font font;
    /// Labels let presses through to what lies behind them unless set.
    bool raycast_target = false;

  private:
    std::string text_;
};

class Image : public Component {
  public:
    static constexpr const char* kTypeName = "Image";
    static void describe(Describe<Image>& d);
    Sprite sprite;
    Color color{1, 1, 1, 1};
    /// Fraction shown, for progress bars (0 to 1, left to right).
    float fill = 1.0f;
    bool raycast_target = true;
    void set_sprite(const Sprite& s) { sprite = s; }
    void set_color(Color c) { color = c; }
};

/// One operation a button calls when clicked.
using UiCall = OpCall;

/// Calls every bound operation in order, reporting an empty target or an
/// unknown operation as a fault of `owner`.
void call_all(Component& owner, const std::vector<UiCall>& calls, const char* what);

class Button : public Component, public PointerTarget {
  public:
    static constexpr const char* kTypeName = "Button";
    static void describe(Describe<Button>& d);
    bool interactable = true;
    std::vector<UiCall> on_click;

    /// A tap: calls every bound operation in order when interactable.
    void click();
    bool pressed() const { return pressed_; }
    /// A press followed by a release on the same button is a click; the UI
    /// system decides that and calls click().
    void on_pointer_down(const PointerEvent&) override { pressed_ = true; }
    void on_pointer_up(const PointerEvent&) override { pressed_ = false; }

  private:
    bool pressed_ = false;
};

class Slider : public Component, public PointerTarget {
  public:
    static constexpr const char* kTypeName = "Slider";
    static void describe(Describe<Slider>& d);
    float value = 0, min_value = 0, max_value = 1;
    bool interactable = true;
    void set_value(float v);
};

/// Calls operations bound in the scene when its element is pressed and
/// released (a pedal's press and release).
class EventTrigger : public Component, public PointerTarget {
  public:
    static constexpr const char* kTypeName = "EventTrigger";
    static void describe(Describe<EventTrigger>& d);
    std::vector<UiCall> on_down, on_up;
    void on_pointer_down(const PointerEvent&) override;
    void on_pointer_up(const PointerEvent&) override;
};

void register_ui_classes();

}  // namespace hl
