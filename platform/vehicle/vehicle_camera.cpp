#include "platform/vehicle/vehicle_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

struct Hull : TruckHull {
    bool found = false;
};

void add_box(const BoxCollider& b, Vec3 offset, Hull& h) {
    Vec3 c = offset + b.center, half = b.size * 0.5f;
    Vec3 lo = c - half, hi = c + half;
    if (!h.found || hi.z > h.cab_front) {
        h.cab_front = hi.z;
        h.cab_top = hi.y;
    }
    h.lo =
        h.found ? Vec3{std::min(h.lo.x, lo.x), std::min(h.lo.y, lo.y), std::min(h.lo.z, lo.z)} : lo;
    h.hi =
        h.found ? Vec3{std::max(h.hi.x, hi.x), std::max(h.hi.y, hi.y), std::max(h.hi.z, hi.z)} : hi;
    h.found = true;
}

/// A truck's box colliders in the order the hull takes them (an object's
/// own, then its children's, depth first), each with the objects from the
/// truck's child down to its own, whose offsets it adds. Kept per engine
/// while the tree stays as it is: the parking sensors and the cameras ask
/// every frame, and a truck holds many objects and few boxes.
struct HullParts {
    struct Part {
        const BoxCollider* box;
        std::vector<const Object*> chain;
    };
    const Object* truck = nullptr;
    std::uint64_t found_at = 0;  // the engine's structure version, plus one
    std::vector<Part> parts;
};
struct HullCache {
    std::vector<HullParts> trucks;
};

void collect_boxes(const Object& o, std::vector<const Object*>& chain,
                   std::vector<HullParts::Part>& out) {
    for (BoxCollider* b : o.get_all<BoxCollider>()) out.push_back({b, chain});
    for (Object* c : o.children()) {
        chain.push_back(c);
        collect_boxes(*c, chain, out);
        chain.pop_back();
    }
}

const HullParts& hull_parts(const Object& truck) {
    Engine& e = truck.engine();
    std::vector<HullParts>& trucks = e.state<HullCache>().trucks;
    const std::uint64_t now = e.structure_version() + 1;
    std::erase_if(trucks, [now](const HullParts& p) { return p.found_at != now; });
    for (const HullParts& p : trucks)
        if (p.truck == &truck) return p;
    HullParts& p = trucks.emplace_back();
    p.truck = &truck;
    p.found_at = now;
    std::vector<const Object*> chain;
    collect_boxes(truck, chain, p.parts);
    return p;
}

/// A pose in the truck's frame: a point on it and a direction (pitch down,
/// yaw from straight ahead) in degrees.
CameraPose on_truck(const Object& t, Vec3 local, float pitch, float yaw) {
    Quat r = t.rotation();
    return {t.position() + r.rotate(local), r * Quat::euler_deg(pitch, yaw, 0)};
}

constexpr float kTopHeight = 26.0f;   // m above the truck
constexpr float kMirrorYaw = 155.0f;  // a mirror looks back and a little outward
constexpr float kRearPitch = 22.0f;   // the rear camera looks down at the ground behind
constexpr float kCabPitch = 4.0f;
constexpr float kInsetDelay = 0.15f;   // s in reverse before the rear inset shows
constexpr float kInsetLinger = 0.75f;  // s out of reverse before it goes

struct ViewName {
    CameraView view;
    const char* name;
};
constexpr ViewName kViewNames[] = {
    {CameraView::Chase, "chase"}, {CameraView::Cab, "cab"}, {CameraView::Top, "top"}};
struct RearName {
    RearView rear;
    const char* name;
};
constexpr RearName kRearNames[] = {
    {RearView::Off, "off"}, {RearView::Reverse, "reverse"}, {RearView::Always, "always"}};

}  // namespace

const char* to_string(CameraView v) {
    for (const ViewName& n : kViewNames)
        if (n.view == v) return n.name;
    return "chase";
}

const char* to_string(RearView r) {
    for (const RearName& n : kRearNames)
        if (n.rear == r) return n.name;
    return "reverse";
}

std::optional<CameraView> camera_view_from(std::string_view name) {
    for (const ViewName& n : kViewNames)
        if (name == n.name) return n.view;
    return std::nullopt;
}

std::optional<RearView> rear_view_from(std::string_view name) {
    for (const RearName& n : kRearNames)
        if (name == n.name) return n.rear;
    return std::nullopt;
}

