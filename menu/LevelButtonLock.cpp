#include "menu/LevelButtonLock.h"

#include <charconv>

namespace hl {

std::optional<int> LevelButtonLock::parse_level_number(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

void LevelButtonLock::first_frame() {
    nam = object().name();
    // A name that is no number is a scene fault; the button keeps the state
    // the scene gave it.
    std::optional<int> n = parse_level_number(nam);
    if (!n) return;
    levelnum = *n;
    show(prefs().get(unlock_key()) < levelnum);
}

void LevelButtonLock::show(bool locked) {
    object().child(0).set_active(locked);
    object().child(1).set_active(!locked);
    object().require<Button>("the level button it locks").interactable = !locked;
}

}  // namespace hl
