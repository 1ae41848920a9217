// The vehicle kit's follow camera and the per-truck camera configuration.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/engine.h"

namespace hl {

/// What the player looks through while driving: behind the truck (the
/// level's follow set-up), from the driver's seat, or from straight above
/// (parking levels only).
enum class CameraView { Chase, Cab, Top };
/// When the rear-view inset shows: never, while the truck is in reverse, or always.
enum class RearView { Off, Reverse, Always };

/// "chase", "cab", "top"; "off", "reverse", "always": the names in settings and the journal.
const char* to_string(CameraView v);
const char* to_string(RearView r);
std::optional<CameraView> camera_view_from(std::string_view name);
std::optional<RearView> rear_view_from(std::string_view name);

/// A truck's box colliders as one box in the truck's own frame (+Z
/// forward), and the front-most box's front and top: the cab.
struct TruckHull {
    Vec3 lo{}, hi{};
    float cab_front = 0, cab_top = 0;
};
/// The hull of `truck` and the objects below it (their offsets counted,
/// their rotations not); a standard truck's when it has no box collider.
TruckHull hull_of(const Object& truck);

/// A camera's place and orientation in the world.
struct CameraPose {
    Vec3 position{};
    Quat rotation{};
};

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
///
/// The player picks the view: key "C" (pressed) steps chase, cab and, in
/// "Parking" levels (index above 9), top; key "B" held looks backwards from
/// the chase view. The choice is kept per mode in `cargo_view` and
/// `parking_view`. While the truck is in reverse (or always, by `rear_view`)
/// the rear-view inset is on. Each change is journaled as `camera` with its
/// `view` ("chase", "cab", "top"; "look_back" and "rear_inset" with `on`).
/// While its object is hidden (cut scenes, police stops) nothing changes, and
/// the view comes back as it was when the object is shown again.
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

    // The player's choices; the windowed game fills them from its settings.
    CameraView cargo_view = CameraView::Chase;
    CameraView parking_view = CameraView::Chase;
    RearView rear_view = RearView::Reverse;

    /// The view in use now (the choice for the level's mode).
    CameraView view() const;
    /// Steps to the next view of the mode and journals it.
    void next_view();
    bool looking_back() const { return looking_back_; }
    bool rear_inset() const { return rear_inset_; }
    /// The rear-view camera at the back of the truck followed, looking back.
    std::optional<CameraPose> rear_pose() const;
    /// A side mirror's camera on the cab, looking back along that side.
    std::optional<CameraPose> mirror_pose(bool right) const;
    bool parking() const { return level_ > 9; }

    void follow(Object* vehicle);
    /// Stops following, the player's truck too; the camera stays where it is.
    void clear_target();
    Object* following() const { return target.get_or_null(); }

    void first_frame() override;
    void late_update() override;

  private:
    void place(Object& t, float dt, bool snap);
    void place_chase(Object& t, float dt, bool snap);
    void read_keys();
    void update_rear_inset(const Object& t);
    void journal_view(const char* view) const;
    void journal_toggle(const char* view, bool on) const;
    CameraView& choice() { return parking() ? parking_view : cargo_view; }
    int level_ = -1;
    bool looking_back_ = false;
    bool rear_inset_ = false;
    float reverse_for_ = 0, forward_for_ = 0;  // s in and out of reverse
    CameraView placed_view_ = CameraView::Chase;
    float yaw_ = 0;  // degrees
    float last_heading_ = 0;
    bool placed_ = false;
};

}  // namespace hl
