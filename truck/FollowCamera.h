// The truck's one use of the vehicle kit's follow camera: making it stop
// following the truck.
#pragma once

#include "platform/core/engine.h"

namespace hl {

/// Clears the vehicle that the scene's follow camera (hl::VehicleCamera, the
/// kit's class-wide follow-camera instance) follows, so the camera stays where
/// it is. Raises a fault when the scene has no follow camera.
void stop_follow_camera(Engine& e);

}  // namespace hl
