#include "app/windowed/windowed_app.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <thread>
#include <tuple>
#include <utility>

#include "app/frontend/error.h"
#include "app/instance_lock.h"
#include "app/paths.h"
#include "app/scenario_run.h"
#include "app/windowed.h"
#include "app/windowed/benchmark.h"
#include "platform/ads/ad_service.h"
#include "platform/core/files.h"
#include "platform/physics/physics_system.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "records/ghost.h"

namespace hl::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kMaxFrameUs = 100'000;
constexpr int64_t kMinFrameUs = 1;
constexpr float kFingertipMm = 9.0f;
constexpr float kAssumedDpi = 96.0f;
constexpr float kToastSize = 17.0f;

frontend::WindowConfig window_config(const Options& o, const Settings& s, const WindowedConfig& c) {
    frontend::WindowConfig w;
    const bool saved_size = c.remember_window && !o.size_given;
    w.width = saved_size ? s.window_width : o.width;
    w.height = saved_size ? s.window_height : o.height;
    w.fullscreen = o.fullscreen || s.fullscreen;
    w.vsync = s.vsync && !o.benchmark;
    w.hidden = c.hidden;
    // Below High the world is drawn at a lower resolution, through a target
    // of its own with its own depth: the window needs none. Where the
    // quality is still to be picked, or is High, it gets one; should the
    // player go up to High later, the world is drawn through a target of
    // the window's size.
    const std::optional<Quality> quality = o.quality ? o.quality : s.quality;
    w.depth = !quality || *quality == Quality::High;
    if (auto icon = frontend::read_png((content_dir() / "icons" / "haulage_256.png").string()))
        w.icon = std::move(*icon);
    return w;
}

Settings load_settings(const WindowedConfig& c,
                       std::vector<std::pair<LogLevel, std::string>>& log) {
    std::vector<std::string> problems;
    Settings s = Settings::load(c.settings_file.empty() ? default_settings_path() : c.settings_file,
                                &problems);
    for (std::string& p : problems) log.emplace_back(LogLevel::Warning, std::move(p));
    return s;
}

/// What each graphics quality draws. High is the full look; Low keeps a
/// software rasteriser on two cores at 60 frames a second: the world at
/// half the resolution (the UI stays sharp), the minimaps redrawn every
/// third frame and the rear view and mirrors at half their pixels, a
/// smaller shadow map drawn every other frame, no shadow lookup outside its
/// box, the fog brought in, the coarse terrain nearer, and the world's
/// pixels scaled up as blocks rather than filtered.
struct QualityLook {
    float world_scale;
    frontend::FrameDetail detail;
};

QualityLook look_of(Quality q) {
    QualityLook l{1.0f, {}};
    switch (q) {
        case Quality::Low:
            l.world_scale = 0.5f;
            l.detail = {512, 2, true, 3, 0.5f, 320.0f, 0.5f, true};
            break;
        case Quality::Medium:
            l.world_scale = 0.75f;
            l.detail = {1024, 1, true, 2, 0.75f, 450.0f, 0.75f};
            break;
        case Quality::High:
            break;
    }
    return l;
}

/// The scenes that load behind a loading panel, whose meshes are made ahead:
/// the gameplay map, which the menu loads three seconds after a level is picked.
constexpr std::array<const char*, 1> kScenesAhead{"Gameplay"};

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

/// Left to itself glibc's allocator keeps much of what the start-up frees:
/// once a block it gave a mapping of its own is freed (the scene file's
/// text, the first shadow map), it serves blocks up to that size from the
/// heap and keeps up to twice that free at the heap's top, for the rest of
/// the run. Fixed instead: blocks from 1 MB get mappings of their own, given
/// back when freed, and more than 1 MB free at the heap's top goes back to
/// the system. Some 2.5 MB less at the peak, for a few page faults a frame.
void keep_heap_lean() {
    constexpr int kBlock = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kBlock);
    mallopt(M_TRIM_THRESHOLD, kBlock);
}

/// The command line as the player's settings amend it.
Options with_settings(Options o, const Settings& s) {
    o.ads = o.ads && s.show_ads;
    return o;
}

}  // namespace

