/*
 * Adds three script classes to the registry by type; a new one needs its own line here.
 */
#include "truck/register.h"

#include "truck/Penalty_Notice.h"
#include "truck/Truck_Collision.h"
#include "truck/Truck_Object_collide.h"

namespace hl {

void register_truck_scripts() {
    auto& r = Registry::get();
    r.add<Truck_Collision>();
    r.add<Truck_Object_collide>();
    r.add<Penalty_Notice>();
}

}  // namespace hl
