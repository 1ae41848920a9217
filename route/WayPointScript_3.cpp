#include "route/WayPointScript_3.h"

#include "route/stepping.h"

namespace hl {

namespace {
// Only a route of this many waypoints starts over at its first one.
constexpr int kLoopLength = 4;
}  // namespace

void WayPointScript_3::describe(Describe<WayPointScript_3>& d) {
    d.field("MoveToW", &WayPointScript_3::MoveToW)
        .field("speed", &WayPointScript_3::speed)
        .field("Distance", &WayPointScript_3::Distance)
        .field("count", &WayPointScript_3::count);
}

void WayPointScript_3::first_frame() {
    if (!instance12) instance12 = Ref<WayPointScript_3>(this);
}

void WayPointScript_3::update() {
    if (!has_route()) return;
    int last = MoveToW.count() - 1;
    step_toward(object(), MoveToW[count]->position(), speed, delta_time());
    face(object(), MoveToW[count]->position());
    if (reached(count) && count < last) ++count;
    if (reached(count) && count == kLoopLength - 1 && count == last) count = 0;
}

// A walker without waypoints stands still; the scene is told once.
bool WayPointScript_3::has_route() {
    if (!MoveToW.empty()) return true;
    if (!reported_empty_) log(hl::describe(*this) + ": no waypoints to walk");
    reported_empty_ = true;
    return false;
}

bool WayPointScript_3::reached(int waypoint) const {
    return distance(object().position(), MoveToW[waypoint]->position()) <=
           static_cast<float>(Distance);
}

}  // namespace hl