WindowedApp::WindowedApp(const Options& options, WindowedConfig config)
    : options_(options),
      config_(std::move(config)),
      scenes_ahead_(options_.scene_file.empty() ? parse_scenes_ahead()
                                                : std::future<ParsedScenes>()),
      settings_(load_settings(config_, early_log_)),
      window_(window_config(options_, settings_, config_)),
      kept_(window_state()),
      renderer_([&] {
          frontend::RendererConfig rc;
          rc.time_passes = options.time_passes;
          return rc;
      }()),
      game_(with_settings(options_, settings_)),
      index_(game_.engine()),
      fade_(game_.engine()),
      scene_draw_(renderer_),
      ui_draw_(renderer_, content_dir()),
      panel_(renderer_) {
    if (config_.audio) {
        frontend::MixerConfig mc;
        mc.log = [this](std::string_view line) { log(LogLevel::Info, std::string(line)); };
        mc.read = [](const std::string& path, std::string& bytes, std::string& why) {
            ReadOptions options;
            options.cap = kAssetFileCap;
            FileRead f = read_file(path, options);
            bytes = std::move(f.text);
            why = f.status == FileRead::Missing ? "no such file" : f.why;
            return f.status == FileRead::Read;
        };
        mixer_ = std::make_unique<frontend::Mixer>(mc);
        mixer_->load_folder((content_dir() / "sounds").string());
        bridge_ = std::make_unique<AudioBridge>(*mixer_, game_.engine());
        // Sources that play as the first scene wakes need its assets already.
        bridge_->set_assets([this] { return game_.current_assets(); });
        bridge_->apply(settings_);
    }
    if (config_.pick_quality && !settings_.quality) {
        const std::string gl = window_.gl_renderer();
        settings_.quality = quality_for_renderer(gl);
        log(LogLevel::Info, std::string("graphics quality ") + to_string(*settings_.quality) +
                                ", picked for " + gl);
        // Saved once the first frame is shown: the save waits for the disk,
        // which on a busy one took a sixth of a second of the start.
        save_picked_quality_ = true;
    }
}

// Times the scene loads the engine makes between frames: from the old
// scene's teardown to the new scene born, the physics world built with it
// (the clock is the last system, so the others' work falls inside).
class WindowedApp::SceneLoadClock : public System {
  public:
    explicit SceneLoadClock(Engine& e) : engine_(e) { e.add_system(this); }
    ~SceneLoadClock() override { engine_.remove_system(this); }
    SceneLoadClock(const SceneLoadClock&) = delete;
    SceneLoadClock& operator=(const SceneLoadClock&) = delete;
    void scene_unloading(Engine&) override { start_ = Clock::now(); }
    void scene_loaded(Engine&) override {
        if (start_) ms_ += ms_since(*start_);
        start_.reset();
        loaded_ = true;
    }
    /// The loads' milliseconds since the last call, and whether any took place.
    std::pair<double, bool> take() {
        return {std::exchange(ms_, 0.0), std::exchange(loaded_, false)};
    }

  private:
    Engine& engine_;
    std::optional<Clock::time_point> start_;
    double ms_ = 0;
    bool loaded_ = false;
};

Quality WindowedApp::quality() const {
    return options_.quality.value_or(settings_.quality.value_or(Quality::High));
}

WindowedApp::~WindowedApp() {
    if (started_) {
        keep_ad_gap();
        game_.finish();
    }
    finish_recording();
    set_url_opener(game_.engine(), nullptr);
    if (settings_opener(game_.engine()) == this) set_settings_opener(game_.engine(), nullptr);
}

void WindowedApp::log(LogLevel level, const std::string& line) {
    if (!started_) {
        early_log_.emplace_back(level, line);
        return;
    }
    game_.engine().log().write(level, line);
}

float WindowedApp::fingertip_px() const {
    float ddpi = 0, hdpi = 0, vdpi = 0;
    int display = SDL_GetWindowDisplayIndex(window_.sdl());
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) != 0 || hdpi < 50 ||
        hdpi > 1200)
        hdpi = kAssumedDpi;
    // SDL's DPI counts the display's pixels; pointer positions are logical units.
    return kFingertipMm / 25.4f * hdpi / std::max(1.0f, window_.pixel_ratio());
}

