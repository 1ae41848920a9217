/*
 * Maps the game's actions to key and pad names in both directions: one fixed table gives each
 * action its settings key, label and engine key name, and Bindings searches the player's slots for
 * a pressed name. Searches walk kActions in order, so the first action holding a name wins, while
 * the conflict queries report the others that hold it too.
 */
#include "app/bindings.h"

#include <algorithm>

namespace hl::app {

namespace {

struct ActionInfo {
    const char* key;
    const char* label;
    const char* engine;
};

// Rows are found by the enum's value, so their order must match Action: a row out of place would
// give an action another's names.
constexpr std::array<ActionInfo, kActionCount> kInfo{{
    {"gas", "Gas", "Up"},
    {"brake", "Brake / reverse", "Down"},
    {"steerLeft", "Steer left", "Left"},
    {"steerRight", "Steer right", "Right"},
    {"handbrake", "Handbrake", "Space"},
    {"confirm", "Confirm", "Return"},
    {"back", "Back / pause", "Escape"},
    {"view", "Camera view", "C"},
    {"lookBack", "Look back", "B"},
}};

const ActionInfo& info(Action a) {
    return kInfo[static_cast<std::size_t>(a)];
}

template <std::size_t N>
bool holds(const std::array<std::string, N>& slots, std::string_view name) {
    // An unused slot is empty, so without the first test every pair of unused slots would count as
    // a conflict.
    return !name.empty() && std::find(slots.begin(), slots.end(), name) != slots.end();
}

}  // namespace

const char* action_key(Action a) {
    return info(a).key;
}
const char* action_label(Action a) {
    return info(a).label;
}
const char* engine_key(Action a) {
    return info(a).engine;
}

bool is_driving_key(std::string_view name) {
    for (const ActionInfo& i : kInfo)
        if (name == i.engine) return true;
    return name == "W" || name == "A" || name == "S" || name == "D";
}

bool is_reserved_key(std::string_view name) {
    return name == "F3" || name == "F11" || name == "F12";
}

Bindings Bindings::defaults() {
    Bindings b;
    b.of(Action::Gas) = {{"Up", "W"}, {"dpup", ""}};
    b.of(Action::Brake) = {{"Down", "S"}, {"dpdown", ""}};
    b.of(Action::SteerLeft) = {{"Left", "A"}, {"dpleft", ""}};
    b.of(Action::SteerRight) = {{"Right", "D"}, {"dpright", ""}};
    b.of(Action::Handbrake) = {{"Space", ""}, {"x", ""}};
    b.of(Action::Confirm) = {{"Return", ""}, {"a", ""}};
    b.of(Action::Back) = {{"Escape", ""}, {"b", "start"}};
    b.of(Action::View) = {{"C", ""}, {"back", ""}};
    b.of(Action::LookBack) = {{"B", ""}, {"leftshoulder", ""}};
    return b;
}

std::optional<Action> Bindings::for_key(std::string_view key) const {
    for (Action a : kActions)
        if (holds(of(a).keys, key)) return a;
    return std::nullopt;
}

std::optional<Action> Bindings::for_pad(std::string_view button) const {
    for (Action a : kActions)
        if (holds(of(a).pads, button)) return a;
    return std::nullopt;
}

// The slot must be 0 or 1, as it indexes the array unchecked. If Brake's second key were W with
// the other defaults kept, key_conflicts(Action::Brake, 1) would give Gas alone; a name repeated
// in the action's own two slots is no conflict.
std::vector<Action> Bindings::key_conflicts(Action a, int slot) const {
    std::vector<Action> out;
    const std::string& name = of(a).keys[static_cast<std::size_t>(slot)];
    for (Action other : kActions)
        if (other != a && holds(of(other).keys, name)) out.push_back(other);
    return out;
}

std::vector<Action> Bindings::pad_conflicts(Action a, int slot) const {
    std::vector<Action> out;
    const std::string& name = of(a).pads[static_cast<std::size_t>(slot)];
    for (Action other : kActions)
        if (other != a && holds(of(other).pads, name)) out.push_back(other);
    return out;
}

bool Bindings::has_conflicts() const {
    for (Action a : kActions)
        for (int s = 0; s < kKeySlots; ++s)
            if (!key_conflicts(a, s).empty()) return true;
    for (Action a : kActions)
        for (int s = 0; s < kPadSlots; ++s)
            if (!pad_conflicts(a, s).empty()) return true;
    return false;
}

}  // namespace hl::app
