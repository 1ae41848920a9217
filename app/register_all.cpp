#include <mutex>

#include "app/game.h"
#include "controls/register.h"
#include "level/register.h"
#include "menu/register.h"
#include "platform/classes/classes.h"
#include "platform/scene/scene.h"
#include "platform/vehicle/kit.h"
#include "records/register.h"
#include "route/register.h"
#include "taxi/register.h"
#include "truck/register.h"

namespace hl::app {

void register_all_classes_now();

void register_all_classes() {
    // Once a process: the registry is read by scene parsing, which may run
    // on another thread (parse_scenes_ahead), and must not be written again.
    static std::once_flag once;
    std::call_once(once, register_all_classes_now);
}

void register_all_classes_now() {
    register_platform_classes();
    register_vehicle_classes();
    register_level_scripts();
    register_truck_scripts();
    register_route_scripts();
    register_menu_scripts();
    register_controls_scripts();
    register_taxi_scripts();
    register_records_scripts();
}

}  // namespace hl::app
