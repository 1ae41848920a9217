// The menu-like fixture in a real window: what is drawn where, the looks of
// focus, pressed and disabled buttons, and presses of mouse, fingers and
// keys reaching the buttons' operations.
#include "windowed_fixture.h"

namespace hl::test {
namespace {

using MenuWindow = WindowedTest;

/// A point inside `r` away from its centred label.
std::pair<int, int> corner_of(const Rect& r) {
    // For a button of 200x60 at (100, 50) this gives (124, 62). The cast drops the fraction, since
    // the images are read by whole pixels.
    return {static_cast<int>(r.x + r.w * 0.12f), static_cast<int>(r.y + r.h * 0.2f)};
}

TEST_F(MenuWindow, EachElementShowsItsColourWhereItsRectangleIs) {
    auto g = open("menu.json");
    ASSERT_TRUE(g && g->started);
    g->frames(20);
    frontend::Image img = g->shot("menu");
    ASSERT_EQ(img.width, WindowedGame::kWidth);

    struct Probe {
        const char* path;
        Color want;
    };
    for (const Probe& p : {Probe{"/Canvas/Play", rgb(0.2f, 0.75f, 0.3f)},
                           Probe{"/Canvas/Garage", rgb(0.2f, 0.45f, 0.9f)},
                           Probe{"/Canvas/Back", rgb(0.5f, 0.3f, 0.7f)}}) {
        // The probe point comes from the rectangle the UI reports, so a button drawn elsewhere
        // than its rectangle fails here as well as one of the wrong colour.
        auto [x, y] = corner_of(g->rect(p.path));
        EXPECT_TRUE(near(img.at(x, y), p.want)) << p.path;
    }
    // Not interactable: greyed and see-through, so no longer orange.
    auto [lx, ly] = corner_of(g->rect("/Canvas/Locked"));
    Color locked = img.at(lx, ly);
    // Orange has much more red than blue, while grey has them about equal. A red of 0.9 against a
    // blue of 0.2 would differ by 0.7 and fail.
    EXPECT_LT(std::abs(locked.r - locked.b), 0.35f) << "the locked button keeps its orange";

    const Rect title = g->rect("/Canvas/Title");
    // The high luminance bound counts just the near-white pixels of the letters, and the minimum
    // count tells drawn text from a few stray bright pixels.
    EXPECT_GT(count_in(img, title, [](Color c) { return luminance(c) > 0.93f; }), 400)
        << "the title's letters";
    Rect label = g->rect("/Canvas/Play/Label");
    EXPECT_GT(count_in(img, label, [](Color c) { return luminance(c) > 0.93f; }), 60)
        << "the button's label";

    // The slider at a quarter: its filled part blue on the left, the rest of the track dark.
    const Rect s = g->rect("/Canvas/Volume");
    const int mid = static_cast<int>(WindowedGame::cy(s));
    // At a value of 0.25 the point at 0.1 of the width lies in the filled part and the one at 0.6
    // well past it, so neither sits on the border between the two.
    EXPECT_GT(img.at(static_cast<int>(s.x + s.w * 0.1f), mid).b, 0.8f);
    EXPECT_LT(luminance(img.at(static_cast<int>(s.x + s.w * 0.6f), mid)), 0.25f);

    // An element turned with its object: the arrow that points up points left when turned 90
    // degrees.
    auto white = [](Color c) { return luminance(c) > 0.95f; };
    // Counts the white pixels in the two halves of a rectangle: left and right when `across` is
    // true, top and bottom when it is false. A 40x40 box at (10, 10) splits across at x = 30.
    auto halves = [&](const Rect& r, bool across) {
        Rect a = across ? Rect{r.x, r.y, r.w * 0.5f, r.h} : Rect{r.x, r.y, r.w, r.h * 0.5f};
        Rect b = across ? Rect{r.x + r.w * 0.5f, r.y, r.w * 0.5f, r.h}
                        : Rect{r.x, r.y + r.h * 0.5f, r.w, r.h * 0.5f};
        return std::pair{count_in(img, a, white), count_in(img, b, white)};
    };
    auto [up_top, up_bottom] = halves(g->rect("/Canvas/Arrow_Up"), false);
    auto [up_left, up_right] = halves(g->rect("/Canvas/Arrow_Up"), true);
    auto [left_left, left_right] = halves(g->rect("/Canvas/Arrow_Left"), true);
    auto [left_top, left_bottom] = halves(g->rect("/Canvas/Arrow_Left"), false);
    EXPECT_NE(up_top, up_bottom);
    // Across its own axis the arrow is symmetric but for rounding. The tolerance is a tenth of
    // both halves together plus 2: counts of 95 and 105 may differ by 200 / 10 + 2 = 22.
    EXPECT_NEAR(up_left, up_right, (up_left + up_right) / 10 + 2);
    // Compares which half is the whiter one, not the counts, so the test need not know whether the
    // tip or the tail holds more white. A quarter turn to the left maps top to left and bottom to
    // right.
    EXPECT_EQ(left_left < left_right, up_top < up_bottom)
        << "the tip went from the top to the left";
    EXPECT_NEAR(left_top, left_bottom, (left_top + left_bottom) / 10 + 2);

    // The showroom behind the UI: the truck's blue trailer under the orbiting camera.
    EXPECT_EQ(g->app().camera().kind, app::CameraKind::Showroom);
    // Fixed pixels of the fixture's window, not a UI rectangle, because the truck belongs to the
    // 3D scene. Of the 400 x 130 = 52000 pixels about 2% must be dark and clearly blue.
    const Rect middle{200, 110, 400, 130};
    EXPECT_GT(count_in(img, middle, [](Color c) { return c.b > 2 * c.r && luminance(c) < 0.3f; }),
              1000);
}

TEST_F(MenuWindow, ArrowsMoveAFocusRingThatEnterPressesAndAPressedButtonDarkens) {
    auto g = open("menu.json");
    ASSERT_TRUE(g && g->started);
    g->frames(2);
    // The screen opens with its first button in reading order focused, so Enter works at once.
    EXPECT_EQ(g->app().input().focus(), &g->obj("/Canvas/Back"));
    g->tap_key(SDLK_RIGHT);
    EXPECT_EQ(g->app().input().focus(), &g->obj("/Canvas/Play"));
    g->tap_key(SDLK_RIGHT);
    EXPECT_EQ(g->app().input().focus(), &g->obj("/Canvas/Garage"));
    g->tap_key(SDLK_RIGHT);
    EXPECT_EQ(g->app().input().focus(), &g->obj("/Canvas/Info"))
        << "the locked button takes no focus";
    // Going back also passes over the locked button. The focus has to end on Garage, since the
    // ring, the Enter press and the pressed look below are all checked there.
    g->tap_key(SDLK_LEFT);
    EXPECT_EQ(g->app().input().focus(), &g->obj("/Canvas/Garage"));

    frontend::Image focused = g->shot("menu_focus");
    const Rect garage = g->rect("/Canvas/Garage");
    EXPECT_TRUE(
        near(focused.at(static_cast<int>(garage.x - 2), static_cast<int>(WindowedGame::cy(garage))),
             app::kFocusColor, 0.08f))
        << "the ring around the focused button";

    // The count is taken first and compared as a difference, so horns heard earlier do not matter.
    const int horns = g->sounds("/Sounds/Horn");
    g->tap_key(SDLK_RETURN);
    EXPECT_EQ(g->sounds("/Sounds/Horn"), horns + 1);

    auto [x, y] = corner_of(garage);
    // The same pixel is read from the picture taken before the press and from the one taken during
    // it. It lies away from the centred label, so the letters do not disturb the comparison.
    const Color before = focused.at(x, y);
    g->mouse(true, WindowedGame::cx(garage), WindowedGame::cy(garage));
    g->frames(1);
    const Color held = g->shot("menu_pressed").at(x, y);
    EXPECT_LT(luminance(held), luminance(before) * 0.9f) << "a held button looks pressed";
    // The press is let go over the same button before the focus is checked, which leaves no button
    // held at the end.
    g->mouse(false, WindowedGame::cx(garage), WindowedGame::cy(garage));
    g->frames(1);
    EXPECT_FALSE(g->app().input().focus()) << "the mouse takes over from the keyboard focus";
}

TEST_F(MenuWindow, PressesOnDrawnButtonsReachTheirOperations) {
    auto g = open("menu.json");
    ASSERT_TRUE(g && g->started);
    g->frames(2);
    const Rect play = g->rect("/Canvas/Play");
    auto [px, py] = corner_of(play);
    g->click(static_cast<float>(px), static_cast<float>(py));
    // The sound counts run on through the whole test: Click stands at 1 here, stays at 1 after the
    // locked button and reaches 2 with the first finger's release.
    EXPECT_EQ(g->sounds("/Sounds/Click"), 1) << "a mouse click on the drawn button";

    const Rect locked = g->rect("/Canvas/Locked");
    g->click(WindowedGame::cx(locked), WindowedGame::cy(locked));
    EXPECT_EQ(g->sounds("/Sounds/Click"), 1) << "a button that is not interactable does nothing";

    // Two fingers at once, released in the other order: two clicks.
    const Rect garage = g->rect("/Canvas/Garage");
    // The finger ids tell the touches apart. Finger 202 goes down last and up first, so pairing
    // releases with presses by order instead of by id would mix up the two buttons.
    g->finger(true, 101, WindowedGame::cx(play), WindowedGame::cy(play));
    g->finger(true, 202, WindowedGame::cx(garage), WindowedGame::cy(garage));
    // A frame between the presses and the releases lets both touches be down together, which the
    // count of 2 confirms.
    g->frames(1);
    EXPECT_EQ(g->engine().input().touch_count(), 2);
    g->finger(false, 202, WindowedGame::cx(garage), WindowedGame::cy(garage));
    g->finger(false, 101, WindowedGame::cx(play), WindowedGame::cy(play));
    g->frames(1);
    EXPECT_EQ(g->sounds("/Sounds/Click"), 2);
    EXPECT_EQ(g->sounds("/Sounds/Horn"), 1);

    g->tap_key(SDLK_ESCAPE);
    EXPECT_EQ(g->sounds("/Sounds/Back"), 1) << "Esc presses the back button";
}

TEST_F(MenuWindow, AButtonSmallerThanAFingertipTakesPressesAroundIt) {
    auto g = open("menu.json");
    ASSERT_TRUE(g && g->started);
    g->frames(2);
    const Rect info = g->rect("/Canvas/Info");
    const float tip = g->app().input().min_target();
    // Were the button as wide as a fingertip or wider, the second case's point would fall on the
    // button itself and prove nothing about the reach around it.
    ASSERT_LT(info.w, tip) << "the fixture's small button must be smaller than a fingertip";
    EXPECT_GT(tip, 20.0f);
    struct Case {
        float dx;
        int heard;
        const char* why;
    };
    // `dx` is the distance left of the centre and `heard` the running total of sounds. With a
    // button 20 wide and a fingertip of 40, the second case presses at 10 + 5 = 15, past the
    // button's edge at 10 but within the reach of 20. The third presses at 40 and adds no sound,
    // so the total stays at 2.
    const Case cases[] = {
        {0, 1, "on the button"},
        {info.w * 0.5f + (tip - info.w) * 0.25f, 2, "beside it, within a fingertip's reach"},
        {tip, 2, "beyond a fingertip's reach"},
    };
    for (const Case& c : cases) {
        g->finger(true, 7, WindowedGame::cx(info) - c.dx, WindowedGame::cy(info));
        g->frames(1);
        g->finger(false, 7, WindowedGame::cx(info) - c.dx, WindowedGame::cy(info));
        g->frames(1);
        EXPECT_EQ(g->sounds("/Sounds/Info"), c.heard) << c.why;
    }
}

TEST_F(MenuWindow, TheFullScreenAdTakesEveryPressUntilItsCloseButton) {
    auto g = open("menu.json");
    ASSERT_TRUE(g && g->started);
    g->frames(2);
    g->app().ads().show_top(false);
    g->app().ads().show_interstitial(false);  // the run's first break shows none
    g->app().ads().show_interstitial(false);
    g->frames(1);
    frontend::Image img = g->shot("menu_interstitial");
    // Worked out from the window size the fixture uses, so that the close button's rectangle
    // matches the one on screen.
    const app::AdLayout l = app::ad_layout(WindowedGame::kWidth, WindowedGame::kHeight);
    EXPECT_GT(
        img.at(static_cast<int>(l.close.x + l.close.w * 0.5f), static_cast<int>(l.close.y + 6)).r,
        0.7f)
        << "the close button";
    // This one point on Play serves three checks: it is dark under the ad, a click there does
    // nothing while the ad is up, and the same click works once the ad is closed. The last shows
    // that it was the ad that held the first click back.
    auto [px, py] = corner_of(g->rect("/Canvas/Play"));
    EXPECT_LT(luminance(img.at(px, py)), 0.25f) << "the menu is dimmed under the ad";

    g->click(static_cast<float>(px), static_cast<float>(py));
    EXPECT_EQ(g->sounds("/Sounds/Click"), 0) << "the ad takes the press";
    g->click(l.close.x + l.close.w * 0.5f, l.close.y + l.close.h * 0.5f);
    EXPECT_FALSE(g->app().ads().view().interstitial);
    EXPECT_TRUE(g->app().ads().view().top) << "the top strip stays";
    g->click(static_cast<float>(px), static_cast<float>(py));
    EXPECT_EQ(g->sounds("/Sounds/Click"), 1);
}

// A window of twice the pixels, as on a high-density screen whose window
// system counts pixels (X11): the UI covers the same share of it, and its
// text is drawn at the window's own resolution, not scaled up and blurred.
TEST_F(MenuWindow, OnAWindowOfTwiceThePixelsTheUiIsAsLargeAndSharp) {
    struct Look {
        Rect title;
        int ink = 0, edge = 0;  // the title's white pixels, and its half-covered ones
    };
    auto look_at = [&](int w, int h) {
        auto g = open("menu.json", {}, false,
                      R"({"windowWidth": )" + std::to_string(w) + R"(, "windowHeight": )" +
                          std::to_string(h) + "}",
                      true);
        // A lambda that returns a value cannot use ASSERT macros, so a game that fails to open
        // gives back a Look with no ink, and the ASSERT_GT on the ink below stops the test.
        Look l;
        if (!g) return l;
        // Checks the size in drawn pixels, which is what the counts below depend on.
        EXPECT_EQ(g->app().window().drawable_width(), w);
        g->frames(20);
        frontend::Image img = g->shot("menu_" + std::to_string(w));
        // White letters on the sky, told apart by their red, which the sky has little of.
        l.title = g->rect("/Canvas/Title");
        l.ink = count_in(img, l.title, [](Color c) { return c.r > 0.92f; });
        l.edge = count_in(img, l.title, [](Color c) { return c.r > 0.65f && c.r <= 0.92f; });
        return l;
    };
    // Both sizes have the same 16:9 shape, so the layouts should differ by a factor of 2 and
    // nothing else.
    const Look small = look_at(640, 360), big = look_at(1280, 720);
    EXPECT_NEAR(big.title.w, 2 * small.title.w, 2)
        << "not tiny: the title takes the same share of the window";
    EXPECT_NEAR(big.title.h, 2 * small.title.h, 2);
    // Twice the width and height make four times the area. With 500 white pixels in the small
    // title, the big one may have 1500 to 2500.
    EXPECT_NEAR(big.ink, 4 * small.ink, small.ink) << "the letters are four times the pixels";
    // Letters drawn at the window's resolution keep edges one pixel wide, so
    // the share of half-covered pixels halves; scaled up it would stay.
    ASSERT_GT(small.ink, 0);
    // Both counts are divisors in the comparison that follows.
    ASSERT_GT(big.ink, 0);
    // Say the small title has 100 edge pixels to 500 white ones, a share of 0.2, which sets the
    // limit at 0.15. Sharp letters give about 200 to 2000, or 0.1, and pass; enlarged ones give
    // 400 to 2000, still 0.2, and fail.
    EXPECT_LT(static_cast<float>(big.edge) / big.ink,
              0.75f * static_cast<float>(small.edge) / small.ink)
        << "small " << small.edge << "/" << small.ink << ", big " << big.edge << "/" << big.ink;
}

// The game as players run it opens at the size they left it and keeps the
// size and fullscreen they change; a size given for one run is not kept.
TEST_F(MenuWindow, TheWindowOpensAsThePlayerLeftIt) {
    // The quit event is queued before run() starts, so the main loop finds it and returns. The
    // settings are then read back from the file, not from the app, to see what the next start
    // would get. This ends the game's run, so it comes last in each block that uses it.
    auto quit_and_read = [](WindowedGame& g) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        g.app().run();
        return app::Settings::load(g.dir() / "settings.json");
    };
    {
        // With true as the last argument the window takes its size from the settings file. The
        // last block passes false and gets the fixture's own width.
        auto g = open("menu.json", {}, false, R"({"windowWidth": 640, "windowHeight": 400})", true);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->app().window().width(), 640);
        EXPECT_EQ(g->app().window().height(), 400);
        const app::Settings kept = quit_and_read(*g);
        EXPECT_EQ(kept.window_width, 640) << "unchanged: the file is as it was";
        EXPECT_FALSE(kept.fullscreen);
    }
    {
        auto g = open("menu.json", {}, false, R"({"windowWidth": 640, "windowHeight": 400})", true);
        ASSERT_TRUE(g);
        // The size is changed through SDL directly, as a player dragging the border would, so the
        // app learns of it from the event alone. F11 comes after that, and the size kept must be
        // 720x480, not that of the full screen.
        SDL_SetWindowSize(g->app().window().sdl(), 720, 480);
        g->frames(2);  // the size change arrives as an event
        g->tap_key(SDLK_F11);
        ASSERT_TRUE(g->app().window().fullscreen());
        const app::Settings kept = quit_and_read(*g);
        EXPECT_TRUE(kept.fullscreen);
        EXPECT_EQ(kept.window_width, 720) << "the size to come back to out of fullscreen";
        EXPECT_EQ(kept.window_height, 480);
    }
    {
        auto g = open("menu.json", {}, false, "", true);
        ASSERT_TRUE(g);
        app::Settings s = g->app().settings();
        s.fullscreen = true;
        g->app().apply_settings(s);  // as the settings panel does, saving at once
        // The file already says fullscreen before F11 is pressed. Reading false at the end
        // therefore shows that the later change replaced a value saved earlier in the same run.
        ASSERT_TRUE(app::Settings::load(g->dir() / "settings.json").fullscreen);
        g->tap_key(SDLK_F11);
        EXPECT_FALSE(quit_and_read(*g).fullscreen) << "F11 after the panel: the last word is kept";
    }
    {
        auto g = open("menu.json", {}, false, "", false);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->app().window().width(), WindowedGame::kWidth)
            << "tests keep the size their options give";
    }
}

