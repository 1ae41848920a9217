#include "platform/vehicle/parking_sensors.h"

#include <algorithm>
#include <cmath>

#include "platform/vehicle/vehicle_camera.h"

namespace hl {

namespace {

struct Ray {
    SensorSide side;
    float x, z;  // origin on the hull: -1 left or rear edge, 0 middle, 1 right or front edge
    Vec3 dir;    // in the truck's frame
};

constexpr float kDiag = 0.70710678f;
// Three along the rear bumper, one out of each rear corner and each side
// near the back, and one out of each front corner.
constexpr std::array<Ray, 9> kRays{{
    {SensorSide::Rear, -0.75f, -1, {0, 0, -1}},
    {SensorSide::Rear, 0, -1, {0, 0, -1}},
    {SensorSide::Rear, 0.75f, -1, {0, 0, -1}},
    {SensorSide::Left, -1, -1, {-kDiag, 0, -kDiag}},
    {SensorSide::Right, 1, -1, {kDiag, 0, -kDiag}},
    {SensorSide::Left, -1, -0.6f, {-1, 0, 0}},
    {SensorSide::Right, 1, -0.6f, {1, 0, 0}},
    {SensorSide::Front, -1, 1, {-kDiag, 0, kDiag}},
    {SensorSide::Front, 1, 1, {kDiag, 0, kDiag}},
}};

constexpr const char* kBandNames[] = {"far", "near", "close", "stop"};
constexpr const char* kSideNames[] = {"rear", "left", "right", "front"};

float between(float lo, float hi, float f) {
    return 0.5f * (lo + hi) + 0.5f * (hi - lo) * f;
}

}  // namespace

const char* to_string(SensorBand b) {
    return kBandNames[static_cast<std::size_t>(b)];
}

const char* to_string(SensorSide s) {
    return kSideNames[static_cast<std::size_t>(s)];
}

SensorBand band_for(float metres) {
    if (metres < 0.5f) return SensorBand::Stop;
    if (metres < 1.0f) return SensorBand::Close;
    if (metres < 2.0f) return SensorBand::Near;
    return SensorBand::Far;
}

void ParkingSensors::update(const phys::World& world, phys::BodyId self, const Object& truck) {
    const TruckHull h = hull_of(truck);
    const Quat r = truck.rotation();
    // Bumper height: above kerbs, below the top of a bollard or a car.
    const float y = h.lo.y + 0.1f;
    for (int n = 0; n < kRaysPerUpdate; ++n) {
        const std::size_t i = static_cast<std::size_t>(next_);
        next_ = (next_ + 1) % static_cast<int>(kRays.size());
        const Ray& ray = kRays[i];
        Vec3 from = truck.position() +
                    r.rotate({between(h.lo.x, h.hi.x, ray.x), y, between(h.lo.z, h.hi.z, ray.z)});
        Vec3 to = from + r.rotate(ray.dir) * kRange;
        phys::RayHit hit = world.raycast(from, to, self);
        ray_[i] = hit ? hit.fraction * kRange : kRange;
        read_[i] = true;
    }
    refresh_sides();
}

void ParkingSensors::refresh_sides() {
    side_.fill(kRange);
    for (std::size_t i = 0; i < kRays.size(); ++i) {
        if (!read_[i]) continue;
        float& s = side_[static_cast<std::size_t>(kRays[i].side)];
        s = std::min(s, ray_[i]);
    }
}

void ParkingSensors::clear() {
    read_.fill(false);
    side_.fill(kRange);
    next_ = 0;
}

float ParkingSensors::nearest() const {
    return *std::min_element(side_.begin(), side_.end());
}

SensorSide ParkingSensors::nearest_side() const {
    return static_cast<SensorSide>(std::min_element(side_.begin(), side_.end()) - side_.begin());
}

}  // namespace hl
