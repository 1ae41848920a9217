/*
 * Writes the position of each object in a shared list into a line drawer on every update.
 * SetUpLine sizes the drawer and takes the list, and update fills in the positions once Delay_Call
 * has set ok, half a second after first_frame.
 */
#include "route/Line_Controller.h"

namespace hl {

void Line_Controller::describe(Describe<Line_Controller>& d) {
    d.field("lr", &Line_Controller::lr)
        .set_at_run_time()
        .field("points", &Line_Controller::scene_points_)
        .set_at_run_time()
        .field("ok", &Line_Controller::ok)
        .set_at_run_time()
        .field("i", &Line_Controller::i)
        .set_at_run_time();
}

Line_Controller::Line_Controller() : points(std::make_shared<List<Ref<Object>>>()) {}

// A copied drawer gets its own list; sharing is only ever made by SetUpLine.
Line_Controller::Line_Controller(const Line_Controller& o)
    : Script(o),
      lr(o.lr),
      points(std::make_shared<List<Ref<Object>>>(*o.points)),
      ok(o.ok),
      i(o.i),
      scene_points_(o.scene_points_) {}

void Line_Controller::awake() {
    lr = Ref<LineDrawer>(object().get<LineDrawer>(), "lr");
    points = std::make_shared<List<Ref<Object>>>(scene_points_);
    points->set_field("points");
}

void Line_Controller::first_frame() {
    if (!Inst) Inst = Ref<Line_Controller>(this);
    start(Delay_Call());
}

Routine Line_Controller::Delay_Call() {
    co_await wait(0.5);
    ok = true;
}

void Line_Controller::update() {
    if (!ok) return;
    // Every point is written afresh, so moving transforms move the line.
    for (i = 0; i < points->count(); ++i) lr->set_position(i, (*points)[i]->position());
}

// The drawer's point count is set here and not in update, so a list that changes length needs
// another SetUpLine call. The move comes last because the count is read through `list`.
void Line_Controller::SetUpLine(SharedTransforms list) {
    if (!list) fault_empty("SetUpLine list");
    lr->set_position_count(list->count());
    points = std::move(list);
}

}  // namespace hl