class BadSettings : public WindowedTest {};

// Loading the settings once wrote to the log before it existed; every one of
// these crashed the game at start.
TEST_F(BadSettings, TheGameStartsWithOneWarningNamingThePlace) {
    struct Case {
        const char* text;
        const char* place;
    };
    // Four ways to be wrong: no JSON value at all, valid JSON that is not an object, a missing
    // colon, and a good object with one value of the wrong type. The place expected in the warning
    // gets as exact as the error allows.
    for (const Case& c : {Case{" ", "line 1, column 2"}, Case{"[]", "top level"},
                          Case{"{\"vsync\" true}", "line 1"},
                          Case{R"({"maxFps": "x", "showFps": true})", "/maxFps"}}) {
        SCOPED_TRACE(c.text);
        auto g = open("menu.json", {}, false, c.text);
        ASSERT_TRUE(g && g->started);
        g->frames(2);
        // The log is read while the game is still open, so the warning must have reached the file
        // by now.
        std::ifstream log(g->dir() / "state" / "haulage" / "haulage.log");
        std::string line, warning;
        int warnings = 0;
        // A line counts if it names both the settings file and the place. The last match is kept
        // for the failure messages; with no match it stays empty and the search for "warning"
        // fails too.
        while (std::getline(log, line))
            if (line.find("settings.json") != std::string::npos &&
                line.find(c.place) != std::string::npos) {
                warning = line;
                ++warnings;
            }
        EXPECT_EQ(warnings, 1) << warning;
        EXPECT_NE(warning.find("warning"), std::string::npos) << warning;
        // Applies to the last case alone: the bad maxFps must not cost the player the valid
        // showFps beside it.
        if (std::string(c.text).find("showFps") != std::string::npos) {
            EXPECT_TRUE(g->app().settings().show_fps);
        }
    }
}