bool WindowedApp::start() {
    if (scenes_ahead_.valid()) game_.use_parsed_scenes(std::move(scenes_ahead_));
    if (!game_.start()) return false;
    started_ = true;
    load_clock_ = std::make_unique<SceneLoadClock>(game_.engine());
    board_ = game_.engine().system<HouseAds>();
    if (board_) board_->set_gap_left_us(static_cast<int64_t>(settings_.ad_gap_left * 1e6));
    for (const auto& [level, line] : early_log_) game_.engine().log().write(level, line);
    early_log_.clear();
    set_url_opener(game_.engine(), &opener_);
    input_ = std::make_unique<InputMap>(game_.engine(), game_.ui(), index_);
    input_->set_ads(board_);
    input_->set_bindings(settings_.bindings);
    input_->set_back_handler([this] { open_settings(); });
    input_->set_press_filter([this](const PointerEvent& p) {
        auto b = hud_.view_button(static_cast<float>(window_.width()),
                                  static_cast<float>(window_.height()));
        if (!b || p.x < b->x || p.y < b->y || p.x > b->x + b->w || p.y > b->y + b->h) return false;
        input_->tap(Action::View);
        return true;
    });
    set_settings_opener(game_.engine(), this);
    panel_.on_change = [this](const Settings& s) { apply_settings(s); };
    panel_.on_close = [this] {
        if (board_) board_->set_dialog_open(false);
        game_.engine().log().write(LogLevel::Info, "settings closed");
    };
    if (!options_.record.empty()) start_recording();
    if (!game_.notice().empty()) show_toast(game_.notice(), std::chrono::seconds(10));
    resized();
    game_.engine().log().write(
        LogLevel::Info,
        "window " + std::to_string(window_.width()) + "x" + std::to_string(window_.height()) +
            " (" + std::to_string(window_.drawable_width()) + "x" +
            std::to_string(window_.drawable_height()) + " pixels), " + window_.gl_renderer() +
            (mixer_ ? ", sound through " + mixer_->driver() : ", no sound"));
    return true;
}

void WindowedApp::resized() {
    const float w = static_cast<float>(window_.width()), h = static_cast<float>(window_.height());
    game_.ui().set_window_size(w, h);
    panel_.set_window_size(w, h);
    if (!input_) return;
    input_->set_window_size(w, h);
    // A move to another screen can change the pixel ratio and the DPI.
    input_->set_min_target(fingertip_px());
}

// ---------------------------------------------------------------- events

void WindowedApp::on_window_event(frontend::WindowEvent we) {
    using frontend::WindowEvent;
    switch (we) {
        case WindowEvent::CloseRequested:
            quit_ = true;
            break;
        case WindowEvent::Resized:
            resized();
            break;
        case WindowEvent::FocusLost:
        case WindowEvent::Minimized:
            game_.flush_store();
            keep_ad_gap();
            if (input_) input_->release_all();
            break;
        case WindowEvent::Restored:
            resized();
            break;
        default:
            break;
    }
    if (bridge_) bridge_->set_suspended(suspended());
}

void WindowedApp::app_action(AppAction a) {
    switch (a) {
        case AppAction::ToggleFullscreen:
            window_.toggle_fullscreen();
            resized();
            break;
        case AppAction::Screenshot:
            player_screenshot();
            break;
        case AppAction::ToggleOverlay:
            overlay_ = !overlay_;
            break;
        case AppAction::Quit:
            quit_ = true;
            break;
        case AppAction::None:
            break;
    }
}

void WindowedApp::handle(const SDL_Event& e) {
    frontend::WindowEvent we = window_.handle(e);
    if (we != frontend::WindowEvent::None) {
        on_window_event(we);
        return;
    }
    // The panel takes every input while it is open, but for the app's own keys.
    const bool app_key =
        e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_F3 || e.key.keysym.sym == SDLK_F11 ||
                                  e.key.keysym.sym == SDLK_F12);
    if (panel_.is_open() && !app_key && panel_.handle(e)) {
        // Keys and buttons let go still reach the game, so none stays held
        // down behind the panel (the press that opened it, say).
        const bool release = e.type == SDL_KEYUP || e.type == SDL_CONTROLLERBUTTONUP;
        if (release && input_) input_->handle(e);
        return;
    }
    if (input_) app_action(input_->handle(e));
}

