// The game's autopilot on a level of the shipped gameplay scene: it drives
// the chosen truck along the level's waypoints, as a player keeping to the
// blue line would, through every held sequence on the way.
#pragma once

#include <cstdio>

#include "content/content.h"
#include "level/GP_Manager.h"
#include "level/GameManager.h"
#include "platform/vehicle/autopilot.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl::test {

inline std::string level_root(int level) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "/Levels/Level_%02d", level + 1);
    return buf;
}

/// The first shown object with this tag under `under`, in scene order.
inline Object* first_tagged(Object& under, const std::string& tag) {
    if (!under.active_self()) return nullptr;
    if (under.tag() == tag) return &under;
    for (Object* c : under.children())
        if (Object* o = first_tagged(*c, tag)) return o;
    return nullptr;
}

struct DriveResult {
    bool completed = false, failed = false;
    double finished_at = -1;  // game time of the complete or fail panel
    Vec3 truck_at{};
};

/// Waits, `limit` seconds of game time at most, while the game's autopilot
/// drives level `level` (the run must have been started with it on), until
/// the level's outcome panel shows.
inline DriveResult autopilot_level(GameRun& run, int level, double limit = 330.0,
                                   double dt = 1.0 / 60) {
    DriveResult r;
    run.run_for(dt);  // the setup's frame: the level and truck are placed
    GameManager* gm = GameManager::Instance.get_or_null();
    if (!gm || gm->Level != level || !gm->Trucks) return r;
    Object& truck = *gm->Trucks;
    const double start = to_s(run.engine().clock().game_us());
    while (to_s(run.engine().clock().game_us()) - start < limit) {
        run.run_for(0.5, dt);
        GP_Manager* gp = GP_Manager::Instance.get_or_null();
        if (gp && (gp->is_complete() || gp->is_fail())) {
            r.completed = gp->is_complete();
            r.failed = gp->is_fail();
            r.finished_at = to_s(run.engine().clock().game_us());
            break;
        }
    }
    r.truck_at = truck.position();
    return r;
}

}  // namespace hl::test
