// The vehicle kit's follow camera and the per-truck camera configuration.
#pragma once

#include "platform/core/engine.h"

namespace hl {

/// Where the follow camera sits behind one truck: `distance` back along the
/// truck's heading and `height` above it, looking down by its pitch. Kept on
/// each truck; with `automatic_fit` the distance and height follow the
/// truck's size (its box colliders) instead.
class VehicleCameraConfig : public Component {
  public:
    static constexpr const char* kTypeName = "VehicleCameraConfig";
    static void describe(Describe<VehicleCameraConfig>& d);

    bool automatic_fit = true;
    float distance = 10.0f;
    float height = 4.0f;

    /// The distance and height to use now.
    float fitted_distance() const;
    float fitted_height() const;

    /// Each time the truck is enabled: the level's camera settings.
    void on_enable() override;
};

/// A third-person camera that follows one vehicle, smoothly, swinging into
/// turns a little ahead of the truck's heading. Moves its own object.
class VehicleCamera : public Script {
  public:
    static constexpr const char* kTypeName = "VehicleCamera";
    static void describe(Describe<VehicleCamera>& d);

    /// The kit's follow camera: the first one to reach its first frame while
    /// no other lives.
    static Ref<VehicleCamera> instance;

    Ref<Object> target;
    /// With no target, follow the player's truck (see
    /// VehicleController::player) once there is one; clear_target ends this.
    bool follow_player = true;
    float pitch = 15.0f;     // degrees down, third person
    float distance = 10.0f;  // used when the target has no camera configuration
    float height = 4.0f;
    float follow_speed = 6.0f;  // how fast the camera closes on its place, 1/s
    float turn_speed = 3.0f;    // how fast it swings round behind the truck, 1/s
    float lead = 0.4f;          // seconds of turning it looks ahead into a turn

    void follow(Object* vehicle);
    /// Stops following, the player's truck too; the camera stays where it is.
    void clear_target();
    Object* following() const { return target.get_or_null(); }

    void first_frame() override;
    void late_update() override;

  private:
    void place(Object& t, float dt, bool snap);
    float yaw_ = 0;  // degrees
    float last_heading_ = 0;
    bool placed_ = false;
};

}  // namespace hl
