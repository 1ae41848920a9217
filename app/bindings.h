// The player's key and gamepad bindings: which keys and controller buttons
// do what. Each action gives the engine one key name, whatever key the
// player pressed for it, so the game reads "Up" for the gas whether it came
// from the up arrow, W or a key the player chose:
//
//   action       engine key   default keys   default gamepad buttons
//   gas          Up           Up, W          dpup
//   brake        Down         Down, S        dpdown
//   steer left   Left         Left, A        dpleft
//   steer right  Right        Right, D       dpright
//   handbrake    Space        Space          x
//   confirm      Return       Return         a
//   back/pause   Escape       Escape         b, start
//   view         C            C              back (the pad's view button)
//   look back    B            B              leftshoulder
//
// Keys are SDL's key names ("W", "Left Shift"), gamepad buttons SDL's game
// controller button names ("a", "leftshoulder"). A key bound to two actions
// is a conflict: the first action in the table takes it, and the settings
// panel shows both in red. The app's own keys (F3, F11, F12) are not bound.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hl::app {

enum class Action { Gas, Brake, SteerLeft, SteerRight, Handbrake, Confirm, Back, View, LookBack };
inline constexpr int kActionCount = 9;
inline constexpr std::array<Action, kActionCount> kActions{
    Action::Gas,     Action::Brake, Action::SteerLeft, Action::SteerRight, Action::Handbrake,
    Action::Confirm, Action::Back,  Action::View,      Action::LookBack};

/// "gas", "brake", "steerLeft", ...: the key in settings.json.
const char* action_key(Action a);
/// "Gas", "Steer left", ...: the label in the settings panel.
const char* action_label(Action a);
/// The key name the engine sees for the action.
const char* engine_key(Action a);
/// The engine key names that belong to actions, and the kit's second keys
/// (W, A, S, D): keys bound to nothing never reach the engine under these
/// names, so a key the player unbound does not still drive.
bool is_driving_key(std::string_view name);
/// Keys the app keeps for itself, which cannot be bound.
bool is_reserved_key(std::string_view name);

/// Key slots and gamepad button slots per action.
inline constexpr int kKeySlots = 2;
inline constexpr int kPadSlots = 2;

struct Binding {
    std::array<std::string, kKeySlots> keys;  // empty: unused slot
    std::array<std::string, kPadSlots> pads;
    bool operator==(const Binding&) const = default;
};

struct Bindings {
    std::array<Binding, kActionCount> actions;

    static Bindings defaults();
    Binding& of(Action a) { return actions[static_cast<std::size_t>(a)]; }
    const Binding& of(Action a) const { return actions[static_cast<std::size_t>(a)]; }

    /// The action a key (or gamepad button) does: the first one bound to it.
    std::optional<Action> for_key(std::string_view key) const;
    std::optional<Action> for_pad(std::string_view button) const;
    /// The other actions bound to the same key or button as the slot, for
    /// the panel's conflict marks.
    std::vector<Action> key_conflicts(Action a, int slot) const;
    std::vector<Action> pad_conflicts(Action a, int slot) const;
    bool has_conflicts() const;

    bool operator==(const Bindings&) const = default;
};

}  // namespace hl::app
