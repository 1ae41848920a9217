#include "platform/vehicle/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl {

namespace {

constexpr int kViewLevel = 16;         // the level index with the low camera
constexpr float kLowPitch = 10.0f;     // degrees
constexpr float kUsualPitch = 27.24f;  // degrees
constexpr float kLevelDistance = 13.0f;
constexpr float kLowHeight = 5.0f;
constexpr float kUsualHeight = 9.0f;

float wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    return (deg < 0 ? deg + 360.0f : deg) - 180.0f;
}

/// Largest box collider on the truck and below it, in world units (zero when none).
Vec3 truck_size(const Object& o) {
    Vec3 size{};
    for (BoxCollider* b : o.get_all<BoxCollider>()) {
        Vec3 s = hl::scale(b->size, o.lossy_scale());
        size = {std::max(size.x, std::fabs(s.x)), std::max(size.y, std::fabs(s.y)),
                std::max(size.z, std::fabs(s.z))};
    }
    for (Object* c : o.children()) {
        Vec3 s = truck_size(*c);
        size = {std::max(size.x, s.x), std::max(size.y, s.y), std::max(size.z, s.z)};
    }
    return size;
}

}  // namespace

// ---------------------------------------------------------------- configuration

void VehicleCameraConfig::describe(Describe<VehicleCameraConfig>& d) {
    d.field("automaticFit", &VehicleCameraConfig::automatic_fit)
        .field("distance", &VehicleCameraConfig::distance)
        .field("height", &VehicleCameraConfig::height);
}

float VehicleCameraConfig::fitted_distance() const {
    float length = automatic_fit ? truck_size(object()).z : 0.0f;
    return length > 0 ? 1.2f * length + 4.0f : distance;
}

float VehicleCameraConfig::fitted_height() const {
    float tall = automatic_fit ? truck_size(object()).y : 0.0f;
    return tall > 0 ? 1.5f * tall + 1.0f : height;
}

void VehicleCameraConfig::on_enable() {
    int level = engine().prefs().get("level");
    if (level < 0) return;
    automatic_fit = false;
    distance = kLevelDistance;
    if (level == kViewLevel) {
        height = kLowHeight;
        return;
    }
    height = kUsualHeight;
    if (VehicleCamera* camera = VehicleCamera::instance.get_or_null()) camera->pitch = kUsualPitch;
}

// ---------------------------------------------------------------- follow camera

Ref<VehicleCamera> VehicleCamera::instance;

void VehicleCamera::describe(Describe<VehicleCamera>& d) {
    d.field("target", &VehicleCamera::target)
        .field("followPlayer", &VehicleCamera::follow_player)
        .field("pitch", &VehicleCamera::pitch)
        .field("distance", &VehicleCamera::distance)
        .field("height", &VehicleCamera::height)
        .field("followSpeed", &VehicleCamera::follow_speed)
        .field("turnSpeed", &VehicleCamera::turn_speed)
        .field("lead", &VehicleCamera::lead);
}

void VehicleCamera::follow(Object* vehicle) {
    target = Ref<Object>(vehicle, "target");
    placed_ = false;
}

void VehicleCamera::clear_target() {
    target.reset();
    follow_player = false;
}

void VehicleCamera::first_frame() {
    int level = prefs().get("level");
    if (!instance) instance = Ref<VehicleCamera>(this, "VehicleCamera.instance");
    if (level >= 0) pitch = level == kViewLevel ? kLowPitch : kUsualPitch;
}

void VehicleCamera::late_update() {
    Object* t = target.get_or_null();
    if (!t && follow_player) {
        if (VehicleController* player = VehicleController::player(engine())) {
            follow(&player->object());
            t = &player->object();
        }
    }
    if (!t) return;
    place(*t, delta_time(), !placed_);
    placed_ = true;
}

void VehicleCamera::place(Object& t, float dt, bool snap) {
    Vec3 f = t.forward();
    float heading = std::atan2(f.x, f.z) * kRad2Deg;
    float rate = !snap && dt > 0 ? wrap180(heading - last_heading_) / dt : 0.0f;
    last_heading_ = heading;
    float ahead = std::clamp(lead * rate, -30.0f, 30.0f);
    if (snap)
        yaw_ = heading;
    else
        yaw_ += wrap180(heading + ahead - yaw_) * (1.0f - std::exp(-turn_speed * dt));
    yaw_ = wrap180(yaw_);

    const VehicleCameraConfig* cfg = t.get<VehicleCameraConfig>();
    float back = cfg ? cfg->fitted_distance() : distance;
    float up = cfg ? cfg->fitted_height() : height;
    Vec3 behind = Quat::axis_angle({0, 1, 0}, yaw_ * kDeg2Rad).rotate(Vec3::forward());
    Vec3 want = t.position() - behind * back + Vec3{0, up, 0};
    Vec3 now = snap ? want : lerp(object().position(), want, 1.0f - std::exp(-follow_speed * dt));
    object().set_position_quiet(now);
    object().set_rotation(Quat::euler_deg(pitch, yaw_, 0));
}

}  // namespace hl
