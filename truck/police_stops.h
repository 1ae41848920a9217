// The police stopping places of the cargo levels. They are one table,
// content/src/police_stops.json, that the scene generator reads to lay out
// each stop and the build turns into this list, so the scene, the routines and
// the tests agree.
#pragma once

#include <span>
#include <string_view>

#include "platform/core/math.h"

namespace hl {

struct PoliceStopPlace {
    /// The cargo level (1 to 10) the stop is named for.
    int level;
    /// The tag of the volume that starts it.
    const char* tag;
    /// The entry of GameManager's Police_Cut_Scene and Police_Men lists it shows.
    int entry;
    /// Where the truck is put, its heading unchanged.
    Vec3 place;
    /// How long the police check the truck.
    double check_seconds;
    /// The overlay is off while the police check the truck, and fades in once
    /// more before the driving view comes back.
    bool overlay_lifted_for_check;
};

/// Every stop, in the table's order.
std::span<const PoliceStopPlace> police_stops();
/// The stop of cargo level `level`; raises a Fault when the level has none.
const PoliceStopPlace& police_stop_of_level(int level);
/// The stop whose volume has tag `tag`; raises a Fault when there is none.
const PoliceStopPlace& police_stop_tagged(std::string_view tag);

}  // namespace hl