void WindowedApp::poll_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

// ---------------------------------------------------------------- frames

void WindowedApp::tick(int64_t real_dt_us) {
    if (suspended()) {
        game_dt_ = 0;
        return;
    }
    if (input_) input_->before_frame();
    game_.ui().route_pending(game_.engine());
    game_.frame(std::clamp<int64_t>(real_dt_us, kMinFrameUs, kMaxFrameUs));
    if (recorder_) recorder_->frame_done();
    report_link_failures();
    game_dt_ = game_.engine().clock().delta_time();
    index_.refresh();
    if (input_) input_->after_frame();
    apply_scheme(false);
    update_driver_hud();
    if (bridge_) bridge_->update(index_.driven());
    StepTiming t = game_.take_physics_timing();
    if (t.steps > 0) physics_us_ = physics_us_ * 0.9 + t.us_per_step() * 0.1;
    physics_sum_.total_ns += t.total_ns;
    physics_sum_.steps += t.steps;
    if (after_tick) after_tick();
}

void WindowedApp::save_settings() {
    std::string why;
    if (!settings_.save(settings_file(), &why))
        game_.engine().log().write(LogLevel::Warning, "settings not saved: " + why);
}

void WindowedApp::update_driver_hud() {
    if (hud_.sync(VehicleCamera::instance.get_or_null(), VehicleController::player(game_.engine()),
                  settings_))
        save_settings();
    if (mixer_) hud_.beep(*mixer_, game_dt_);
}

float WindowedApp::ad_clear_from() {
    float top = 1e9f;
    const AdService* service = hl::ads();
    if (!service) return top;
    for (const Ref<Object>& ref : service->keepClear) {
        const Object* o = ref.get_or_null();
        Rect r;
        if (o && o->active_in_hierarchy() && game_.ui().rect_of(*o, r)) top = std::min(top, r.y);
    }
    return top;
}

void WindowedApp::build_ui(frontend::UiList& ui, const std::vector<MinimapView>& maps) {
    ui.clear();
    UiDraw::Context c;
    c.index = &index_;
    c.ui = &game_.ui();
    c.file = game_.scenes().current();
    c.fade = &fade_;
    c.focus = input_ ? input_->focus() : nullptr;
    for (const MinimapView& m : maps) c.minimaps.push_back(m.element);
    ui_draw_.canvases(c, ui);
    const float w = static_cast<float>(window_.width()), h = static_cast<float>(window_.height());
    hud_.draw(w, h, ui);
    if (settings_.show_ghost && driving_view_)
        ghost_.draw_gap(game_.engine().system<GhostRecorder>(), w, h, hud_.free_top(w, h), ui);
    if (board_) ui_draw_.ads(board_->view(), w, h, ad_clear_from(), ui);
    panel_.draw(ui);
    if (overlay_)
        draw_overlay(overlay_facts(), w, h, ui);
    else if (settings_.show_fps)
        draw_fps(frame_times_.fps(), w, ui);
    const auto now = Clock::now();
    if (now < toast_until_) {
        const float left = std::chrono::duration<float>(toast_until_ - now).count();
        const float wide = renderer_.measure_text(toast_, kToastSize).x;
        const float size = wide > w - 60 ? kToastSize * (w - 60) / wide : kToastSize;
        draw_toast(toast_, size, std::min(1.0f, left / 0.5f), w, h, ui);
    }
    if (suspended()) draw_suspended(w, h, ui);
}

