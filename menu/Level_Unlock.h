// Lock display of a "Cargo" level button (see LevelButtonLock).
#pragma once

#include "menu/LevelButtonLock.h"

namespace hl {

class Level_Unlock : public LevelButtonLock {
  public:
    static constexpr const char* kTypeName = "Level_Unlock";
    static void describe(Describe<Level_Unlock>& d) { describe_fields(d); }

  protected:
    const char* unlock_key() const override { return "LevelsUnlocked"; }
};

}  // namespace hl
