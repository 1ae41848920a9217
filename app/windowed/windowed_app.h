// The windowed game: the Game drawn through the front end's renderer, heard
// through its mixer and played with mouse, touch, keyboard and gamepad.
//
// One turn of the loop (WindowedApp::step):
//   1. events: window state, app keys (F3, F11, F12, Alt+Enter), input;
//   2. unless suspended, one game frame of the real time since the last one,
//      clamped to 100 ms (the engine runs at most 8 physics steps a frame);
//   3. draw: the world through the chosen camera, minimaps, the UI, house
//      ads, the transition fade, the player tools; then present.
// The game is suspended while the window is minimised or has lost focus:
// no game frame runs (the countdown and game time stand still), sound
// pauses, keys are let go, and saved progress is flushed as focus goes.
//
// The settings panel (settings_panel.h) opens from a scene's SettingsLink
// button, or on Esc when there is nothing to go back to; its changes apply
// at once and are saved to the settings file. Pointer presses reach the UI
// between frames, as a scenario's do, so that --record FILE (recorder.h)
// writes a scenario that replays headless to the same journal; a recording
// runs every frame at the fixed --dt.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/frontend/audio.h"
#include "app/frontend/renderer.h"
#include "app/frontend/window.h"
#include "app/game.h"
#include "app/settings.h"
#include "app/windowed/audio_bridge.h"
#include "app/windowed/driver_hud.h"
#include "app/windowed/ghost_view.h"
#include "app/windowed/input_map.h"
#include "app/windowed/player_tools.h"
#include "app/windowed/recorder.h"
#include "app/windowed/scene_draw.h"
#include "app/windowed/scene_index.h"
#include "app/windowed/settings_panel.h"
#include "app/windowed/transition.h"
#include "app/windowed/turn_split.h"
#include "app/windowed/ui_draw.h"
#include "app/windowed/views.h"
#include "platform/ads/house_ads.h"
#include "platform/os/url_opener.h"
#include "platform/ui/settings_link.h"
#include "platform/vehicle/control_set.h"

namespace hl::app {

struct WindowedConfig {
    /// Settings file; empty for default_settings_path().
    std::filesystem::path settings_file;
    /// Open the window hidden (tests that only read the back buffer).
    bool hidden = false;
    /// Open the sound device (tests may go without).
    bool audio = true;
    /// Open at the settings' window size (unless --size gives one) and keep
    /// the size and fullscreen the player leaves the window in: the game as
    /// players run it. Tests keep the size their options give.
    bool remember_window = false;
    /// With no graphics quality in the settings yet, pick one from the GL
    /// renderer and keep it there: the game as players run it. Tests draw
    /// at High unless their settings say otherwise.
    bool pick_quality = false;
};

class WindowedApp : private SettingsOpener {
  public:
    /// Opens the window, renderer and mixer; raises frontend::FrontendError
    /// when there is no display or no OpenGL 3.3.
    explicit WindowedApp(const Options& options, WindowedConfig config = {});
    ~WindowedApp();
    WindowedApp(const WindowedApp&) = delete;
    WindowedApp& operator=(const WindowedApp&) = delete;

    /// Starts the game (its first scene); false, after logging why, when it cannot.
    bool start();
    /// Plays until the player quits (or --seconds pass), at real frame times.
    int run();
    /// One turn of the loop with a frame of `real_dt_us`; false once the game should end.
    bool step(int64_t real_dt_us);

    /// Handles every pending SDL event.
    void poll_events();
    /// Handles one event, as poll_events does.
    void handle(const SDL_Event& e);
    /// One game frame, unless suspended.
    void tick(int64_t real_dt_us);
    /// tick, draw and present, timed for the overlay's figures.
    void turn(int64_t real_dt_us);
    /// Draws the current state into the back buffer.
    void draw();
    void present() { window_.swap(); }
    /// Draws the current state and writes it as a PNG; false with the reason.
    bool screenshot(const std::filesystem::path& file, std::string* why = nullptr);
    /// F12: a screenshot into screenshot_dir(), logged and shown; the path, empty on failure.
    std::filesystem::path player_screenshot();

    bool suspended() const { return window_.minimized() || !window_.focused(); }
    bool quit_requested() const { return quit_ || game_.engine().quit_requested(); }