void WindowedApp::draw() {
    const auto start = Clock::now();
    index_.refresh();
    Engine& e = game_.engine();
    scene_draw_.build(e, game_.scenes().current(), game_dt_, scene_);
    game_dt_ = 0;  // particles move once per game frame
    scene_.time = e.clock().time();
    camera_ = choose_camera(index_);
    const VehicleCamera* follow = VehicleCamera::instance.get_or_null();
    // Not over a pause or end panel: only while the player drives.
    driving_view_ = follow && camera_.kind == CameraKind::Follow &&
                    camera_.object == &follow->object() && input_ && input_->driving();
    hud_.set_shown(driving_view_);
    if (settings_.show_ghost) ghost_.add(e, e.system<GhostRecorder>(), scene_draw_, scene_);
    const std::vector<MinimapView> maps = minimap_views(e, index_, game_.ui());
    build_ui(ui_, maps);

    frontend::Frame f;
    f.width = window_.drawable_width();
    f.height = window_.drawable_height();
    f.ui_scale = window_.pixel_ratio();
    const QualityLook look = look_of(quality());
    f.world_scale =
        look.world_scale * (options_.render_scale > 0 ? static_cast<float>(options_.render_scale)
                                                      : settings_.render_scale);
    f.detail = look.detail;
    f.scene = &scene_;
    frontend::WorldView main;
    main.camera = camera_.camera;
    f.views.push_back(main);
    for (const MinimapView& m : maps) f.views.push_back(m.view);
    hud_.views(static_cast<float>(window_.width()), static_cast<float>(window_.height()), f.views);
    f.ui = &ui_;
    f.fade = {0, 0, 0, fade_.black()};
    f.cut = std::exchange(scene_changed_, false);
    // The first frame compiles only what the menu draws; the second, the
    // rest of what the game will draw at this quality, behind the menu.
    split_.lists_ms = ms_since(start);
    const auto render_start = Clock::now();
    if (warm_up_ && shown_first_ && warmed_ != quality()) {
        renderer_.warm_up(f);
        warmed_ = quality();
    }
    render_stats_ = renderer_.render(f);
    split_.render_ms = ms_since(render_start);
    // The labels kept for a scene to come were drawn in its first frame, or
    // will not be.
    if (const SceneFile* now = game_.scenes().current(); now != drawn_file_) {
        drawn_file_ = now;
        labels_ahead_.clear();
        renderer_.release_kept_texts();
    }
    if (after_draw) after_draw();
}

void WindowedApp::turn(int64_t real_dt_us) {
    const auto start = Clock::now();
    tick(real_dt_us);
    split_ = {};
    split_.game_ms = ms_since(start);
    bool loaded = false;
    if (load_clock_) std::tie(split_.scene_load_ms, loaded) = load_clock_->take();
    scene_changed_ = scene_changed_ || loaded;
    // A frame that loaded a scene spent its time on the load: the window
    // keeps the last picture for it (the loading panel, a fade's black), and
    // the new scene is first drawn in the next frame, so that no one frame
    // holds both the load and the first draw.
    split_.drawn = !window_.minimized() && !(loaded && shown_first_);
    if (split_.drawn) {
        draw();
        const auto present_start = Clock::now();
        present();
        split_.present_ms = ms_since(present_start);
        if (!shown_first_) {
            shown_first_ = true;
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - created_)
                    .count();
            game_.engine().log().write(
                LogLevel::Info, "first frame shown " + std::to_string(ms) + " ms after start");
            if (save_picked_quality_) {
                save_picked_quality_ = false;
                save_settings();
            }
            // Off the start-up's path: the worker shares the cores with the menu.
            if (meshes_ahead_)
                for (const char* name : kScenesAhead)
                    if (const SceneFile* file = game_.scenes().find(name);
                        file && file != game_.scenes().current()) {
                        const float w = static_cast<float>(window_.width()),
                                    h = static_cast<float>(window_.height());
                        scene_draw_.prepare(*file, w, h);
                        ui_draw_.prepare(*file);
                        for (const frontend::UiText& t : DriverHud::labels(w, h))
                            labels_ahead_.push_back({t.text, t.size, t.bold});
                    }
        } else {
            // The sounds not played yet are decoded one a frame after the
            // first frame, off the start-up's path.
            if (mixer_) mixer_->decode_next();
            keep_next_label();
        }
    }
    frame_times_.add(ms_since(start));
}

bool WindowedApp::keep_next_label() {
    for (AheadLabel& l : scene_draw_.take_labels()) labels_ahead_.push_back(std::move(l));
    if (labels_ahead_.empty()) return false;
    const AheadLabel& l = labels_ahead_.front();
    renderer_.keep_text(l.text, l.size, l.bold, window_.pixel_ratio());
    labels_ahead_.pop_front();
    return true;
}

bool WindowedApp::step(int64_t real_dt_us) {
    poll_events();
    if (quit_requested()) return false;
    turn(real_dt_us);
    return !quit_requested();
}