TEST_F(MenuWindow, EachScreenOfTheGameOpensWithItsFirstButtonFocusedSoEnterWorksAtOnce) {
    auto g = open("MainMenu");
    ASSERT_TRUE(g && g->started);
    g->frames(4);
    // Asserted first because the next line follows the pointer to its parent.
    ASSERT_TRUE(g->app().input().focus());
    EXPECT_EQ(g->app().input().focus()->parent(), &g->obj("/Canvas/MainMenu_Panel"));
    EXPECT_EQ(g->app().input().focus(), &g->obj("/Canvas/MainMenu_Panel/Play"))
        << "the first of the column";
    g->tap_key(SDLK_RETURN);
    ASSERT_TRUE(g->obj("/Canvas/Truck_Selection_Panel").active_self()) << "Enter pressed PLAY";
    ASSERT_TRUE(g->app().input().focus());
    EXPECT_EQ(g->app().input().focus()->parent(), &g->obj("/Canvas/Truck_Selection_Panel"))
        << "the garage's first button took the focus";
}

TEST_F(MenuWindow, EscOnTheCompletePanelGoesBackToTheMenuAndOpensNoSettings) {
    auto g = open("Gameplay");
    ASSERT_TRUE(g && g->started);
    g->frames(2);
    // The panel is switched on by hand, without playing a level to its end; the frames after it
    // let the UI take notice before Esc is pressed.
    g->obj("/Canvas/Complete_Panel").set_active(true);
    g->frames(2);
    g->tap_key(SDLK_ESCAPE);
    g->frames(2);
    EXPECT_FALSE(g->app().settings_panel().is_open());
    // The game was opened in Gameplay, so the single MainMenu entry in the journal comes from the
    // Esc press.
    EXPECT_EQ(g->count(R"("ev":"scene","name":"MainMenu")"), 1)
        << "HOME, as on the pause panel's way out";
}

