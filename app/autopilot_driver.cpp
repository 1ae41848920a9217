#include "app/autopilot_driver.h"

#include "level/GameManager.h"
#include "route/Lr_Testing.h"
#include "route/MyPathManager.h"
#include "taxi/Taxi_Shift.h"

namespace hl::app {

namespace {

/// The world positions of the children of entry `level` of `groups`; empty
/// when there is no such group.
std::vector<Vec3> group_points(const List<Ref<Object>>& groups, int level) {
    std::vector<Vec3> out;
    if (level < 0 || level >= groups.count()) return out;
    const Object* group = groups[level].get_or_null();
    if (!group) return out;
    for (const Object* c : group->children()) out.push_back(c->position());
    return out;
}

/// Whether a taxi shift runs in this scene.
bool shift_running() {
    const Taxi_Shift* shift = Taxi_Shift::Instance.get_or_null();
    return shift && shift->running();
}

}  // namespace

AutopilotDriver::AutopilotDriver(Engine& engine) : engine_(engine) {
    engine_.add_system(this);
}

AutopilotDriver::~AutopilotDriver() {
    release();
    engine_.remove_system(this);
}

void AutopilotDriver::set_enabled(bool on) {
    on_ = on;
    if (!on) release();
    refused_.reset();
}

VehicleController* AutopilotDriver::current_vehicle() const {
    if (const GameManager* gm = GameManager::Instance.get_or_null())
        if (const Object* trucks = gm->Trucks.get_or_null())
            if (VehicleController* v = trucks->get<VehicleController>(); v && v->is_active())
                return v;
    // The truck taken (or found without a route) before stays while it is
    // active, so the scene is not searched every frame.
    for (const Ref<VehicleController>& kept : {vehicle_, refused_})
        if (VehicleController* v = kept.get_or_null(); v && v->is_active()) return v;
    return VehicleController::player(engine_);
}

int AutopilotDriver::shift_leg() const {
    if (shift_running()) return Taxi_Shift::Instance->leg();
    return 0;
}

AutopilotDriver::Route AutopilotDriver::find_route(const VehicleController& v) const {
    Route r;
    // A taxi shift hands out a route a leg: to the passenger, then to the drop.
    if (shift_running()) {
        r.points = Taxi_Shift::Instance->leg_route();
        r.source = Taxi_Shift::Instance->object().path() + " leg " + std::to_string(shift_leg());
        if (r.points.size() >= 2) return r;
        r.points.clear();
    }
    int level = engine_.prefs().get("level");
    if (const GameManager* gm = GameManager::Instance.get_or_null()) level = gm->Level;
    const std::string of_level = " of level " + std::to_string(level);
    engine_.for_each_object([&](Object& o) {
        const Lr_Testing* feeder = o.get<Lr_Testing>();
        if (!r.points.empty() || !feeder || !feeder->is_active()) return;
        r.points = group_points(feeder->points, level);
        r.source = o.path() + " Lr_Testing waypoints" + of_level;
    });
    if (r.points.empty())
        if (const MyPathManager* path = MyPathManager::instance.get_or_null()) {
            r.points = group_points(path->CheckPointManage, level);
            r.source = path->object().path() + " MyPathManager checkpoints" + of_level;
        }
    // A route of one point starts where the truck stands.
    if (r.points.size() == 1) r.points.insert(r.points.begin(), v.object().position());
    return r;
}

void AutopilotDriver::take(VehicleController& v) {
    Route route = find_route(v);
    if (route.points.size() < 2) {
        if (refused_.get_or_null() != &v)
            engine_.log().write(LogLevel::Warning,
                                "autopilot: no route for " + v.object().path() +
                                    " (no waypoint or checkpoint group for its level)");
        refused_ = Ref<VehicleController>(&v, "refused");
        return;
    }
    pilot_.set_route(std::move(route.points), false);
    source_ = std::move(route.source);
    leg_ = shift_leg();
    vehicle_ = Ref<VehicleController>(&v, "vehicle");
    v.pilot = [this](const TruckState& truck) { return pilot_.drive(truck); };
    engine_.log().write(LogLevel::Info, "autopilot: driving " + v.object().path() + " along " +
                                            std::to_string(pilot_.route().size()) + " points, " +
                                            source_);
}

void AutopilotDriver::release() {
    if (VehicleController* v = vehicle_.get_or_null()) v->pilot = nullptr;
    vehicle_.reset();
    source_.clear();
    leg_ = 0;
}

void AutopilotDriver::input(Engine&) {
    if (!on_) return;
    VehicleController* now = current_vehicle();
    // A new leg of a taxi shift is taken like a new truck, with its route.
    const bool new_leg = vehicle_ && shift_leg() != leg_ && shift_leg() != 0;
    if (now == vehicle_.get_or_null() && !new_leg) return;
    release();
    if (now && now != refused_.get_or_null()) take(*now);
}

void AutopilotDriver::scene_unloading(Engine&) {
    release();
    refused_.reset();
}

}  // namespace hl::app