void WindowedApp::pace(Clock::time_point frame_start) {
    if (options_.benchmark) return;
    // A recording runs at its fixed frame time, paced to keep to real time.
    const int64_t budget_us = recorder_ ? fixed_frame_us()
                              : (window_.vsync() || settings_.max_fps <= 0)
                                  ? 0
                                  : 1'000'000 / settings_.max_fps;
    if (budget_us <= 0 || (recorder_ && window_.vsync())) return;
    const auto left = frame_start + std::chrono::microseconds(budget_us) - Clock::now();
    if (left > std::chrono::microseconds(200)) std::this_thread::sleep_for(left);
}

int WindowedApp::run() {
    if (!options_.scenario.empty()) return run_scenario();
    const int64_t end_us = options_.seconds >= 0 ? to_us(options_.seconds) : -1;
    // A recording's first input acts after the first frame, as a scenario's first command does.
    if (recorder_) turn(fixed_frame_us());
    auto last = Clock::now();
    while (!quit_requested()) {
        const auto frame_start = Clock::now();
        poll_events();
        if (quit_requested()) break;
        if (suspended()) {
            // Draw the frozen game with its "paused" veil, then wait for the
            // window to come back without spinning.
            if (!window_.minimized()) {
                draw();
                present();
            }
            SDL_WaitEventTimeout(nullptr, 100);
            last = Clock::now();
            continue;
        }
        const int64_t dt =
            recorder_
                ? fixed_frame_us()
                : std::chrono::duration_cast<std::chrono::microseconds>(frame_start - last).count();
        last = frame_start;
        turn(dt);
        if (end_us >= 0 && game_.engine().clock().real_us() >= end_us) break;
        pace(frame_start);
    }
    const bool finished = game_.finish();
    if (config_.remember_window) remember_window();
    return finish_recording() && finished ? 0 : 1;
}

// A scenario plays at the fixed frame time of --dt, as headless runs do, so
// a windowed replay gives the same journal; its screenshots show the window.
int WindowedApp::run_scenario() {
    const int64_t dt = to_us(options_.dt);
    ScenarioHooks hooks;
    hooks.screenshot = [this](const std::string& file, std::string* why) {
        std::error_code ec;
        const auto path = scenario_screenshot_path(file, std::filesystem::current_path(ec),
                                                   screenshot_dir(), why);
        return path && screenshot(*path, why);
    };
    int status = play_scenario(
        game_,
        [&] {
            poll_events();
            if (quit_) game_.engine().quit();
            input_->before_frame();
            game_.ui().route_pending(game_.engine());
            game_.frame(dt);
            report_link_failures();
            game_dt_ = game_.engine().clock().delta_time();
            index_.refresh();
            update_driver_hud();
            input_->after_frame();
            if (bridge_) bridge_->update(index_.driven());
            draw();
            present();
        },
        hooks);
    return game_.finish() ? status : 1;
}

// ---------------------------------------------------------------- settings

std::filesystem::path WindowedApp::settings_file() const {
    return config_.settings_file.empty() ? default_settings_path() : config_.settings_file;
}

WindowedApp::WindowState WindowedApp::window_state() const {
    return {window_.fullscreen(), window_.windowed_width(), window_.windowed_height()};
}

void WindowedApp::remember_window() {
    const WindowState now = window_state();
    // Unchanged by the player: what opened may be a size or mode given for this run only.
    if (now == kept_) return;
    settings_.fullscreen = now.fullscreen;
    settings_.window_width = now.width;
    settings_.window_height = now.height;
    save_settings();
}

void WindowedApp::open_settings() {
    if (panel_.is_open()) return;
    if (input_) input_->release_all();
    Settings now = settings_;
    now.fullscreen = window_.fullscreen();
    panel_.open(now);
    if (board_) board_->set_dialog_open(true);
    game_.engine().log().write(LogLevel::Info, "settings opened");
}

void WindowedApp::keep_ad_gap() {
    if (!board_) return;
    const float left = static_cast<float>(board_->gap_left_us()) / 1e6f;
    if (left == settings_.ad_gap_left) return;
    settings_.ad_gap_left = left;
    save_settings();
}

