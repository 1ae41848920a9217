// The menu's way into a taxi shift: the "Taxi" mode card chooses it. The
// choice is kept in the store under "TaxiShift" (1 while a shift is the game
// being played) so that the gameplay scene, and its restart, set up a shift
// instead of a level; every visit to the menu clears it again.
#pragma once

#include "platform/core/script.h"

namespace hl {

class MM_Manager;

class Taxi_Mode : public Script {
  public:
    static constexpr const char* kTypeName = "Taxi_Mode";
    static void describe(Describe<Taxi_Mode>& d);

    /// The store key that asks the gameplay scene for a taxi shift.
    static constexpr const char* kShiftKey = "TaxiShift";

    /// The menu whose loading the shift goes through.
    Ref<MM_Manager> Menu;

    /// Back in the menu, no shift is chosen any more.
    void first_frame() override;
    /// The "Taxi" card: asks for a shift and loads the gameplay scene the
    /// way a level button does, on the first level's setup.
    void Choose();
};

}  // namespace hl
