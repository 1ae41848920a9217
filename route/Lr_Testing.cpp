/*
 * Picks the child objects of the current level's group and passes them as one shared list to the
 * line drawer. first_frame reads the level and collects the list; only when a group exists does it
 * start Processor, which sets waiting after 0.4 s and so lets update begin the handover.
 */
#include "route/Lr_Testing.h"

#include <string>

namespace hl {

void Lr_Testing::describe(Describe<Lr_Testing>& d) {
    d.field("points", &Lr_Testing::points)
        .at_least(20)
        .field("Waypoints", &Lr_Testing::scene_waypoints_)
        .set_at_run_time()
        .field("Line", &Lr_Testing::Line)
        .required()
        .field("waiting", &Lr_Testing::waiting)
        .set_at_run_time()
        .field("counter", &Lr_Testing::counter)
        .set_at_run_time();
}

Lr_Testing::Lr_Testing() : Waypoints(std::make_shared<List<Ref<Object>>>()) {}

Lr_Testing::Lr_Testing(const Lr_Testing& o)
    : Script(o),
      points(o.points),
      Waypoints(std::make_shared<List<Ref<Object>>>(*o.Waypoints)),
      Line(o.Line),
      waiting(o.waiting),
      counter(o.counter),
      scene_waypoints_(o.scene_waypoints_) {}

void Lr_Testing::awake() {
    Waypoints = std::make_shared<List<Ref<Object>>>(scene_waypoints_);
    Waypoints->set_field("Waypoints");
}

void Lr_Testing::first_frame() {
    counter = prefs().get("level");
    // Without a group for the level there is nothing to draw; the line is
    // left alone rather than faulting every frame.
    if (!collect_waypoints()) return;
    start(Processor());
}

bool Lr_Testing::collect_waypoints() {
    // The range is tested before the element, so a level below 0 or past the end never indexes
    // `points`.
    bool has_group = counter >= 0 && counter < points.count() && points[counter];
    if (!has_group) {
        log(hl::describe(*this) + ": no waypoint group for level " + std::to_string(counter));
        return false;
    }
    const Object& group = *points[counter];
    // A new list rather than a cleared one, so any holder of the old list keeps it unchanged.
    Waypoints = std::make_shared<List<Ref<Object>>>();
    Waypoints->set_field("Waypoints");
    Waypoints->items().resize(static_cast<std::size_t>(group.child_count()));
    for (int k = 0; k < group.child_count(); ++k) (*Waypoints)[k] = Ref<Object>(&group.child(k));
    // An empty group is logged but still counts as collected: the drawer then gets a list of
    // length 0.
    if (Waypoints->empty())
        log(hl::describe(*this) + ": waypoint group of level " + std::to_string(counter) +
            " is empty");
    return true;
}

Routine Lr_Testing::Processor() {
    co_await wait(0.4);
    waiting = true;
}

void Lr_Testing::update() {
    // A scene without a drawer set simply has no line.
    if (!waiting || !Line) return;
    Line->SetUpLine(Waypoints);
}

}  // namespace hl