void WindowedApp::apply_settings(const Settings& s) {
    const Settings before = settings_;
    settings_ = s;
    if (board_) settings_.ad_gap_left = static_cast<float>(board_->gap_left_us()) / 1e6f;
    if (s.fullscreen != window_.fullscreen()) {
        window_.set_fullscreen(s.fullscreen);
        resized();
    }
    if (bridge_) bridge_->apply(s);
    if (board_ && s.show_ads != before.show_ads) board_->set_enabled(s.show_ads);
    if (input_) input_->set_bindings(s.bindings);
    if (s.control_scheme != before.control_scheme) apply_scheme(true);
    save_settings();
    kept_.fullscreen = s.fullscreen;  // now in the file
}

void WindowedApp::apply_scheme(bool all) {
    const int scheme = settings_.control_scheme;
    // With the levels' own schemes there is nothing to do, and the walk over
    // every object would cost the frame; a change of setting passes `all`.
    if (scheme == Settings::kLevelScheme && !all) {
        control_sets_.clear();
        return;
    }
    // Forget control sets that are gone; count the frames the others have been on.
    std::erase_if(control_sets_, [](const auto& seen) { return !seen.first.get_or_null(); });
    std::vector<VehicleControlSet*> to_set;
    game_.engine().for_each_object([&](Object& o) {
        VehicleControlSet* set = o.get<VehicleControlSet>();
        if (!set || !set->is_active()) return;
        auto it = std::find_if(control_sets_.begin(), control_sets_.end(),
                               [&](const auto& seen) { return seen.first.get_or_null() == set; });
        if (it == control_sets_.end()) {
            control_sets_.push_back({Ref<VehicleControlSet>(set, "control set"), 0});
            it = control_sets_.end() - 1;
        }
        // A set takes its level's scheme in its first frame, which has run
        // by the second frame it is seen on; the player's scheme goes after.
        if (++it->second == 2 || all) to_set.push_back(set);
    });
    if (scheme == Settings::kLevelScheme) return;
    for (VehicleControlSet* set : to_set) {
        if (set->scheme() == scheme) continue;
        set->set_control_scheme(scheme);
        if (recorder_)
            recorder_->call(set->object().path(),
                            std::string(VehicleControlSet::kTypeName) + ".SetControlScheme",
                            std::to_string(scheme));
    }
}

// ---------------------------------------------------------------- recording

void WindowedApp::start_recording() {
    std::string header =
        "recorded by haulage --record: the inputs the game saw, between the frames it saw them\n"
        "replay: haulage --headless --scenario " +
        options_.record;
    if (options_.dt != Options{}.dt) header += " --dt " + std::to_string(options_.dt);
    if (options_.width != Options{}.width || options_.height != Options{}.height)
        header +=
            " --size " + std::to_string(options_.width) + "x" + std::to_string(options_.height);
    if (!options_.scene.empty()) header += " --scene " + options_.scene;
    if (!options_.scene_file.empty()) header += " --scene-file " + options_.scene_file;
    if (options_.autopilot) header += " --autopilot";
    if (!settings_.show_ads || !options_.ads) header += " --no-ads";
    recorder_ = std::make_unique<Recorder>(options_.record, fixed_frame_us(), header);
    Engine& e = game_.engine();
    if (!recorder_->ok()) {
        e.log().write(LogLevel::Error, "cannot write the recording " + options_.record);
        recorder_.reset();
        return;
    }
    e.log().write(LogLevel::Info, "recording the run's inputs to " + options_.record);
    input_->set_listener([this](const InputNote& n) {
        if (!recorder_) return;
        if (n.kind == InputNote::Key)
            recorder_->key(n.key, n.down);
        else if (n.kind == InputNote::Click)
            recorder_->click(n.path);
    });
    game_.ui().set_route_listener([this](const PointerEvent& p, Object* target, bool clicked) {
        if (!recorder_ || !target) return;
        if (p.kind == PointerEvent::Down)
            recorder_->press(true, target->path());
        else if (p.kind == PointerEvent::Up) {
            if (target->get<Button>() && !clicked)
                recorder_->comment("released off " + target->path() + ": no click");
            else
                recorder_->press(false, target->path());
        }
    });
}

