// Which camera the player looks through, and the minimap's view.
//
// The camera rule: every active object that carries a Camera, the kit's
// follow camera (VehicleCamera) or the showroom orbit (RotateAround) is a
// candidate. The one with the highest Camera priority wins (0 without a
// Camera). Among equal priorities the kind decides, in this order: the
// follow camera while it follows a vehicle, any other camera (a cut scene's
// own), the showroom orbit, a follow camera with nothing to follow. Then
// scene order. Objects carrying a Minimap never serve as the main camera.
// With no candidate at all the view looks at the scene's origin from above.
#pragma once

#include <vector>

#include "app/frontend/renderer.h"
#include "platform/core/engine.h"

namespace hl {
class UiSystem;
}

namespace hl::app {

class SceneIndex;

enum class CameraKind { Follow, Scene, Showroom, Idle, Default };
const char* to_string(CameraKind k);

struct CameraChoice {
    frontend::Camera camera;
    const Object* object = nullptr;  // nullptr for the default view
    CameraKind kind = CameraKind::Default;
    int priority = 0;
};

/// The camera to draw the main view through, by the rule above.
CameraChoice choose_camera(const SceneIndex& index);

/// One minimap: the world from above, into its element's rectangle.
struct MinimapView {
    frontend::WorldView view;
    const Object* element = nullptr;
};

/// A top-down view for every active Minimap whose object is a UI element,
/// `viewSize` across, cleared to the element's image colour, centred on and
/// turned with the minimap's target; while it has none, the truck being
/// driven or else the first shown object tagged "Player", and without any of
/// these, north up over the minimap's own place.
std::vector<MinimapView> minimap_views(const Engine& e, const SceneIndex& index,
                                       const UiSystem& ui);

}  // namespace hl::app
