// A truck on a long straight road, stepped in seconds: tests state only what
// the driver does and what the truck should do.
#pragma once

#include <cmath>
#include <functional>
#include <memory>

#include "platform/physics/world.h"
#include "platform/vehicle/truck.h"

namespace hl::test {

class Road {
  public:
    /// A flat road, or one climbing toward +Z with the given grade (0.1 = 10%).
    explicit Road(const TruckTuning& tuning = TruckTuning::standard(), float grade = 0.0f,
                  float drop = 0.0f) {
        float angle = std::atan(grade);
        incline = Quat::axis_angle({1, 0, 0}, -angle);
        phys::BodyDesc road;
        road.shape = phys::Shape::box({200, 1, 1500}, {0, -1, 0});
        road.rotation = incline;
        world.add(road);
        Vec3 start = incline.rotate({0, 0.75f + drop, 0});
        body = TruckModel::create_chassis(world, tuning, start, incline);
        truck = std::make_unique<TruckModel>(world, body, tuning);
    }

    /// Runs `seconds` with the pedals held; `each` sees every step.
    void drive(VehicleInput in, float seconds, const std::function<void()>& each = {}) {
        truck->set_input(in);
        int steps = static_cast<int>(std::lround(seconds / world.step_seconds()));
        for (int i = 0; i < steps; ++i) {
            world.step();
            if (each) each();
        }
    }
    void settle() { drive({}, 2.0f); }

    /// Full gas until `kmh`; returns the time it took (or `limit`).
    float accelerate_to(float kmh, float limit = 40.0f) {
        truck->set_input({1.0f, 0.0f, 0.0f, false});
        float t = 0;
        while (truck->speed_kmh() < kmh && t < limit) {
            world.step();
            t += world.step_seconds();
        }
        return t;
    }

    Vec3 position() const { return world.position(body); }
    Vec3 up() const { return world.rotation(body).rotate(Vec3::up()); }
    Vec3 forward() const { return world.rotation(body).rotate(Vec3::forward()); }
    /// Distance along the road from where the truck started.
    float along() const { return dot(position(), incline.rotate(Vec3::forward())); }

    phys::World world;
    Quat incline;
    phys::BodyId body = phys::kNoBody;
    std::unique_ptr<TruckModel> truck;
};

}  // namespace hl::test
