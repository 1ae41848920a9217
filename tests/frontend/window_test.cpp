// The window: its GL context and sizes, fullscreen, the window events the
// app hears about, and screenshots.
#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include "gl_fixture.h"

namespace hl::frontend::testing {
namespace {

using WindowTest = GlTest;

TEST_F(WindowTest, OpensAnOpenGl33CoreContextAtItsSize) {
    // epoxy_gl_version gives ten times the major version plus the minor, so 33 stands for 3.3.
    EXPECT_GE(epoxy_gl_version(), 33);
    EXPECT_EQ(window().width(), kWidth);
    EXPECT_EQ(window().height(), kHeight);
    // On a HiDPI screen the drawable has more pixels than the window has units, so it may exceed
    // kWidth; a drawable twice as wide gives a pixel ratio of 2.
    EXPECT_GE(window().drawable_width(), kWidth);
    EXPECT_FLOAT_EQ(window().pixel_ratio(), static_cast<float>(window().drawable_width()) / kWidth);
    EXPECT_FALSE(window().gl_renderer().empty());
}

TEST_F(WindowTest, FullscreenFillsTheDesktopAndComesBack) {
    // Display 0 is the one measured, so the size checks below hold only while the window goes
    // fullscreen on that display.
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    window().set_fullscreen(true);
    EXPECT_TRUE(window().fullscreen());
    EXPECT_EQ(window().width(), desktop.w);
    EXPECT_EQ(window().height(), desktop.h);
    window().toggle_fullscreen();
    EXPECT_FALSE(window().fullscreen());
    EXPECT_EQ(window().width(), kWidth);
    EXPECT_EQ(window().height(), kHeight);
}

TEST_F(WindowTest, ReportsFocusMinimiseAndClose) {
    struct Case {
        Uint8 event;
        WindowEvent expected;
        bool focused, minimized;
    };
    // The rows run in order on one window, each starting from the state the last one left.
    // Restored is reported once because the row before it minimised the window; the second time
    // there is nothing to undo. Focus stays lost until the gained row.
    const Case cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, WindowEvent::FocusLost, false, false},
        {SDL_WINDOWEVENT_MINIMIZED, WindowEvent::Minimized, false, true},
        {SDL_WINDOWEVENT_RESTORED, WindowEvent::Restored, false, false},
        {SDL_WINDOWEVENT_RESTORED, WindowEvent::None, false,
         false},  // not minimised: nothing to report
        {SDL_WINDOWEVENT_FOCUS_GAINED, WindowEvent::FocusGained, true, false},
        {SDL_WINDOWEVENT_CLOSE, WindowEvent::CloseRequested, true, false},
    };
    for (const Case& c : cases) {
        // The events are built by hand and passed straight to handle, so the test doesn't depend
        // on the desktop really moving focus.
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window().sdl());
        e.window.event = c.event;
        EXPECT_EQ(window().handle(e), c.expected) << to_string(c.expected);
        EXPECT_EQ(window().focused(), c.focused);
        EXPECT_EQ(window().minimized(), c.minimized);
    }
    SDL_Event other{};
    other.type = SDL_WINDOWEVENT;
    // An ID that isn't this window's. Focus is held by now, so a loss wrongly taken from another
    // window would show in the check below.
    other.window.windowID = SDL_GetWindowID(window().sdl()) + 1;
    other.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_EQ(window().handle(other), WindowEvent::None);
    EXPECT_TRUE(window().focused());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(window().handle(quit), WindowEvent::CloseRequested);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_EQ(window().handle(key), WindowEvent::None);
}

TEST_F(WindowTest, ScreenshotIsThePngOfTheBackBuffer) {
    UiList ui;
    ui.rect({.x = 0, .y = 0, .w = kWidth / 2.0f, .h = kHeight, .color = {1, 0, 0, 1}});
    Frame f;
    f.ui = &ui;
    Image shown = draw(f);
    const std::string path = ::testing::TempDir() + "/frontend_screenshot.png";
    // Nothing may be drawn between draw and this call, since the saved pixels are compared byte
    // for byte with the ones draw returned; PNG is lossless, so no tolerance is needed.
    ASSERT_TRUE(window().save_screenshot(path));
    std::optional<Image> back = read_png(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, shown.width);
    EXPECT_EQ(back->height, shown.height);
    EXPECT_EQ(back->rgba, shown.rgba);
    EXPECT_TRUE(near(back->at(10, 10), {1, 0, 0, 1}));
    EXPECT_TRUE(near(back->at(kWidth - 10, 10), {0, 0, 0, 1}));
    std::filesystem::remove(path);
    EXPECT_FALSE(window().save_screenshot("/nonexistent-folder/x.png"));
}

}  // namespace
}  // namespace hl::frontend::testing
