/*
 * Adds each script type to the one shared registry; a type needs both its include and its own add
 * call here.
 */
#include "route/register.h"

#include "route/Line_Controller.h"
#include "route/Lr_Testing.h"
#include "route/MyPathManager.h"
#include "route/Player_AI.h"
#include "route/WayPointScript_3.h"

namespace hl {

void register_route_scripts() {
    auto& r = Registry::get();
    r.add<MyPathManager>();
    r.add<Line_Controller>();
    r.add<Lr_Testing>();
    r.add<Player_AI>();
    r.add<WayPointScript_3>();
}

}  // namespace hl
