/*
 * Draws the rival run's truck and the checkpoint gap from what the recorder holds, and changes
 * neither. add() turns the rival's pose at the current run time into a body matrix and one turn
 * per wheel for SceneDraw, while draw_gap() puts a box with centred text into the UI list. Both
 * draw nothing when the recorder is null or not recording.
 */
#include "app/windowed/ghost_view.h"

#include "app/windowed/ui_draw.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "records/ghost.h"

namespace hl::app {

namespace {

// Sizes on the scene canvas's 1280 x 720 reference, scaled as the canvas is.
constexpr float kGapW = 170, kGapH = 52, kGapText = 34;
constexpr Color kAhead{0.30f, 0.90f, 0.40f, 1};
constexpr Color kBehind{1.00f, 0.35f, 0.30f, 1};
constexpr Color kGapBox{0.08f, 0.10f, 0.13f, 0.85f};

}  // namespace

void GhostView::add(const Engine& e, const GhostRecorder* recorder, SceneDraw& draw,
                    frontend::Scene& out) const {
    if (!recorder || !recorder->recording() || !recorder->rival()) return;
    const Ghost& ghost = *recorder->rival();
    const double t = recorder->run_time();
    if (ghost.samples.empty() || t > ghost.duration()) return;
    const VehicleController* vc = VehicleController::player(e);
    if (!vc) return;
    // The time is at most the ghost's duration here, and there is at least one sample.
    const GhostPose pose = ghost.pose_at(t);
    if (distance(pose.position, vc->object().position()) < kHideWithin) return;
    std::vector<const Object*> wheels;
    std::vector<Quat> turns;
    const TruckModel* truck = vc->truck();
    // Both lists get an entry for each wheel, null if its object is gone, so that their indices
    // stay matched.
    for (int i = 0; i < vc->wheels.count(); ++i) {
        const bool steered = truck && i < truck->wheel_count() &&
                             truck->tuning().wheels[static_cast<std::size_t>(i)].steered;
        wheels.push_back(vc->wheels[i].get_or_null());
        // Spin about the axle comes first, then steering about the upright, so the axle turns with
        // the wheel.
        turns.push_back(Quat::axis_angle({0, 1, 0}, steered ? pose.steer : 0.0f) *
                        Quat::axis_angle({1, 0, 0}, pose.spin));
    }
    const Object& body = vc->object();
    draw.add_ghost(body, frontend::model_matrix(pose.position, pose.rotation, body.local_scale()),
                   wheels, turns, kWash, out);
}

void GhostView::draw_gap(const GhostRecorder* recorder, float w, float h, float top,
                         frontend::UiList& out) const {
    if (!recorder || !recorder->recording() || !recorder->last_gap()) return;
    const GhostRecorder::Gap& gap = *recorder->last_gap();
    // Counted in run time: a gap taken at 42 s shows until 45 s.
    if (recorder->run_time() - gap.at > kGapSeconds) return;
    const float k = Canvas{}.scale(w, h);
    const Rect box{0.5f * w - 0.5f * kGapW * k, top, kGapW * k, kGapH * k};
    out.rect(ui_box(box, kGapBox, 12 * k));
    frontend::UiText text;
    text.text = gap_text(gap.seconds);
    text.x = box.x + box.w * 0.5f;
    text.y = box.y + box.h * 0.5f;
    text.size = kGapText * k;
    // The colour follows the sign in the text, so the two agree.
    text.color = text.text[0] == '-' ? kAhead : kBehind;
    text.bold = true;
    text.align = frontend::Align::Center;
    text.middle = true;
    out.text(std::move(text));
}

}  // namespace hl::app
