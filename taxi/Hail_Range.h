// Calls what the scene binds once, when the player's car first comes within
// `radius` of this object: a waiting passenger's call for the taxi.
#pragma once

#include <vector>

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class Hail_Range : public Script {
  public:
    static constexpr const char* kTypeName = "Hail_Range";
    static void describe(Describe<Hail_Range>& d);

    /// Metres from this object to the car's origin, measured in 3D.
    float radius = 40.0f;
    /// Called in order, once.
    std::vector<OpCall> onCarNear;
    /// Set once the calls have been made.
    bool called = false;

    /// Watches the distance to the level's truck (GameManager's `Trucks`).
    void update() override;
};

}  // namespace hl
