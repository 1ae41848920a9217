// Lock display of a "Parking" level button (see LevelButtonLock).
#pragma once

#include "menu/LevelButtonLock.h"

namespace hl {

class Level_Unlock_1 : public LevelButtonLock {
  public:
    static constexpr const char* kTypeName = "Level_Unlock_1__";
    static void describe(Describe<Level_Unlock_1>& d) { describe_fields(d); }

  protected:
    const char* unlock_key() const override { return "LevelsUnlocked_1"; }
};

}  // namespace hl
