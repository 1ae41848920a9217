// The settings panel and the bindings: a settings button opens the panel, a
// change applies at once and lands in settings.json, keys and gamepad
// buttons can be rebound, and a key bound twice shows as a conflict.
#include "app/settings.h"

#include <fstream>

#include "windowed/tools_fixture.h"

namespace hl::test {

namespace {

using app::Action;
using app::Bindings;
using app::Quality;
using app::Settings;
using Panel = app::SettingsPanel;
using Item = Panel::Item;

Item key_slot(Action a, int slot) {
    return {Item::KeySlot, static_cast<int>(a), slot};
}
Item pad_slot(Action a, int slot) {
    return {Item::PadSlot, static_cast<int>(a), slot};
}
Item value(Panel::Row r) {
    return {Item::Value, r, 0};
}

void setup_menu(app::Options& o, const fs::path&) {
    o.scene_file = std::string(HL_TEST_DATA) + "/fixtures/settings_menu.json";
}

}  // namespace

TEST(Bindings, EachActionHasItsKeysAndAKeyBoundTwiceIsAConflict) {
    Bindings b = Bindings::defaults();
    EXPECT_FALSE(b.has_conflicts());
    EXPECT_EQ(b.for_key("W"), Action::Gas);
    EXPECT_EQ(b.for_key("Escape"), Action::Back);
    EXPECT_EQ(b.for_pad("start"), Action::Back);
    EXPECT_EQ(b.for_key("Q"), std::nullopt);
    EXPECT_EQ(b.for_key(""), std::nullopt);  // an empty slot binds nothing

    b.of(Action::Brake).keys[1] = "W";
    EXPECT_TRUE(b.has_conflicts());
    EXPECT_EQ(b.key_conflicts(Action::Brake, 1), std::vector<Action>{Action::Gas});
    EXPECT_EQ(b.key_conflicts(Action::Gas, 1), std::vector<Action>{Action::Brake});
    EXPECT_EQ(b.for_key("W"), Action::Gas);  // the first action takes it
    EXPECT_TRUE(b.key_conflicts(Action::Gas, 0).empty());
}

TEST(SettingsFileBindings, SchemeAndBindingsRoundTripAndBadValuesKeepTheirDefaults) {
    const fs::path dir =
        fs::temp_directory_path() / ("haulage_settings_tools_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "settings.json";
    Settings s;
    s.control_scheme = 2;
    s.render_scale = 0.7f;
    s.quality = Quality::Medium;
    s.bindings.of(Action::Gas).keys = {"I", ""};
    s.bindings.of(Action::Handbrake).pads = {"y", "rightshoulder"};
    s.parking_view = CameraView::Top;
    s.rear_view = RearView::Always;
    s.aids.rolling_brake = false;
    s.aids.steer_by_speed = 1.5f;
    s.aids.reversed_steering = true;
    ASSERT_TRUE(s.save(file));
    std::vector<std::string> problems;
    Settings back = Settings::load(file, &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(back.control_scheme, 2);
    EXPECT_FLOAT_EQ(back.render_scale, 0.7f);
    EXPECT_EQ(back.quality, Quality::Medium);
    EXPECT_EQ(back.bindings, s.bindings);
    EXPECT_EQ(back.parking_view, CameraView::Top);
    EXPECT_EQ(back.cargo_view, CameraView::Chase);
    EXPECT_EQ(back.rear_view, RearView::Always);
    EXPECT_FALSE(back.aids.rolling_brake);
    EXPECT_FLOAT_EQ(back.aids.steer_by_speed, 1.5f);
    EXPECT_TRUE(back.aids.reversed_steering);

    struct Case {
        const char* json;
        const char* key;  // named in the problem
    };
    for (const Case& c :
         {Case{R"({"controlScheme": 1})", "/controlScheme"},
          Case{R"({"controlScheme": "wheel"})", "/controlScheme"},
          Case{R"({"bindings": []})", "/bindings"},
          Case{R"({"bindings": {"gas": {"keys": ["Up", "W", "I"]}}})", "/bindings/gas/keys"},
          Case{R"({"bindings": {"gas": {"keys": ["F12"]}}})", "/bindings/gas/keys"},
          Case{R"({"bindings": {"back": {"pad": [3]}}})", "/bindings/back/pad"},
          Case{R"({"parkingView": "bird"})", "/parkingView"},
          Case{R"({"cargoView": "top"})", "/cargoView"}, Case{R"({"rearView": true})", "/rearView"},
          Case{R"({"rollingBrake": 1})", "/rollingBrake"},
          Case{R"({"quality": "ultra"})", "/quality"}, Case{R"({"quality": "Low"})", "/quality"},
          Case{R"({"quality": 0})", "/quality"}}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(file) << c.json;
        problems.clear();
        Settings bad = Settings::load(file, &problems);
        EXPECT_EQ(bad.control_scheme, Settings::kLevelScheme) << c.json;
        EXPECT_EQ(bad.bindings, Bindings::defaults()) << c.json;
        EXPECT_EQ(bad.quality, std::nullopt) << c.json;  // still to be picked at the next start
        ASSERT_EQ(problems.size(), 1u) << c.json;
        EXPECT_NE(problems[0].find(c.key), std::string::npos) << problems[0];
    }
    fs::remove_all(dir);
}

TEST(SettingsFileQuality, NoQualityPickedYetLeavesTheKeyOut) {
    EXPECT_EQ(Settings{}.to_json().find("quality"), std::string::npos);
    Settings s;
    bool parsed = false;
    EXPECT_TRUE(Settings::read(R"({"quality": "low"})", s, parsed).empty());
    EXPECT_EQ(s.quality, Quality::Low);
    EXPECT_NE(s.to_json().find(R"("quality": "low")"), std::string::npos);
}

class SettingsPanelTest : public ToolsTest {};

TEST_F(SettingsPanelTest, TheSettingsButtonOpensItAndEachChangeAppliesAndIsSaved) {
    auto g = open(setup_menu);
    if (!g) return;
    g->frames(2);
    Panel& panel = g->app().settings_panel();
    g->click("/Canvas/Settings");
    ASSERT_TRUE(panel.is_open());
    EXPECT_EQ(g->count(R"("ev":"settings","op":"open","path":"/Canvas/Settings")"), 1);

    // While it is open, a press on the play button behind it is the panel's.
    g->click("/Canvas/Play");
    EXPECT_EQ(g->count(R"("ev":"sound")"), 0);

    g->click(panel.box(value(Panel::FpsCounter)));
    EXPECT_TRUE(g->app().settings().show_fps);
    g->click(panel.box(value(Panel::Ads)));
    EXPECT_FALSE(g->app().ads().enabled());
    const Rect music = panel.box(value(Panel::MusicVolume));
    g->mouse(true, music.x + 5, g->cy(music));  // the "<" end steps down
    g->frames(1);
    EXPECT_FLOAT_EQ(g->app().settings().music_volume, 0.5f);
    g->click(panel.box(value(Panel::RenderScale)));  // the middle steps on: at 100% already
    EXPECT_EQ(panel.value_text(Panel::RenderScale), "100%");
    g->click(panel.box(value(Panel::RearInset)));
    EXPECT_EQ(panel.value_text(Panel::RearInset), "Always");
    g->click(panel.box(value(Panel::RollingBrake)));
    EXPECT_FALSE(g->app().settings().aids.rolling_brake);
    g->key(SDLK_ESCAPE, true);
    g->key(SDLK_ESCAPE, false);
    EXPECT_FALSE(panel.is_open());

    Settings saved = Settings::load(g->settings_file());
    EXPECT_TRUE(saved.show_fps);
    EXPECT_FALSE(saved.show_ads);
    EXPECT_FLOAT_EQ(saved.music_volume, 0.5f);
    EXPECT_EQ(saved.rear_view, RearView::Always);
    EXPECT_FALSE(saved.aids.rolling_brake);

    // With the panel closed the play button plays; Esc with nothing to go
    // back to opens the settings.
    g->click("/Canvas/Play");
    EXPECT_EQ(g->count(R"("ev":"sound","path":"/Click","op":"play")"), 1);
    g->key(SDLK_ESCAPE, true);
    EXPECT_TRUE(panel.is_open());
    g->key(SDLK_ESCAPE, false);  // the key that opened it is let go behind it
    EXPECT_FALSE(g->engine().input().key("Escape"));
}

TEST_F(SettingsPanelTest, RebindingAKeyDrivesWithItAndAKeyBoundTwiceShowsRed) {
    auto g = open(setup_menu);
    if (!g) return;
    g->frames(2);
    Panel& panel = g->app().settings_panel();
    g->app().open_settings();
    Input& in = g->engine().input();

    // The gas's second key, W, becomes I.
    g->click(panel.box(key_slot(Action::Gas, 1)));
    ASSERT_EQ(panel.capturing(), key_slot(Action::Gas, 1));
    g->key(SDLK_i, true);
    g->key(SDLK_i, false);
    EXPECT_FALSE(panel.capturing());
    EXPECT_EQ(g->app().settings().bindings.of(Action::Gas).keys[1], "I");
    EXPECT_NE(read(g->settings_file()).find(R"("keys": [
        "Up",
        "I"
      ])"),
              std::string::npos)
        << read(g->settings_file());

    // The handbrake's second gamepad button becomes Y.
    g->click(panel.box(pad_slot(Action::Handbrake, 1)));
    g->pad(SDL_CONTROLLER_BUTTON_Y, true);
    EXPECT_EQ(g->app().settings().bindings.of(Action::Handbrake).pads[1], "y");

    // Up for the brake as well: both show the conflict.
    g->click(panel.box(key_slot(Action::Brake, 1)));
    g->key(SDLK_UP, true);
    EXPECT_TRUE(g->app().settings().bindings.has_conflicts());
    EXPECT_NE(panel.conflict_line().find("Up is bound to Gas and Brake"), std::string::npos)
        << panel.conflict_line();
    g->app().draw();
    fs::create_directories(HL_SHOTS_DIR);
    frontend::write_png(std::string(HL_SHOTS_DIR) + "/settings_panel.png",
                        g->app().window().capture());

    // Backspace on a waiting slot empties it, and the conflict goes.
    g->click(panel.box(key_slot(Action::Brake, 1)));
    g->key(SDLK_BACKSPACE, true);
    EXPECT_FALSE(g->app().settings().bindings.has_conflicts());
    EXPECT_EQ(panel.conflict_line(), "");
    g->click(panel.box({Item::Done, 0, 0}));
    ASSERT_FALSE(panel.is_open());

    // I now acts as the gas: off the road it moves the focus, as the up
    // arrow does. W, unbound, does nothing and reaches the engine under no
    // driving name. Y pulls the handbrake under the engine's name for it.
    g->app().input().set_focus(nullptr);  // the screen opened with its first button focused
    g->key(SDLK_w, true);
    EXPECT_FALSE(in.key("W"));
    EXPECT_FALSE(in.key("Up"));
    g->key(SDLK_w, false);
    EXPECT_EQ(g->app().input().focus(), nullptr);
    g->key(SDLK_i, true);
    g->key(SDLK_i, false);
    EXPECT_NE(g->app().input().focus(), nullptr);
    g->pad(SDL_CONTROLLER_BUTTON_Y, true);
    EXPECT_TRUE(in.key("Space"));
    g->pad(SDL_CONTROLLER_BUTTON_Y, false);
    EXPECT_FALSE(in.key("Space"));

    // A new game starts with the saved bindings.
    g->close();
    EXPECT_EQ(Settings::load(g->settings_file()).bindings.of(Action::Gas).keys[1], "I");
}

}  // namespace hl::test
