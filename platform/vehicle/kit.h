// The vehicle kit as the game sees it: the truck controller, the on-screen
// control set, the follow camera and its per-truck configuration, and the
// kit's settings.
#pragma once

#include "platform/vehicle/control_set.h"
#include "platform/vehicle/kit_settings.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl {

/// Registers the kit's components with the class registry.
void register_vehicle_classes();

}  // namespace hl
