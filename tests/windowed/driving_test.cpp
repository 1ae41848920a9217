// The driving fixture in a real window: the follow camera's view with the
// truck, route line and HUD, the minimap, driving with the keyboard, the
// transition overlay's fade, and the app's suspension while unfocused.
#include "platform/ui/ui.h"
#include "windowed_fixture.h"

namespace hl::test {
namespace {

using DrivingWindow = WindowedTest;

const std::map<std::string, int> kLevelOne{{"level", 0}, {"Car_no", 0}};

bool reddish(Color c) {
    return c.r > 0.35f && c.r > 2 * c.g && c.r > 2 * c.b;
}
bool route_blue(Color c) {
    return c.b > 0.6f && c.b > c.r + 0.3f && c.b > c.g + 0.1f;
}

std::string timer_text(WindowedGame& g) {
    return g.obj("/Canvas/HUD/Timer/Label").get<Text>()->text();
}

TEST_F(DrivingWindow, TheFollowViewShowsTruckRouteHudAndMinimap) {
    auto g = open("driving.json", kLevelOne);
    ASSERT_TRUE(g && g->started);
    g->frames(60);
    ASSERT_EQ(g->count("\"ev\":\"fault\""), 0) << g->journal.back();
    EXPECT_EQ(g->app().camera().kind, app::CameraKind::Follow);
    frontend::Image img = g->shot("driving");

    const Rect lower{0, WindowedGame::kHeight * 0.45f, WindowedGame::kWidth,
                     WindowedGame::kHeight * 0.55f};
    EXPECT_GT(count_in(img, lower, reddish), 1500) << "the truck's cab before the camera";
    const Rect right_of_map{260, 80, WindowedGame::kWidth - 260.0f, WindowedGame::kHeight - 80.0f};
    EXPECT_GT(count_in(img, right_of_map, route_blue), 300) << "the route line on the road";

    const Rect timer = g->rect("/Canvas/HUD/Timer");
    EXPECT_LT(luminance(img.at(static_cast<int>(timer.x + 6),
                               static_cast<int>(timer.y + timer.h * 0.5f))),
              0.2f);
    EXPECT_GT(count_in(img, timer, [](Color c) { return luminance(c) > 0.9f; }), 150)
        << "the countdown's digits";
    const Rect pause = g->rect("/Canvas/HUD/Pause");
    EXPECT_TRUE(near(img.at(static_cast<int>(pause.x + 4), static_cast<int>(pause.y + 4)),
                     rgb(0.9f, 0.15f, 0.15f)));

    // The map from above: grass and the road through it, the arrow at the
    // centre; nothing like the blank panel colour.
    const Rect map = g->rect("/Canvas/Mini_map");
    const int green =
        count_in(img, map, [](Color c) { return c.g > c.r + 0.12f && c.g > c.b + 0.12f; });
    const int grey = count_in(img, map, [](Color c) {
        return std::abs(c.r - c.b) < 0.05f && luminance(c) < 0.35f && luminance(c) > 0.12f;
    });
    EXPECT_GT(green, static_cast<int>(map.w * map.h * 0.3f)) << "grass in the minimap";
    EXPECT_GT(grey, 200) << "the road in the minimap";
    const Rect centre{WindowedGame::cx(map) - 20, WindowedGame::cy(map) - 20, 40, 40};
    EXPECT_GT(count_in(img, centre, [](Color c) { return c.r > 0.9f && c.g > 0.7f && c.b < 0.4f; }),
              20)
        << "the arrow";
}

TEST_F(DrivingWindow, AtLowQualityTheWorldIsDrawnCoarserAndTheUiStaysAtFullResolution) {
    auto shot_at = [&](const char* quality) {
        auto g = open("driving.json", kLevelOne, false,
                      std::string(R"({"quality": ")") + quality + "\"}");
        EXPECT_TRUE(g && g->started);
        if (!g) return frontend::Image{};
        EXPECT_EQ(g->app().quality(), app::quality_from(quality));
        g->frames(60);
        frontend::Image img = g->shot(std::string("quality_") + quality);
        EXPECT_EQ(g->count("\"ev\":\"fault\""), 0);
        return img;
    };
    const frontend::Image low = shot_at("low"), high = shot_at("high");
    ASSERT_FALSE(low.empty() || high.empty());

    const Rect lower{0, WindowedGame::kHeight * 0.45f, WindowedGame::kWidth,
                     WindowedGame::kHeight * 0.55f};
    EXPECT_GT(count_in(low, lower, reddish), 1500) << "the truck's cab before the camera";
    EXPECT_GT(differing(low, high, lower), 500) << "the world is drawn otherwise";
    // At Low each of the world's texels is a block of 2x2 window pixels
    // (the window is twice the world's target across and down); High's
    // world has a pixel of its own everywhere.
    auto uneven_blocks = [](const frontend::Image& img, const Rect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y + 1 < static_cast<int>(r.y + r.h); y += 2)
            for (int x = static_cast<int>(r.x); x + 1 < static_cast<int>(r.x + r.w); x += 2)
                if (!near(img.at(x, y), img.at(x + 1, y), 0) ||
                    !near(img.at(x, y), img.at(x, y + 1), 0) ||
                    !near(img.at(x, y), img.at(x + 1, y + 1), 0))
                    ++n;
        return n;
    };
    const Rect middle{300, 198, 200, 100};  // the truck and the yard, clear of the HUD
    EXPECT_EQ(uneven_blocks(low, middle), 0);
    EXPECT_GT(uneven_blocks(high, middle), 50);
    // The HUD is drawn over the world at the window's own pixels: an opaque
    // button is the same pixel for pixel at both qualities, and the
    // countdown's digits are as sharp (the box behind them lets the world through).
    auto g = open("driving.json", kLevelOne);
    ASSERT_TRUE(g && g->started);
    const Rect pause = g->rect("/Canvas/HUD/Pause");
    EXPECT_EQ(differing(low, high, {pause.x + 2, pause.y + 2, pause.w - 4, pause.h - 4}), 0);
    const Rect timer = g->rect("/Canvas/HUD/Timer");
    auto digits = [&](const frontend::Image& img) {
        return count_in(img, timer, [](Color c) { return luminance(c) > 0.9f; });
    };
    EXPECT_GT(digits(low), 150);
    EXPECT_NEAR(digits(low), digits(high), digits(high) * 0.03);
    // The minimap has a target of its own at full resolution: grass and road.
    const Rect map = g->rect("/Canvas/Mini_map");
    EXPECT_GT(count_in(low, map, [](Color c) { return c.g > c.r + 0.12f && c.g > c.b + 0.12f; }),
              static_cast<int>(map.w * map.h * 0.3f));
}

// The settings' quality takes effect in the next frame, both ways, with the
// world drawn whole each time and nothing left over from the other look.
TEST_F(DrivingWindow, AQualityChangedWhilePlayingDrawsAtOnce) {
    auto g = open("driving.json", kLevelOne, false, R"({"quality": "low"})");
    ASSERT_TRUE(g && g->started);
    g->frames(60);
    auto switch_to = [&](app::Quality q, const char* name) {
        app::Settings s = g->app().settings();
        s.quality = q;
        g->app().apply_settings(s);
        g->frames(2);
        EXPECT_EQ(g->app().quality(), q);
        return g->shot(std::string("switched_") + name);
    };
    const frontend::Image low = g->shot("switched_from_low");
    const frontend::Image high = switch_to(app::Quality::High, "high");
    const frontend::Image medium = switch_to(app::Quality::Medium, "medium");
    const frontend::Image low_again = switch_to(app::Quality::Low, "low");
    const Rect lower{0, WindowedGame::kHeight * 0.45f, WindowedGame::kWidth,
                     WindowedGame::kHeight * 0.55f};
    for (const frontend::Image* img : {&high, &medium, &low_again})
        EXPECT_GT(count_in(*img, lower, reddish), 1500) << "the truck's cab before the camera";
    EXPECT_GT(differing(low, high, lower), 500) << "High draws the world otherwise";
    EXPECT_LT(differing(low, low_again, lower), 50) << "back at Low, the same picture";
    EXPECT_EQ(g->count("\"ev\":\"fault\""), 0);
}

// A window opened below High has no depth buffer; High then draws the world
// through a target of the window's size, and the picture is the one a
// window opened at High shows, but for the last bit of a few pixels (the
// rasteriser rounds a little otherwise into a texture than into the window:
// along the shadow's edge, under the route line).
TEST_F(DrivingWindow, HighInAWindowOpenedAtLowIsHighsOwnPicture) {
    auto shot_after = [&](const char* opened_at, const char* name) {
        auto g = open("driving.json", kLevelOne, false,
                      std::string(R"({"quality": ")") + opened_at + "\"}");
        EXPECT_TRUE(g && g->started);
        if (!g) return frontend::Image{};
        g->frames(60);
        app::Settings s = g->app().settings();
        s.quality = app::Quality::High;
        g->app().apply_settings(s);
        g->frames(2);
        return g->shot(name);
    };
    const frontend::Image straight = shot_after("high", "high_opened_at_high");
    const frontend::Image through = shot_after("low", "high_opened_at_low");
    ASSERT_FALSE(straight.empty() || through.empty());
    const Rect whole{0, 0, WindowedGame::kWidth, WindowedGame::kHeight};
    EXPECT_GT(count_in(through, whole, reddish), 1500) << "the truck's cab before the camera";
    EXPECT_EQ(differing(straight, through, whole, 1.5f / 255), 0);
}

TEST_F(DrivingWindow, TheArrowKeysDriveAndTheViewFollows) {
    auto g = open("driving.json", kLevelOne, /*audio=*/true);
    ASSERT_TRUE(g && g->started);
    g->frames(60);
    ASSERT_TRUE(g->app().input().driving());
    EXPECT_EQ(g->app().input().focus(), nullptr)
        << "no button keeps a focus while driving, so Enter presses none";
    Object& truck = g->obj("/Trucks/Truck_0");
    const float z0 = truck.position().z;
    const std::string time0 = timer_text(*g);
    frontend::Image before = g->shot("driving_before");
    g->key(SDLK_UP, true);
    g->frames(150);
    g->key(SDLK_UP, false);
    g->frames(1);
    EXPECT_GT(truck.position().z, z0 + 5.0f) << "the Up key drove the truck forward";
    EXPECT_NE(timer_text(*g), time0);
    frontend::Image after = g->shot("driving_after");
    const Rect world{0, WindowedGame::kHeight * 0.5f, WindowedGame::kWidth,
                     WindowedGame::kHeight * 0.5f};
    EXPECT_GT(differing(before, after, world), 5000) << "the road moved under the truck";
    const Rect timer = g->rect("/Canvas/HUD/Timer");
    EXPECT_GT(differing(before, after, timer), 20) << "the countdown moved on";
    const Rect pause = g->rect("/Canvas/HUD/Pause");
    EXPECT_EQ(differing(before, after, pause), 0) << "the pause button stays as it was";

    ASSERT_NE(g->app().mixer(), nullptr);
    EXPECT_TRUE(g->app().mixer()->engine_running()) << "the engine sound of the driven truck";
    if (g->app().mixer()->driver() == "dummy") {
        const std::string text = g->log_text();
        const std::string says = "silent dummy driver";
        const auto first = text.find(says);
        EXPECT_NE(first, std::string::npos) << "without a sound device the log says so";
        EXPECT_EQ(text.find(says, first + 1), std::string::npos) << "once";
    }
}

TEST_F(DrivingWindow, ReversingShowsTheRearInsetAndTheViewButtonStepsTheView) {
    auto g = open("driving.json", kLevelOne);
    ASSERT_TRUE(g && g->started);
    g->frames(60);
    const float w = WindowedGame::kWidth, h = WindowedGame::kHeight;
    const auto button = g->app().driver_hud().view_button(w, h);
    ASSERT_TRUE(button) << "the view button shows over the follow camera";
    EXPECT_FALSE(g->app().driver_hud().inset(w, h));

    g->key(SDLK_DOWN, true);
    g->frames(60);
    frontend::Image back = g->shot("reverse_inset");
    g->key(SDLK_DOWN, false);
    EXPECT_EQ(g->count(R"("ev":"camera","view":"rear_inset","on":true)"), 1);
    const auto inset = g->app().driver_hud().inset(w, h);
    ASSERT_TRUE(inset);
    EXPECT_LT(inset->y + inset->h, h * 0.45f) << "in the upper part, clear of the pedals";
    // The frame round it, just outside its left edge.
    const Rect edge{inset->x - 2, inset->y + 4, 2, inset->h - 8};
    EXPECT_GT(
        count_in(back, edge, [](Color c) { return near(c, rgb(0.12f, 0.14f, 0.18f), 0.08f); }), 40);
    // The road behind: the inset's middle is mostly the grey asphalt seen from the tail.
    const Rect middle{inset->x + inset->w * 0.3f, inset->y + inset->h * 0.6f, inset->w * 0.4f,
                      inset->h * 0.3f};
    EXPECT_GT(count_in(back, middle,
                       [](Color c) { return std::abs(c.r - c.b) < 0.06f && luminance(c) < 0.4f; }),
              static_cast<int>(middle.w * middle.h * 0.3f));

    g->click(button->x + button->w * 0.5f, button->y + button->h * 0.5f);
    g->frames(2);
    EXPECT_EQ(g->count(R"("ev":"camera","view":"cab")"), 1) << "the button is the C key";
    ASSERT_EQ(g->count("\"ev\":\"fault\""), 0);
}

TEST_F(DrivingWindow, TheTransitionOverlayDipsToBlackThenShowsTheSceneBetweenItsBars) {
    auto g = open("driving.json", kLevelOne);
    ASSERT_TRUE(g && g->started);
    g->frames(30);
    frontend::Image shown = g->shot("fade_0");
    const Rect middle{200, 160, 400, 130};
    const float lit = mean_luminance(shown, middle);

    g->obj("/Canvas/Black_Panel").set_active(true);
    g->frames(12);  // 0.2 s into the dip
    frontend::Image dipping = g->shot("fade_1");
    EXPECT_LT(mean_luminance(dipping, middle), lit * 0.6f);
    g->frames(12);  // black until 0.5 s
    EXPECT_LT(mean_luminance(g->shot("fade_2"), middle), 0.05f);
    g->frames(60);  // back by 1 s; the panel is still shown
    frontend::Image settled = g->shot("fade_3");
    EXPECT_GT(mean_luminance(settled, middle), lit * 0.8f) << "a fade, not an opaque cover";
    const Rect top_bar = g->rect("/Canvas/Black_Panel/Bar_Top");
    EXPECT_LT(mean_luminance(settled, top_bar), 0.02f) << "the panel's own bars stay";
}

TEST_F(DrivingWindow, TheGameStandsStillWhileTheWindowHasNoFocus) {
    auto g = open("driving.json", kLevelOne, /*audio=*/true);
    ASSERT_TRUE(g && g->started);
    g->frames(90);
    g->key(SDLK_UP, true);
    g->frames(5);
    Engine& e = g->engine();
    const int64_t game_us = e.clock().game_us();
    const uint64_t frame = e.frame_count();
    const std::string time = timer_text(*g);
    const Vec3 at = g->obj("/Trucks/Truck_0").position();

    g->window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(g->app().suspended());
    EXPECT_FALSE(e.input().key("Up")) << "keys are let go with the focus";
    EXPECT_TRUE(g->app().mixer()->global_pause()) << "sound pauses";
    g->frames(180);
    EXPECT_EQ(e.clock().game_us(), game_us);
    EXPECT_EQ(e.frame_count(), frame);
    EXPECT_EQ(timer_text(*g), time) << "the countdown stands still";
    EXPECT_EQ(g->obj("/Trucks/Truck_0").position().z, at.z);
    frontend::Image veiled = g->shot("suspended");
    EXPECT_LT(mean_luminance(veiled, {0, 0, 100, 100}), 0.5f);

    g->window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(g->app().mixer()->global_pause());
    g->frames(90);
    EXPECT_GE(e.clock().game_us(), game_us + 1'400'000);
    EXPECT_NE(timer_text(*g), time) << "the countdown carries on";

    g->window_event(SDL_WINDOWEVENT_MINIMIZED);
    const int64_t hidden_us = e.clock().game_us();
    g->frames(30);
    EXPECT_EQ(e.clock().game_us(), hidden_us) << "minimised counts as away";
}

}  // namespace
}  // namespace hl::test
