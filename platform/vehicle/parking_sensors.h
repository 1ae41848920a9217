// Parking sensors: rays from the truck's rear, sides and front corners that
// find the nearest obstacle on each side, for the beeps and the HUD's bar.
#pragma once

#include <array>

#include "platform/core/object.h"
#include "platform/physics/world.h"

namespace hl {

/// How near the nearest obstacle is: far (nothing within 2 m), near (under
/// 2 m), close (under 1 m), stop (under 0.5 m: a steady tone).
enum class SensorBand { Far, Near, Close, Stop };
enum class SensorSide { Rear, Left, Right, Front };
inline constexpr int kSensorSides = 4;

/// "far", "near", "close", "stop"; "rear", "left", "right", "front": the journal's names.
const char* to_string(SensorBand b);
const char* to_string(SensorSide s);
SensorBand band_for(float metres);

class ParkingSensors {
  public:
    /// How far a ray reaches, in metres; a side with nothing nearer reads this.
    static constexpr float kRange = 3.0f;
    /// Rays cast a call: all of them are fresh every few frames.
    static constexpr int kRaysPerUpdate = 3;

    /// Casts the next few rays from `truck` (whose chassis body `self` the rays
    /// pass through) against the solid bodies of `world`, static and moving.
    void update(const phys::World& world, phys::BodyId self, const Object& truck);
    /// Forgets every reading: the sensors are off.
    void clear();

    float nearest(SensorSide s) const { return side_[static_cast<std::size_t>(s)]; }
    /// The nearest reading of any side, and its side.
    float nearest() const;
    SensorSide nearest_side() const;
    SensorBand band() const { return band_for(nearest()); }

  private:
    void refresh_sides();
    std::array<float, 9> ray_{};  // per ray; 0 until first cast means "not read"
    std::array<bool, 9> read_{};
    std::array<float, kSensorSides> side_{kRange, kRange, kRange, kRange};
    int next_ = 0;
};

}  // namespace hl
