// The walkers' shared moves: stepping toward a point and turning to face one.
#pragma once

#include "platform/core/script.h"

namespace hl {

/// Moves `o` straight toward `goal` by `speed` × `dt`, placing it exactly on
/// `goal` when it is at most that far away. Steps happen every frame, so they
/// stay out of the journal.
inline void step_toward(Object& o, Vec3 goal, float speed, float dt) {
    o.set_position_quiet(move_towards(o.position(), goal, speed * dt));
}

/// Turns `o` so its forward axis points at `p`, keeping world up. Standing on
/// `p` gives no direction, so the rotation is kept.
inline void face(Object& o, Vec3 p) {
    Vec3 dir = p - o.position();
    if (length(dir) > 1e-6f) o.set_rotation(Quat::look_rotation(dir));
}

}  // namespace hl
