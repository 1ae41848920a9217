/*
 * Holds the stops in a constant table fixed at build time and searches it in order, so the
 * references and span it hands out never dangle.
 */
#include "truck/police_stops.h"

#include <string>

#include "platform/core/fault.h"

namespace hl {

namespace {

// Written by the build from content/src/police_stops.json (truck/CMakeLists.txt).
constexpr PoliceStopPlace kStops[] = {
#include "police_stops.inc"
};

}  // namespace

std::span<const PoliceStopPlace> police_stops() {
    return kStops;
}

const PoliceStopPlace& police_stop_of_level(int level) {
    // The first match wins, so a later row repeating the level is never returned here.
    for (const PoliceStopPlace& s : kStops)
        if (s.level == level) return s;
    throw Fault("no police stop in level " + std::to_string(level) +
                " (content/src/police_stops.json)");
}

const PoliceStopPlace& police_stop_tagged(std::string_view tag) {
    // Compares text, not pointers, since tag is a string_view.
    for (const PoliceStopPlace& s : kStops)
        if (s.tag == tag) return s;
    throw Fault("no police stop tagged \"" + std::string(tag) +
                "\" (content/src/police_stops.json)");
}

}  // namespace hl
