// The ghost in the windowed game: the kept best run of the level and truck
// being played (records/ghost.h) drives along as a see-through copy of the
// player's truck, and at each checkpoint the time gap to it shows under the
// countdown for a few seconds ("-2.4 s" in green when ahead, "+1.1 s" in
// red when behind). Only drawn: the ghost has no body and the game never
// sees it. The settings switch both off together.
#pragma once

#include "app/frontend/renderer.h"
#include "app/windowed/scene_draw.h"
#include "platform/core/engine.h"

namespace hl {
class GhostRecorder;
}

namespace hl::app {

class GhostView {
  public:
    /// The ghost is not drawn this close to the player's truck, so that it
    /// never hides the road ahead.
    static constexpr float kHideWithin = 5.0f;
    /// The ghost's colours go half way to this pale blue, and it is this see-through.
    static constexpr Color kWash{0.80f, 0.92f, 1.00f, 0.40f};
    /// Seconds of the run's time a checkpoint gap stays up.
    static constexpr double kGapSeconds = 3.0;

    /// Adds the ghost to `out` (after SceneDraw::build) while a run of a
    /// level with a kept ghost is on, the ghost has not finished, and it is
    /// more than kHideWithin from the player's truck.
    void add(const Engine& e, const GhostRecorder* recorder, SceneDraw& draw,
             frontend::Scene& out) const;
    /// The gap at the last checkpoint for kGapSeconds after it, in the
    /// middle of a `w` by `h` window, from `top` down (under the countdown
    /// and what the driver's HUD puts there).
    void draw_gap(const GhostRecorder* recorder, float w, float h, float top,
                  frontend::UiList& out) const;
};

}  // namespace hl::app
