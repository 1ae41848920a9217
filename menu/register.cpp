/*
 * Adds the menu's script types to the shared class registry in one call. A further menu script
 * joins them with its include and an add line here.
 */
#include "menu/register.h"

#include "menu/Garage_Card.h"
#include "menu/Image_Color_Change_Lvl_Selection.h"
#include "menu/Level_Unlock.h"
#include "menu/Level_Unlock_1.h"
#include "menu/MM_Manager.h"
#include "menu/RotateAround.h"
#include "menu/ShowroomDragArea.h"
#include "menu/Vehicle_Property.h"

namespace hl {

void register_menu_scripts() {
    auto& r = Registry::get();
    r.add<MM_Manager>();
    r.add<Vehicle_Property>();
    r.add<Garage_Card>();
    r.add<Level_Unlock>();
    r.add<Level_Unlock_1>();
    r.add<Image_Color_Change_Lvl_Selection>();
    r.add<RotateAround>();
    r.add<ShowroomDragArea>();
}

}  // namespace hl
