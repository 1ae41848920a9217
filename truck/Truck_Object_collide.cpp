#include "truck/Truck_Object_collide.h"

#include "level/GameManager.h"

namespace hl {

void Truck_Object_collide::describe(Describe<Truck_Object_collide>&) {}

// Every new contact calls the fail path again; the outcome manager keeps the
// first outcome only.
void Truck_Object_collide::on_collision_enter(const Collision& c) {
    if (c.other->tag() != "Truck_Item_Hit") return;
    GameManager& gm = instance_of(GameManager::Instance, "GameManager.__Instance");
    gm.fail_because(GameManager::kFailLoad);
    gm.brake_down_For_Finish_End();
}

}  // namespace hl
