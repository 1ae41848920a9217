// Damage on the taxi-mode car: every contact with a "Boundary" object costs
// 10 health, and at 0 or less the ride ends as wrecked, once.
#pragma once

#include "platform/core/script.h"

namespace hl {

class TaxiControls;

class CarCollision : public Script {
  public:
    static constexpr const char* kTypeName = "CarCollision";
    static void describe(Describe<CarCollision>& d);

    /// Health a contact with a "Boundary" object costs.
    static constexpr int kBoundaryDamage = 10;

    int Health = 0;
    bool isdead = false;
    Ref<TaxiControls> taxiControls;

    /// Finds the stop control on this object or among its children.
    void first_frame() override;
    /// Ends the ride once when health has run out.
    void update() override;
    void on_collision_enter(const Collision& c) override;

    /// Holds the wrecked car for 10.5 s of game time, then lets it go.
    Routine DelayCall();

  private:
    void wreck();
};

}  // namespace hl
