// World values worked out from the locals up the parent chain on every call,
// with no cache: what an object's cached world transform must equal, bit for
// bit.
#pragma once

#include "platform/core/object.h"

namespace hl::test {

inline Quat world_rotation(const Object& o) {
    if (!o.parent()) return o.local_rotation();
    return (world_rotation(*o.parent()) * o.local_rotation()).normalized();
}

inline Vec3 world_scale(const Object& o) {
    if (!o.parent()) return o.local_scale();
    return hl::scale(world_scale(*o.parent()), o.local_scale());
}

inline Vec3 world_position(const Object& o) {
    if (!o.parent()) return o.local_position();
    const Object& p = *o.parent();
    return world_position(p) +
           world_rotation(p).rotate(hl::scale(world_scale(p), o.local_position()));
}

}  // namespace hl::test
