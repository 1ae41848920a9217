// Where one turn of the windowed loop spent its time (WindowedApp::last_turn),
// for the benchmark's account of the frame that starts a level.
#pragma once

namespace hl::app {

/// Where one turn of the loop spent its time, in milliseconds.
struct TurnSplit {
    double game_ms = 0;
    /// Part of game_ms: a scene load that took effect in the frame, from the
    /// old scene's teardown to the new one's objects born and in the physics
    /// world; 0 when none did.
    double scene_load_ms = 0;
    double lists_ms = 0;  // the draw lists: the world's meshes, the UI
    double render_ms = 0;
    double present_ms = 0;
    /// Whether the turn drew and showed a frame: not when minimised, nor
    /// when it loaded a scene (the next turn draws it first).
    bool drawn = false;
};

}  // namespace hl::app