TruckHull hull_of(const Object& truck) {
    Hull h;
    for (const HullParts::Part& part : hull_parts(truck).parts) {
        Vec3 offset{};
        for (const Object* o : part.chain) offset = offset + o->local_position();
        add_box(*part.box, offset, h);
    }
    if (!h.found) return {{-1.2f, -0.4f, -4.2f}, {1.2f, 2.4f, 4.2f}, 4.2f, 2.4f};
    return h;
}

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
    level_ = level;
    if (!instance) instance = Ref<VehicleCamera>(this, "VehicleCamera.instance");
    if (level >= 0) pitch = level == kViewLevel ? kLowPitch : kUsualPitch;
}

CameraView VehicleCamera::view() const {
    CameraView v = parking() ? parking_view : cargo_view;
    return v == CameraView::Top && !parking() ? CameraView::Chase : v;
}

void VehicleCamera::next_view() {
    CameraView v = view();
    CameraView next = v == CameraView::Chase              ? CameraView::Cab
                      : v == CameraView::Cab && parking() ? CameraView::Top
                                                          : CameraView::Chase;
    choice() = next;
    placed_ = false;  // a new view starts in its place, not on its way there
    journal_view(to_string(next));
}

void VehicleCamera::journal_view(const char* view) const {
    engine().journal().event("camera").str("view", view);
}

void VehicleCamera::journal_toggle(const char* view, bool on) const {
    engine().journal().event("camera").str("view", view).boolean("on", on);
}

void VehicleCamera::read_keys() {
    const Input& in = input();
    if (in.key_pressed("C")) next_view();
    bool back = in.key("B") && view() == CameraView::Chase;
    if (back != looking_back_) {
        looking_back_ = back;
        placed_ = false;
        journal_toggle("look_back", back);
    }
}

void VehicleCamera::update_rear_inset(const Object& t) {
    const VehicleController* vc = t.get<VehicleController>();
    const bool reversing = vc && vc->gear() < 0;
    // A brief touch of reverse (stopping on the brake, then gas) does not
    // flash the inset, and it stays a moment after reverse ends.
    reverse_for_ = reversing ? reverse_for_ + delta_time() : 0.0f;
    forward_for_ = reversing ? 0.0f : forward_for_ + delta_time();
    bool on = rear_view == RearView::Always;
    if (rear_view == RearView::Reverse)
        on = rear_inset_ ? forward_for_ < kInsetLinger : reverse_for_ >= kInsetDelay;
    // From above the player sees behind the truck already.
    on = on && view() != CameraView::Top;
    if (on == rear_inset_) return;
    rear_inset_ = on;
    journal_toggle("rear_inset", on);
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
    read_keys();
    update_rear_inset(*t);
    place(*t, delta_time(), !placed_ || placed_view_ != view());
    placed_ = true;
    placed_view_ = view();
}

std::optional<CameraPose> VehicleCamera::rear_pose() const {
    const Object* t = target.get_or_null();
    if (!t) return std::nullopt;
    TruckHull h = hull_of(*t);
    return on_truck(*t, {0.0f, h.hi.y + 0.3f, h.lo.z - 0.2f}, kRearPitch, 180.0f);
}

std::optional<CameraPose> VehicleCamera::mirror_pose(bool right) const {
    const Object* t = target.get_or_null();
    if (!t) return std::nullopt;
    TruckHull h = hull_of(*t);
    float side = right ? 1.0f : -1.0f;
    Vec3 at{side * (h.hi.x + 0.7f), h.cab_top - 0.6f, h.cab_front - 0.5f};
    return on_truck(*t, at, 6.0f, 180.0f - side * (180.0f - kMirrorYaw));
}

void VehicleCamera::place(Object& t, float dt, bool snap) {
    place_chase(t, dt, snap);
    CameraView v = view();
    if (v == CameraView::Chase) return;
    TruckHull h = hull_of(t);
    CameraPose p;
    if (v == CameraView::Cab) {
        // The driver sits on the left, under the cab roof, behind the windscreen.
        p = on_truck(t, {-0.5f, h.cab_top - 0.3f, h.cab_front - 0.5f}, kCabPitch, 0.0f);
    } else {
        // From above, the truck's heading up the screen, centred a little
        // behind it where the bay it reverses into lies.
        Vec3 behind = Quat::axis_angle({0, 1, 0}, yaw_ * kDeg2Rad).rotate(Vec3::forward());
        p.position = t.position() - behind * (0.25f * (h.hi.z - h.lo.z)) + Vec3{0, kTopHeight, 0};
        p.rotation = Quat::euler_deg(90.0f, yaw_, 0);
    }
    object().set_position_quiet(p.position);
    object().set_rotation(p.rotation);
}

void VehicleCamera::place_chase(Object& t, float dt, bool snap) {
    Vec3 f = t.forward();
    float heading = std::atan2(f.x, f.z) * kRad2Deg + (looking_back_ ? 180.0f : 0.0f);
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
