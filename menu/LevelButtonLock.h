// The lock display that the two kinds of level button share: on its first
// frame a button reads its level number from its own object name, compares it
// with its mode's unlock value in the store, and shows the locked face
// (child 0) or the open face (child 1) and is pressable only when open.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class LevelButtonLock : public Script {
  public:
    /// Set in the scene; nothing reads it.
    Sprite Locked;
    /// The button object's name, taken on the first frame.
    std::string nam;
    /// `nam` read as a decimal integer.
    int levelnum = 0;

    void first_frame() override;

    /// `s` as a whole decimal integer (optional sign, digits only, in range).
    static std::optional<int> parse_level_number(std::string_view s);

  protected:
    /// The store key holding this mode's unlock value.
    virtual const char* unlock_key() const = 0;

    template <class T>
    static void describe_fields(Describe<T>& d) {
        d.field("Locked", &LevelButtonLock::Locked)
            .field("nam", &LevelButtonLock::nam)
            .field("levelnum", &LevelButtonLock::levelnum);
    }

  private:
    void show(bool locked);
};

}  // namespace hl
