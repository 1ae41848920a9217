// Player input for the windowed game: SDL's keyboard, mouse, touch and game
// controller events become the engine's keys, axes and pointer events.
//
// - Keys go to the engine by SDL's key names ("Up", "W", "Space", ...); the
//   vehicle kit drives from them. F3, F11, F12 and Alt+Enter are the app's.
// - Game controllers come and go (hot-plug). The right trigger is the axis
//   "gas", the left trigger "brake", the left stick "steer"; the d-pad acts
//   as the arrows, A as Enter, B and Start as Esc, X as Space (handbrake).
// - The mouse is pointer 0; each finger is a pointer of its own (the pedals
//   take two at once). A press that lands on nothing, next to a button
//   smaller than a fingertip (9 mm at the screen's DPI), goes to that button.
// - Esc is back: it closes the full-screen ad, or presses the first button a
//   finger could reach whose operation argument, operation or name begins
//   with, in this order: "Resume", "Back", "Paused", "No", "Close", "Exit".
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

    /// The focused button's object, when it is still shown.
    const Object* focus() const;
    void set_focus(Object* o) { focus_ = Ref<Object>(o, "focus"); }
    /// Whether the arrows drive rather than move the focus now.
    bool driving() const;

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
    float w_ = 1280, h_ = 720;
    float min_target_ = 34;
    Ref<Object> focus_;
    std::map<int, Ref<Object>> aimed_;      // pointer id -> the small button its press went to
    std::map<long long, int> fingers_;      // SDL finger -> pointer id
    std::map<int, _SDL_GameController*> pads_;  // instance id -> controller
    std::vector<std::string> held_;         // keys down, to let go on focus loss
    bool ad_press_ = false;
};

}  // namespace hl::app
