// The ghost of a kept run in a real window: it drives ahead of the player's
// truck drawn see-through, is hidden while it is within 5 m of the truck,
// the first checkpoint shows the gap to it in red when behind, and the
// settings' Ghost switch takes both away.
#include "records/ghost.h"

#include "platform/vehicle/vehicle_controller.h"
#include "route/MyPathManager.h"
#include "windowed_fixture.h"

namespace hl::test {
namespace {

using GhostWindow = WindowedTest;

constexpr int kParkingOne = 10;

bool ghost_red(Color c) {
    return c.r > 0.8f && c.g < 0.5f && c.b < 0.45f;
}

// Meshes of the truck (all opaque) drawn at the ghost's see-through alpha.
int see_through_meshes(const frontend::Scene& s) {
    int n = 0;
    for (const frontend::MeshDraw& m : s.meshes)
        n += std::abs(m.color.a - app::GhostView::kWash.a) < 1e-4f && !m.casts_shadow ? 1 : 0;
    return n;
}

// A ghost that waits on the truck's start for 2 s, then drives straight on
// from 15 m ahead of it, and passed the first checkpoint at 0.5 s.
Ghost ghost_from(Vec3 start, Quat facing) {
    Ghost g;
    g.level = kParkingOne;
    g.time = 20;
    g.checkpoints = {0.5};
    const Vec3 ahead = facing.rotate({0, 0, 1});
    for (int i = 0; i <= 20 * Ghost::kRate; ++i) {
        const float t = static_cast<float>(i) / Ghost::kRate;
        const Vec3 at = t < 2 ? start : start + ahead * (15.0f + 3.0f * (t - 2));
        g.samples.push_back({at, facing, 0.1f, t * 4});
    }
    return g;
}

TEST_F(GhostWindow, TheGhostDrivesAheadSeeThroughAndTheCheckpointShowsTheGap) {
    Vec3 start;
    Quat facing;
    {
        auto first = open(kShipped, {{"level", kParkingOne}, {"Car_no", 0}});
        ASSERT_TRUE(first && first->started);
        first->frames(10);
        const VehicleController* vc = VehicleController::player(first->engine());
        ASSERT_TRUE(vc);
        start = vc->object().position();
        facing = vc->object().rotation();
    }
    std::unique_ptr<WindowedGame> g;
    try {
        g = std::make_unique<WindowedGame>(
            kShipped, std::map<std::string, int>{{"level", kParkingOne}, {"Car_no", 0}}, false, "",
            false, [&](const fs::path& dir) {
                fs::create_directories(dir / "ghosts");
                std::ofstream(dir / "ghosts" / "10-0.ghost")
                    << format_ghost(ghost_from(start, facing));
            });
    } catch (const frontend::FrontendError& e) {
        FAIL() << "the window did not open: " << e.what();
    }
    ASSERT_TRUE(g->started);
    g->frames(30);
    const GhostRecorder* recorder = g->engine().system<GhostRecorder>();
    ASSERT_TRUE(recorder && recorder->rival()) << g->log_text();
    g->app().draw();
    EXPECT_EQ(see_through_meshes(g->app().world()), 0)
        << "on the truck's own place the ghost is hidden";

    g->frames(120);
    MyPathManager::instance->GoToNextCheckPoint();  // as the truck's checkpoint trigger does
    g->frames(2);
    const frontend::Image on = g->shot("ghost_gap");
    EXPECT_GT(see_through_meshes(g->app().world()), 10) << "the ghost truck, drawn see-through";
    ASSERT_TRUE(recorder->last_gap());
    EXPECT_GT(recorder->last_gap()->seconds, 1.5);
    EXPECT_EQ(gap_text(recorder->last_gap()->seconds)[0], '+');
    const float k = Canvas{}.scale(WindowedGame::kWidth, WindowedGame::kHeight);
    const float top = g->app().driver_hud().free_top(WindowedGame::kWidth, WindowedGame::kHeight);
    ASSERT_TRUE(g->app().driver_hud().sensor_bar(WindowedGame::kWidth, WindowedGame::kHeight))
        << "parking: the sensors' bar is under the countdown";
    EXPECT_GT(top,
              g->app().driver_hud().sensor_bar(WindowedGame::kWidth, WindowedGame::kHeight)->y);
    const Rect gap{WindowedGame::kWidth * 0.5f - 85 * k, top, 170 * k, 52 * k};
    EXPECT_GT(count_in(on, gap, ghost_red), 40) << "the gap in red under the countdown";

    app::Settings s = g->app().settings();
    s.show_ghost = false;
    g->app().apply_settings(s);
    const frontend::Image off = g->shot("ghost_off");
    EXPECT_EQ(see_through_meshes(g->app().world()), 0);
    EXPECT_EQ(count_in(off, gap, ghost_red), 0) << "no gap with the ghost switched off";
    const Rect road{WindowedGame::kWidth * 0.3f, 0, WindowedGame::kWidth * 0.4f,
                    WindowedGame::kHeight * 0.6f};
    EXPECT_GT(differing(on, off, road), 200) << "the ghost showed on the road ahead";
    EXPECT_EQ(g->count("ghost"), 0) << "nothing of the ghost in the journal";
}

}  // namespace
}  // namespace hl::test
