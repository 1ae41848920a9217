// The player's settings panel: an overlay the windowed game draws over
// everything, opened by a scene's settings button (hl::SettingsLink) or by
// Esc where there is nothing to go back to. While it is open it takes every
// pointer, key and gamepad button; the game behind it keeps its frames.
//
// Left, the settings: fullscreen, render scale, graphics quality, the three
// volumes, the driving controls' scheme, house ads, the frame-rate counter,
// the rear view, the rolling brake and the ghost. Right, the
// bindings: two keys and two gamepad buttons per action. A slot pressed (or
// chosen with Enter) waits for the next key or button, which takes the
// slot; Backspace or Delete empties it, Esc leaves it as it was. A key or
// button bound to two actions shows red in both, with a line naming them.
//
// Mouse and touch: a value's "<" and ">" ends step it, its middle steps it
// on. Keys: arrows (or the d-pad) move among the values and slots, Left and
// Right step a value, Enter (A) presses, Esc (B) closes. Every change is
// handed to on_change at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/frontend/renderer.h"
#include "app/settings.h"
#include "platform/ui/ui.h"

union SDL_Event;

namespace hl::app {

class SettingsPanel {
  public:
    /// The rows of the left column, top to bottom.
    enum Row {
        Fullscreen,
        RenderScale,
        GraphicsQuality,
        MasterVolume,
        MusicVolume,
        EffectsVolume,
        Scheme,
        Ads,
        FpsCounter,
        RearInset,
        RollingBrake,
        Ghosts
    };
    static constexpr int kRowCount = 12;

    /// One thing on the panel a player can press.
    struct Item {
        enum Kind { Value, KeySlot, PadSlot, ResetBindings, Done } kind = Value;
        int row = 0;   // Value: the Row; slots: the Action
        int slot = 0;  // slots: which of the action's slots
        bool operator==(const Item&) const = default;
    };

    explicit SettingsPanel(const frontend::Renderer& renderer) : renderer_(renderer) {}

    void open(const Settings& current);
    void close();
    bool is_open() const { return open_; }
    const Settings& settings() const { return settings_; }

    /// Handles an event while the panel is open; returns true for every
    /// input event then (nothing reaches the game).
    bool handle(const SDL_Event& e);
    /// The window's logical size, for the layout.
    void set_window_size(float w, float h) {
        w_ = w;
        h_ = h;
    }
    void draw(frontend::UiList& out) const;

    /// Where an item lies in the window (logical pixels).
    Rect box(const Item& item) const;
    /// The value row's text as shown ("On", "80%", "Steering wheel").
    std::string value_text(Row r) const;
    /// The slot waiting for a key or button, if any.
    std::optional<Item> capturing() const { return capture_; }
    /// The conflict line shown under the bindings, empty when there is none.
    std::string conflict_line() const;
    const Item& focused() const { return items_[focus_]; }

    /// Every change, with the settings as they are now.
    std::function<void(const Settings&)> on_change;
    /// After the panel closed.
    std::function<void()> on_close;

  private:
    struct Layout {
        float scale = 1, ox = 0, oy = 0;
        Rect map(float x, float y, float w, float h) const {
            return {ox + x * scale, oy + y * scale, w * scale, h * scale};
        }
    };
    Layout layout() const;
    void build_items();
    void press(const Item& item, float x_in_box);
    void step(Row r, int dir);
    void bind(const std::string& name, bool pad);
    void clear_slot(const Item& item);
    void changed();
    void move(int dx, int dy);
    void pointer(float x, float y);
    bool key_down(const SDL_Event& e);
    void pad_down(int button);
    void text(frontend::UiList& out, const std::string& s, Rect box, float size, Color c,
              frontend::Align align, bool bold = false) const;
    std::string& slot_name(const Item& item);
    const std::string& slot_name(const Item& item) const;
    bool slot_conflicts(const Item& item) const;

    const frontend::Renderer& renderer_;
    Settings settings_;
    bool open_ = false;
    float w_ = 1280, h_ = 720;
    std::vector<Item> items_;
    std::size_t focus_ = 0;
    std::optional<Item> capture_;
};

}  // namespace hl::app
