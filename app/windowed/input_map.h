// Player input for the windowed game: SDL's keyboard, mouse, touch and game
// controller events become the engine's keys, axes and pointer events.
//
// - Keys and gamepad buttons do what the player's bindings say
//   (app/bindings.h): a bound key reaches the engine as its action's key
//   name ("Up" for the gas, whichever key it was), so the vehicle kit drives
//   from it; other keys go by SDL's key names, except the driving names,
//   which only bound keys make. F3, F11, F12 and Alt+Enter are the app's.
// - Game controllers come and go (hot-plug). The right trigger is the axis
//   "gas", the left trigger "brake", the left stick "steer"; the buttons go
//   by the bindings (by default the d-pad drives and moves the focus, A
//   confirms, B and Start go back, X is the handbrake).
// - The mouse is pointer 0; each finger is a pointer of its own (the pedals
//   take two at once). A press that lands on nothing, next to a button
//   smaller than a fingertip (9 mm at the screen's DPI), goes to that button.
// - Esc is back: it closes the full-screen ad, or presses the first button a
//   finger could reach whose operation argument, operation or name begins
//   with, in this order: "Resume", "Back", "Paused", "No", "Close", "Exit";
//   with none, it calls the back handler (the app opens its settings).
// - Enter presses the focused button. Arrows move the focus among the
//   buttons a finger could reach (Tab and Shift+Tab go in reading order),
//   unless the player is driving: a vehicle is driven and no UI element lies
//   over the middle of the screen (a panel would). While driving, arrows
//   steer and Tab still moves the focus.
// - While the full-screen ad is up, pointers reach only its close button.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "platform/core/engine.h"

union SDL_Event;
struct _SDL_GameController;

namespace hl {
class UiSystem;
class HouseAds;
}  // namespace hl

namespace hl::app {

class SceneIndex;

/// What an event asked of the app itself.
enum class AppAction { None, ToggleFullscreen, Screenshot, ToggleOverlay, Quit };

/// An input that reached the game, for recording a run.
struct InputNote {
    enum Kind { Key, Pointer, Click } kind = Key;
    std::string key;       // Key: the key name
    bool down = false;     // Key
    PointerEvent pointer;  // Pointer
    std::string path;      // Click: the button's object
};

class InputMap {
  public:
    InputMap(Engine& e, UiSystem& ui, const SceneIndex& index);
    ~InputMap();
    InputMap(const InputMap&) = delete;
    InputMap& operator=(const InputMap&) = delete;

    /// Handles one SDL event; window events are not its business.
    AppAction handle(const SDL_Event& e);
    /// Before each game frame: the controllers' axes.
    void before_frame();
    /// Lets go of every key, pointer and axis (the window lost focus).
    void release_all();

    /// Logical window size, for touch coordinates.
    void set_window_size(float w, float h);
    /// The smallest target a finger can hit, in logical pixels.
    void set_min_target(float px) { min_target_ = px; }
    float min_target() const { return min_target_; }
    void set_ads(HouseAds* board) { ads_ = board; }
    void set_listener(std::function<void(const InputNote&)> fn) { listener_ = std::move(fn); }
    /// Sees each press first (after the full-screen ad's); true takes it
    /// from the UI (the app's own HUD buttons).
    void set_press_filter(std::function<bool(const PointerEvent&)> fn) {
        press_filter_ = std::move(fn);
    }
    /// Presses and lets go of an action's key, as a tap of a bound key does.
    void tap(Action a);
    /// Called when Esc finds no button to press.
    void set_back_handler(std::function<void()> fn) { on_back_ = std::move(fn); }
    /// The keys and gamepad buttons; keys held now are let go first.
    void set_bindings(const Bindings& b);
    const Bindings& bindings() const { return bindings_; }

    /// The focused button's object, when it is still shown.
    const Object* focus() const;
    void set_focus(Object* o) { focus_ = Ref<Object>(o, "focus"); }
    /// Whether the arrows drive rather than move the focus now.
    bool driving() const;
    /// After every game frame: when another screen has opened, its first
    /// button takes the focus (none while driving).
    void after_frame();

    // The actions behind the keys, for tests and other front ends.
    void back();
    void confirm();
    /// Moves the focus toward (dx, dy) on screen; the first press focuses a button.
    void move_focus(float dx, float dy);
    void cycle_focus(bool backwards);
    /// Buttons a finger could press now: shown, interactable, reached at their centre.
    std::vector<Object*> reachable_buttons() const;
    /// Where a press at (x, y) goes: (x, y), or the centre of a small button
    /// whose fingertip-sized area holds the point.
    PointerEvent aim(PointerEvent p) const;

    int controller_count() const { return static_cast<int>(pads_.size()); }

  private:
    void key(const std::string& name, bool down);
    /// A bound key or button pressed or let go; `source` names it ("key W", "pad a").
    void action(Action a, bool down, bool repeat, const std::string& source);
    bool app_key(const SDL_Event& e, AppAction& action);
    void pointer(PointerEvent p);
    bool ad_pointer(const PointerEvent& p);
    int finger_id(long long sdl_finger, bool release);
    void pad_button(int button, bool down);
    void open_pad(int device_index);
    void close_pad(int instance_id);

    Engine& engine_;
    UiSystem& ui_;
    const SceneIndex& index_;
    HouseAds* ads_ = nullptr;
    std::function<void(const InputNote&)> listener_;
    std::function<bool(const PointerEvent&)> press_filter_;
    std::function<void()> on_back_;
    Bindings bindings_ = Bindings::defaults();
    std::map<std::string, std::vector<std::string>>
        sources_;  // engine key -> keys and buttons holding it
    float w_ = 1280, h_ = 720;
    float min_target_ = 34;
    Ref<Object> focus_;
    std::map<int, Ref<Object>> aimed_;          // pointer id -> the small button its press went to
    std::map<long long, int> fingers_;          // SDL finger -> pointer id
    std::map<int, _SDL_GameController*> pads_;  // instance id -> controller
    std::vector<std::string> held_;             // keys down, to let go on focus loss
    bool ad_press_ = false;
    std::vector<const Object*> screen_;  // the panels shown at the last after_frame
    bool auto_focus_ = false;            // the focus is the one the screen opened with

    /// The panels shown now: the active children of the shown canvases.
    std::vector<const Object*> screen() const;
};

}  // namespace hl::app