bool WindowedApp::finish_recording() {
    if (!recorder_) return true;
    const bool ok = recorder_->finish();
    if (started_)
        game_.engine().log().write(
            ok ? LogLevel::Info : LogLevel::Error,
            (ok ? "recording written to " : "cannot write the recording ") + recorder_->file());
    game_.ui().set_route_listener(nullptr);
    if (input_) input_->set_listener(nullptr);
    recorder_.reset();
    return ok;
}

// ---------------------------------------------------------------- player tools

bool WindowedApp::screenshot(const std::filesystem::path& file, std::string* why) {
    draw();
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (window_.save_screenshot(file.string())) return true;
    if (why) *why = "cannot write " + file.string();
    return false;
}

std::filesystem::path WindowedApp::player_screenshot() {
    std::filesystem::path dir = screenshot_dir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) dir = data_dir() / "screenshots";
    std::filesystem::path file = screenshot_path(dir);
    std::string why;
    // The picture is of the frame as it is now, before the message about it shows.
    if (!screenshot(file, &why)) {
        game_.engine().log().write(LogLevel::Warning, "screenshot failed: " + why);
        show_toast("Screenshot failed: " + why, std::chrono::milliseconds(2500));
        file.clear();
    } else {
        game_.engine().log().write(LogLevel::Info, "screenshot saved to " + file.string());
        show_toast("Screenshot saved to " + file.string(), std::chrono::milliseconds(2500));
    }
    return file;
}

void WindowedApp::show_toast(std::string text, std::chrono::milliseconds how_long) {
    toast_ = std::move(text);
    toast_until_ = Clock::now() + how_long;
}

std::string WindowedApp::toast() const {
    return Clock::now() < toast_until_ ? toast_ : std::string();
}

void WindowedApp::report_link_failures() {
    for (const SpawnUrlOpener::Failure& f : opener_.take_failures()) {
        game_.engine().log().write(LogLevel::Warning,
                                   "could not open the link " + f.url + ": " + f.why);
        show_toast("Could not open the link " + f.url, std::chrono::seconds(5));
    }
}

OverlayFacts WindowedApp::overlay_facts() {
    Engine& e = game_.engine();
    OverlayFacts f;
    f.fps = frame_times_.fps();
    f.frame_ms = frame_times_.mean_ms();
    f.worst_ms = frame_times_.worst_ms();
    f.physics_us = physics_us_;
    f.routines = e.scheduler().routine_count();
    f.delayed_calls = e.scheduler().pending_calls();
    f.objects = e.object_count();
    f.scene = e.scene_name();
    f.camera =
        std::string(to_string(camera_.kind)) + (camera_.object ? " " + camera_.object->path() : "");
    f.gl_renderer = window_.gl_renderer();
    f.audio_driver = mixer_ ? mixer_->driver() : "off";
    f.draw_calls = render_stats_.draw_calls;
    f.instances = render_stats_.instances;
    f.particles = render_stats_.particles;
    f.mesh_renderers = scene_draw_.stats().mesh_renderers;
    f.controllers = input_ ? input_->controller_count() : 0;
    f.journal_tail = e.journal().tail();
    return f;
}

// ---------------------------------------------------------------- entry point

int run_windowed(const Options& options) {
    keep_heap_lean();
    int status = 1;
    try {
        if (options.benchmark) {
            status = run_benchmark(options);
            SDL_Quit();
            return status;
        }
        InstanceLock lock;
        if (lock.take(data_dir()) == InstanceLock::Result::HeldElsewhere) {
            std::cerr << "haulage: the game is already running (" << lock.why() << ")\n";
            return 1;
        }
        frontend::require_display();
        WindowedConfig config;
        config.remember_window = true;
        config.pick_quality = true;
        WindowedApp app(options, config);
        if (!app.start()) return 1;
        if (!lock.held())
            app.engine().log().write(LogLevel::Warning,
                                     "running without a lock on the data folder: " + lock.why());
        status = app.run();
    } catch (const frontend::NoDisplayError& e) {
        std::cerr << "haulage: " << e.what() << "\n";
        status = 1;
    } catch (const frontend::FrontendError& e) {
        std::cerr << "haulage: " << e.what() << "\n"
                  << "haulage: run with --headless to play without a window\n";
        status = 1;
    }
    SDL_Quit();
    return status;
}

}  // namespace hl::app