TEST_F(MenuWindow, TheGarageNamesTheShownTruckLabelsItsBarsAndMarksABoughtOneOwned) {
    // The saved progress marks the second truck as bought. The first is expected to be owned
    // without any entry, and the third to be still for sale.
    auto g = open("MainMenu", {{"Harbour_HaulerIsUnlock", 1}});
    ASSERT_TRUE(g && g->started);
    g->frames(2);
    UiSystem& ui = g->app().game().ui();
    // Clicks the object through the UI system, with no screen position involved; the result tells
    // whether the click was taken.
    ASSERT_TRUE(ui.click(g->obj("/Canvas/MainMenu_Panel/Garage")));
    g->frames(2);
    const char* card = "/Canvas/Truck_Selection_Panel/Spec_Card";
    auto text = [&](const std::string& path) { return g->obj(path.c_str()).get<Text>()->text(); };
    // The bar's name appears twice in the path: "Power" leads to Power_Track/Power_Bar under the
    // card.
    auto fill = [&](const char* bar) {
        return g->obj((std::string(card) + "/" + bar + "_Track/" + bar + "_Bar").c_str())
            .get<Image>()
            ->fill;
    };
    for (const char* caption : {"Power_Caption", "Weight_Caption", "Price_Caption"})
        EXPECT_FALSE(text(std::string(card) + "/" + caption).empty())
            << "each bar says what it shows";
    struct Shown {
        const char* name;
        bool owned;
        const char* price;
    };
    // Starts below any fill a bar can have, so the first truck passes even with an empty bar.
    float last_power = -1;
    for (const Shown& want : {Shown{"ROOKIE", true, "0$"}, Shown{"HARBOUR", true, "1200$"},
                              Shown{"PRAIRIE", false, "2800$"}}) {
        SCOPED_TRACE(want.name);
        EXPECT_EQ(text(std::string(card) + "/Name"), want.name);
        EXPECT_EQ(g->obj("/Canvas/Truck_Selection_Panel/Owned_Badge").active_self(), want.owned);
        // HARBOUR is owned yet must still show 1200$: the badge marks the purchase and does not
        // replace the price.
        EXPECT_EQ(text("/Canvas/Truck_Selection_Panel/Price_Box/Price"), want.price)
            << "the price keeps its text";
        EXPECT_GT(fill("Power"), last_power) << "the trucks come in order of power";
        last_power = fill("Power");
        // Pressed after the checks, so each round looks at the truck the round before moved to,
        // and the last press goes one truck beyond the three listed.
        ASSERT_TRUE(ui.click(g->obj("/Canvas/Truck_Selection_Panel/Next")));
        g->frames(2);
    }
    // More than 2 asks for at least three entries, as many as there were presses of Next.
    EXPECT_GT(g->count(R"("ev":"text","path":"/Canvas/Truck_Selection_Panel/Spec_Card/Name")"), 2)
        << "the name's changes are journaled as texts";
}

}  // namespace
}  // namespace hl::test
