#include <mutex>

#include "app/game.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"
#include "platform/vehicle/kit.h"

// Game subsystems register their scripts when they are part of the build.
#if __has_include("level/register.h")
#include "level/register.h"
#define HL_HAS_LEVEL 1
#endif
#if __has_include("truck/register.h")
#include "truck/register.h"
#define HL_HAS_TRUCK 1
#endif
#if __has_include("route/register.h")
#include "route/register.h"
#define HL_HAS_ROUTE 1
#endif
#if __has_include("menu/register.h")
#include "menu/register.h"
#define HL_HAS_MENU 1
#endif
#if __has_include("controls/register.h")
#include "controls/register.h"
#define HL_HAS_CONTROLS 1
#endif
#if __has_include("taxi/register.h")
#include "taxi/register.h"
#define HL_HAS_TAXI 1
#endif
#if __has_include("records/register.h")
#include "records/register.h"
#define HL_HAS_RECORDS 1
#endif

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
    register_physics_classes();
    register_vehicle_classes();
#ifdef HL_HAS_LEVEL
    register_level_scripts();
#endif
#ifdef HL_HAS_TRUCK
    register_truck_scripts();
#endif
#ifdef HL_HAS_ROUTE
    register_route_scripts();
#endif
#ifdef HL_HAS_MENU
    register_menu_scripts();
#endif
#ifdef HL_HAS_CONTROLS
    register_controls_scripts();
#endif
#ifdef HL_HAS_TAXI
    register_taxi_scripts();
#endif
#ifdef HL_HAS_RECORDS
    register_records_scripts();
#endif
}

}  // namespace hl::app
