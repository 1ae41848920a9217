// On each piece of the truck's load: the level fails when the load touches a
// collider tagged "Truck_Item_Hit".
#pragma once

#include "platform/core/script.h"

namespace hl {

class Truck_Object_collide : public Script {
  public:
    static constexpr const char* kTypeName = "Truck_Object_collide_";
    static void describe(Describe<Truck_Object_collide>& d);

    void on_collision_enter(const Collision& c) override;
};

}  // namespace hl