    Game& game() { return game_; }
    Engine& engine() { return game_.engine(); }
    frontend::Window& window() { return window_; }
    frontend::Renderer& renderer() { return renderer_; }
    InputMap& input() { return *input_; }
    HouseAds& ads() { return *board_; }
    const Settings& settings() const { return settings_; }
    /// The graphics quality drawn at: --quality, else the settings'.
    Quality quality() const;
    const CameraChoice& camera() const { return camera_; }
    const frontend::RenderStats& render_stats() const { return render_stats_; }
    /// The last turn's split (turn() fills it).
    const TurnSplit& last_turn() const { return split_; }
    frontend::Mixer* mixer() { return mixer_.get(); }
    SettingsPanel& settings_panel() { return panel_; }
    const DriverHud& driver_hud() const { return hud_; }
    /// The world as last drawn.
    const frontend::Scene& world() const { return scene_; }
    SceneDraw& scene_draw() { return scene_draw_; }
    /// Once the first frame is shown, the scenes that load behind a loading
    /// panel (the gameplay map) get their terrain, roads and sprites made
    /// ahead (SceneDraw::prepare, UiDraw::prepare); off, each is made as it
    /// is first shown.
    void set_meshes_ahead(bool on) { meshes_ahead_ = on; }
    /// Once the first frame is shown, the renderer draws a made-up world
    /// through every pass and target of the quality in use, so that a
    /// software rasteriser compiles its code for them behind the menu
    /// (Renderer::warm_up); off, each is compiled in the first frame that
    /// draws it. The picture is the same either way.
    void set_warm_up(bool on) { warm_up_ = on; }
    /// Waits for what is being made ahead (meshes, sprites, labels) and makes all of it.
    void finish_ahead() {
        scene_draw_.finish_ahead();
        ui_draw_.finish_ahead();
        while (keep_next_label()) {
        }
    }
    /// Opens the settings panel on the settings as they are.
    void open_settings();
    /// Writes the time left before the next full-screen ad to the settings
    /// file when it changed, so that the gap holds across a restart.
    void keep_ad_gap();
    /// The window's y from which the full-screen ad leaves the screen in
    /// view: the top of the highest shown element of the ad service's keepClear.
    float ad_clear_from();
    /// Applies `s` at once (window, sound, ads, controls, bindings) and saves it.
    void apply_settings(const Settings& s);
    /// The settings file in use.
    std::filesystem::path settings_file() const;
    /// The recording of --record, or nullptr.
    Recorder* recorder() { return recorder_.get(); }
    /// Writes the rest of the recording; false (after logging why) on failure.
    bool finish_recording();
    /// The fixed frame time of recordings, scenarios and the benchmark.
    int64_t fixed_frame_us() const { return to_us(options_.dt); }
    /// The physics steps' wall time since the last call (the game's own
    /// count is read every frame for the overlay).
    StepTiming take_physics_timing() { return std::exchange(physics_sum_, StepTiming{}); }
    bool overlay_shown() const { return overlay_; }
    /// The short message shown over the game, or empty when none shows now.
    std::string toast() const;
    void set_overlay(bool on) { overlay_ = on; }

    /// Called after each game frame and after each draw (record, benchmark).
    std::function<void()> after_tick, after_draw;

  private:
    void on_window_event(frontend::WindowEvent we);
    void app_action(AppAction a);
    void resized();
    void log(LogLevel level, const std::string& line);
    void build_ui(frontend::UiList& ui, const std::vector<MinimapView>& maps);
    /// After each game frame: the player's views and aids to the truck and
    /// back into the settings, and the sensors' beeps.
    void update_driver_hud();
    /// Writes the settings file; a failure is logged and the game goes on.
    void save_settings();
    OverlayFacts overlay_facts();
    float fingertip_px() const;
    void pace(std::chrono::steady_clock::time_point frame_start);
    int run_scenario();
    void open_settings(Engine&) override { open_settings(); }
    void start_recording();
    /// Puts the driving controls on the settings' scheme: every control set
    /// now (`all`), or those that have just come on.
    void apply_scheme(bool all);
    struct WindowState {
        bool fullscreen;
        int width, height;  // out of fullscreen
        bool operator==(const WindowState&) const = default;
    };
    WindowState window_state() const;
    /// Saves the window's size and fullscreen when the player changed them.
    void remember_window();
    void show_toast(std::string text, std::chrono::milliseconds how_long);
    /// Says on screen, and in the log, which links the opener could not open.
    void report_link_failures();
    /// Makes the texture of the next label that a scene to come shows first
    /// (SceneDraw::take_labels), one a frame behind the menu and the loading
    /// panel: a label's first size of a font costs a millisecond or so.
    /// False when there was none.
    bool keep_next_label();

    std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();
    bool shown_first_ = false;
    bool save_picked_quality_ =
        false;  // the quality picked at the first start, saved after the first frame
    bool meshes_ahead_ = true;
    bool warm_up_ = true;
    std::optional<Quality> warmed_;  // the quality the renderer's shaders were warmed up for
    Options options_;
    WindowedConfig config_;
    std::future<ParsedScenes> scenes_ahead_;  // parsed while the window opens
    // Before settings_: loading the settings reports its problems here.
    std::vector<std::pair<LogLevel, std::string>>
        early_log_;  // lines from before the game's log opened
    Settings settings_;
    bool started_ = false;
    frontend::Window window_;
    WindowState kept_;  // the window as it opened, with the fullscreen the file has since
    frontend::Renderer renderer_;
    Game game_;
    // After game_: the bridge is its engine's backend, and goes before it.
    std::unique_ptr<frontend::Mixer> mixer_;
    std::unique_ptr<AudioBridge> bridge_;
    SceneIndex index_;
    TransitionFade fade_;
    HouseAds* board_ = nullptr;  // the game's
    std::unique_ptr<InputMap> input_;
    SceneDraw scene_draw_;
    UiDraw ui_draw_;
    SpawnUrlOpener opener_;
    SettingsPanel panel_;
    DriverHud hud_;
    GhostView ghost_;
    /// The player drives: the follow camera is drawn and no panel lies over it.
    bool driving_view_ = false;
    std::unique_ptr<Recorder> recorder_;
    std::vector<std::pair<Ref<VehicleControlSet>, int>>
        control_sets_;  // control sets seen, and in how many frames

    frontend::Scene scene_;
    frontend::UiList ui_;
    std::deque<AheadLabel> labels_ahead_;    // to make, one a frame (keep_next_label)
    const SceneFile* drawn_file_ = nullptr;  // the scene file of the last draw
    bool scene_changed_ = false;             // a scene loaded since the last draw
    CameraChoice camera_;
    frontend::RenderStats render_stats_;
    TurnSplit split_;
    class SceneLoadClock;
    std::unique_ptr<SceneLoadClock> load_clock_;
    FrameTimes frame_times_;
    double physics_us_ = 0;
    StepTiming physics_sum_;
    float game_dt_ = 0;
    bool overlay_ = false;
    bool quit_ = false;
    std::string toast_;
    std::chrono::steady_clock::time_point toast_until_{};
};

}  // namespace hl::app
