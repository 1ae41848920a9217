// The autopilot in the running game (`haulage --autopilot`, the scenario
// command `autopilot on|off`): takes the truck being driven and drives it
// along the active level's route with the vehicle kit's Autopilot.
//
// The truck is the active vehicle controller on the level hub's `Trucks`, or
// else the first active one on an object tagged "Player". The route is the
// level's waypoint group that the route line is fed from (Lr_Testing), or
// else the level's checkpoint group (MyPathManager), in child order; in a
// taxi shift, the route of the shift's current leg, taken afresh at each
// new leg. While
// the truck is held (kinematic) the autopilot waits.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl::app {

class AutopilotDriver : public System {
  public:
    /// Adds itself to `engine`; takes itself out again when destroyed.
    explicit AutopilotDriver(Engine& engine);
    ~AutopilotDriver() override;
    AutopilotDriver(const AutopilotDriver&) = delete;
    AutopilotDriver& operator=(const AutopilotDriver&) = delete;

    /// On: takes the truck at the start of the next frame. Off: hands it
    /// back to the player's controls at once.
    void set_enabled(bool on);
    bool enabled() const { return on_; }

    /// The truck being driven, or nullptr.
    VehicleController* vehicle() const { return vehicle_.get_or_null(); }
    const Autopilot& autopilot() const { return pilot_; }
    /// Where the route came from ("/Feeder Lr_Testing waypoints of level 0"),
    /// empty while nothing is driven.
    const std::string& route_source() const { return source_; }

    /// Step 1 of a frame, before the physics steps: follows a change of truck.
    void input(Engine&) override;
    void scene_unloading(Engine&) override;

  private:
    struct Route {
        std::vector<Vec3> points;
        std::string source;
    };
    VehicleController* current_vehicle() const;
    Route find_route(const VehicleController& v) const;
    /// The running taxi shift's leg number, 0 outside a shift.
    int shift_leg() const;
    void take(VehicleController& v);
    void release();

    Engine& engine_;
    bool on_ = false;
    Ref<VehicleController> vehicle_;
    Ref<VehicleController> refused_;  // a truck with no route, reported once
    Autopilot pilot_;
    std::string source_;
    int leg_ = 0;  // the shift leg whose route is driven
};

}  // namespace hl::app
