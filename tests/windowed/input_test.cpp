// Input that needs no picture: game controllers coming and going, and the
// player tools behind F3, F11 and F12.
#include "app/windowed/input_map.h"
#include "app/windowed/scene_index.h"
#include "support/harness.h"
#include "windowed_fixture.h"

namespace hl::test {
namespace {

/// Hands every queued SDL event to `map`.
void pump(app::InputMap& map) {
    // SDL_PollEvent also pumps the devices, so values set on a virtual pad turn into events inside
    // this loop. It ends once the queue is empty.
    SDL_Event e;
    while (SDL_PollEvent(&e)) map.handle(e);
}

TEST(GameController, TriggersAndStickDriveAndAPadCanComeAndGo) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
        GTEST_SKIP() << SDL_GetError();
    app::register_all_classes();
    Harness h;
    UiSystem ui(h.engine);
    app::SceneIndex index(h.engine);
    app::InputMap map(h.engine, ui, index);
    // Starting the subsystem can queue events for pads already plugged in; they are handled before
    // the first count is taken.
    pump(map);
    ASSERT_EQ(map.controller_count(), 0);

    // The result is a device index, negative on failure. It is kept because the detach at the end
    // needs it.
    const int device = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    if (!SDL_IsGameController(device)) {
        // Detached before the skip, so the virtual pad does not stay behind for later tests in the
        // same process.
        SDL_JoystickDetachVirtual(device);
        GTEST_SKIP() << "this SDL gives virtual pads no controller mapping";
    }
    // The axis and button setters need an open joystick. SDL counts the openings, so the close at
    // the end gives back just this one.
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    pump(map);
    EXPECT_EQ(map.controller_count(), 1) << "plugged in while the game runs";

    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // A raw trigger runs from -32768 (released) to 32767 (pressed).
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pump(map);
    // The axes are read after before_frame, whereas the handbrake checks further down follow pump
    // alone.
    map.before_frame();
    const Input& in = h.engine.input();
    EXPECT_NEAR(in.axis("gas"), 1.0f, 0.01f);
    // Raw 0 is the middle of the trigger's range: (0 + 32768) / 65535 is about 0.5, a half-pressed
    // brake.
    EXPECT_NEAR(in.axis("brake"), 0.5f, 0.02f);
    EXPECT_NEAR(in.axis("steer"), -1.0f, 0.01f);

    // 3000 of 32767 is about 9% of the travel. The check asks for exactly 0, not nearly 0, and the
    // full left of -1 from before must be gone too.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 3000);
    pump(map);
    map.before_frame();
    EXPECT_EQ(in.axis("steer"), 0.0f) << "a resting stick inside the dead zone";

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 1);
    pump(map);
    EXPECT_TRUE(in.key("Space")) << "X is the handbrake";
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 0);
    pump(map);
    EXPECT_FALSE(in.key("Space"));

    // The right trigger still stands at 32767 when the pad goes. No before_frame follows, so
    // handling the removal must itself bring the gas back to 0.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    pump(map);
    EXPECT_EQ(map.controller_count(), 0) << "unplugged";
    EXPECT_EQ(in.axis("gas"), 0.0f) << "no pedal stays pressed";
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

using PlayerTools = WindowedTest;

TEST_F(PlayerTools, F12SavesAScreenshotF3ShowsTheOverlayF11GoesFullScreen) {
    auto g = open("menu.json");
    ASSERT_TRUE(g && g->started);
    g->frames(2);
    // Taken before any tool is used, as the picture the overlay is compared with.
    frontend::Image plain = g->shot("tools_plain");

    g->tap_key(SDLK_F12);
    const fs::path dir = g->dir() / "pictures" / "haulage";
    std::vector<fs::path> files;
    // The folder is read straight after the key press, so the picture must be on disk by then;
    // directory_iterator throws if the folder does not exist.
    for (const auto& f : fs::directory_iterator(dir)) files.push_back(f.path());
    ASSERT_EQ(files.size(), 1u) << "one picture in $XDG_PICTURES_DIR/haulage";
    EXPECT_EQ(files[0].extension(), ".png");
    auto saved = frontend::read_png(files[0].string());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, WindowedGame::kWidth);
    EXPECT_NE(g->log_text().find("screenshot saved to " + files[0].string()), std::string::npos)
        << "the log says where";

    g->tap_key(SDLK_F3);
    ASSERT_TRUE(g->app().overlay_shown());
    frontend::Image overlay = g->shot("tools_overlay");
    // The corner holds 500 x 120 = 60000 pixels, so 2000 differing ones are about a thirtieth of
    // it. Changes elsewhere in the scene do not count.
    const Rect corner{4, 4, 500, 120};
    EXPECT_GT(differing(plain, overlay, corner), 2000) << "the overlay's figures, top left";
    g->tap_key(SDLK_F3);
    EXPECT_FALSE(g->app().overlay_shown());

    g->tap_key(SDLK_F11);
    EXPECT_TRUE(g->app().window().fullscreen());
    g->frames(2);
    EXPECT_EQ(g->app().game().ui().window_width(), static_cast<float>(g->app().window().width()))
        << "the UI lays out for the new size";
    // Alt travels as the modifier of the Return events; no Alt key is pressed by itself.
    g->key(SDLK_RETURN, true, KMOD_LALT);
    g->key(SDLK_RETURN, false, KMOD_LALT);
    EXPECT_FALSE(g->app().window().fullscreen()) << "Alt+Enter toggles back";
}

TEST_F(PlayerTools, SoundsPlayThroughTheMixerAtTheSettingsVolumes) {
    // The two volumes differ, so mixing up music and effects would show.
    auto g = open("menu.json", {}, /*audio=*/true, R"({"musicVolume": 0.3, "effectsVolume": 0.8})");
    ASSERT_TRUE(g && g->started);
    frontend::Mixer* mixer = g->app().mixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_FLOAT_EQ(mixer->music_volume(), 0.3f);
    EXPECT_FLOAT_EQ(mixer->effects_volume(), 0.8f);
    g->frames(2);
    EXPECT_TRUE(mixer->music_playing()) << "the menu's music loop, played as the scene woke";

    // Under the game's pause the click, 70 ms long, waits in its channel
    // however long the test's frames take.
    Audio::set_paused(g->engine(), true);
    EXPECT_TRUE(mixer->global_pause());
    const AudioSource& click = *g->obj("/Sounds/Click").get<AudioSource>();
    const Rect play = g->rect("/Canvas/Play");
    // 0.3 of the height above the centre is 0.2 below the top edge, still inside the button.
    g->click(WindowedGame::cx(play), WindowedGame::cy(play) - play.h * 0.3f);
    EXPECT_TRUE(mixer->playing(app::AudioBridge::id(click))) << "the button's click sound";
    Audio::set_paused(g->engine(), false);
    EXPECT_FALSE(mixer->global_pause());
    // A pointer dynamic_cast gives null for another type, so the opener is checked without opening
    // a link.
    EXPECT_NE(dynamic_cast<SpawnUrlOpener*>(&url_opener(g->engine())), nullptr)
        << "links open in the desktop's browser";
}

}  // namespace
}  // namespace hl::test
