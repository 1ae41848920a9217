// A windowed game on a fixture scene, in this process: its own XDG folders,
// store and settings, the journal kept in memory, SDL events made by hand
// and the window's pixels read back. Skips, saying why, without an X display.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/frontend/error.h"
#include "app/frontend/image.h"
#include "app/windowed/windowed_app.h"
#include "platform/ui/ui_system.h"

namespace hl::test {

namespace fs = std::filesystem;

/// Why windowed tests cannot run here, or empty.
inline std::string no_display_reason() {
    if (const char* none = std::getenv("HL_NO_DISPLAY"))
        return std::string("no X display: ") + none;
    if (!std::getenv("DISPLAY"))
        return "no X display: DISPLAY is unset (ctest runs these tests through with_display.sh)";
    return {};
}

// The shipped gameplay scene, from the fixtures folder.
inline constexpr const char* kShipped = "../../../content/scenes/Gameplay.json";

inline Color rgb(float r, float g, float b) {
    return {r, g, b, 1};
}
inline bool near(Color a, Color b, float tol = 0.03f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
inline float luminance(Color c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

/// Pixels of `img` inside `r` for which `pred` holds.
template <class Pred>
int count_in(const frontend::Image& img, const Rect& r, Pred pred) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
            if (img.contains(x, y) && pred(img.at(x, y))) ++n;
    return n;
}

inline float mean_luminance(const frontend::Image& img, const Rect& r) {
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
            if (img.contains(x, y)) {
                sum += luminance(img.at(x, y));
                ++n;
            }
    return n ? static_cast<float>(sum / n) : 0.0f;
}

inline int differing(const frontend::Image& a, const frontend::Image& b, const Rect& r,
                     float tol = 0.04f) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
            if (a.contains(x, y) && !near(a.at(x, y), b.at(x, y), tol)) ++n;
    return n;
}

class WindowedGame {
  public:
    static constexpr int kWidth = 800, kHeight = 450;
    static constexpr int64_t kFrameUs = 16667;
    /// Games opened while set pick their graphics quality from the renderer
    /// when the settings have none, as the game run by players does.
    static inline bool pick_quality = false;

    /// `fixture` is a file of tests/windowed/fixtures, or a scene of the
    /// game's own content when it has no ".json" ending ("MainMenu").
    /// `remember_window`: the window opens at the settings' size and keeps
    /// the player's size and fullscreen, as the game run by players does.
    /// `prepare`, when given, may change the game's folder (its store and
    /// settings files) before the game starts.
    explicit WindowedGame(const std::string& fixture, const std::map<std::string, int>& store = {},
                          bool audio = false, const std::string& settings = "",
                          bool remember_window = false,
                          const std::function<void(const fs::path&)>& prepare = {},
                          int width = kWidth, int height = kHeight) {
        static int runs = 0;
        dir_ = fs::temp_directory_path() /
               ("haulage_windowed_" + std::to_string(::getpid()) + "_" + std::to_string(runs++));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "prefs.json")
            << R"({"haulage_prefs": 1, "values": {)" << values(store) << "}}";
        if (!settings.empty()) std::ofstream(dir_ / "settings.json") << settings;
        if (prepare) prepare(dir_);
        ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_PICTURES_DIR", (dir_ / "pictures").c_str(), 1);
        ::setenv("HAULAGE_CONTENT", HL_SOURCE_DIR "/content", 1);
        app::Options o;
        if (fixture.ends_with(".json"))
            o.scene_file = std::string(HL_TEST_DATA) + "/fixtures/" + fixture;
        else
            o.scene = fixture;
        o.prefs = (dir_ / "prefs.json").string();
        o.width = width;
        o.height = height;
        app::WindowedConfig c;
        c.settings_file = dir_ / "settings.json";
        c.audio = audio;
        c.remember_window = remember_window;
        c.pick_quality = pick_quality;
        app_ = std::make_unique<app::WindowedApp>(o, c);
        // The test display's input focus moves as the tests' windows come
        // and go, which would suspend the game at random; a test that takes
        // the focus away says so itself (window_event, past the queue).
        SDL_SetEventFilter(
            [](void*, SDL_Event* e) {
                return e->type == SDL_WINDOWEVENT &&
                               (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                           ? 0
                           : 1;
            },
            nullptr);
        engine().journal().set_omit_real_time(true);
        engine().journal().add_listener([this](const std::string& l) { journal.push_back(l); });
        started = app_->start();
    }
    ~WindowedGame() {
        app_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    app::WindowedApp& app() { return *app_; }
    Engine& engine() { return app_->engine(); }
    Object& obj(const char* path) {
        Object* o = engine().find_path(path);
        if (!o) throw std::runtime_error(std::string("no object ") + path);
        return *o;
    }
    Rect rect(const char* path) {
        Rect r;
        EXPECT_TRUE(app_->game().ui().rect_of(obj(path), r)) << path;
        return r;
    }
    static float cx(const Rect& r) { return r.x + r.w * 0.5f; }
    static float cy(const Rect& r) { return r.y + r.h * 0.5f; }
    const fs::path& dir() const { return dir_; }

    /// Runs `n` turns of the loop at 1/60 s each.
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->step(kFrameUs);
    }
    /// The window as it looks now, also written to the shots folder for people to look at.
    frontend::Image shot(const std::string& name) {
        app_->draw();
        frontend::Image img = app_->window().capture();
        fs::create_directories(HL_SHOTS_DIR);
        frontend::write_png(std::string(HL_SHOTS_DIR) + "/" + name + ".png", img);
        return img;
    }

    // Events as SDL would deliver them.
    void send(SDL_Event e) { app_->handle(e); }
    void mouse(bool down, float x, float y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        send(e);
    }
    void finger(bool down, long long id, float x, float y) {
        SDL_Event e{};
        e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
        e.tfinger.fingerId = id;
        e.tfinger.x = x / kWidth;
        e.tfinger.y = y / kHeight;
        send(e);
    }
    void key(SDL_Keycode k, bool down, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        send(e);
    }
    void tap_key(SDL_Keycode k) {
        key(k, true);
        frames(1);
        key(k, false);
        frames(1);
    }
    void click(float x, float y) {
        mouse(true, x, y);
        frames(1);
        mouse(false, x, y);
        frames(1);
    }
    void window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(app_->window().sdl());
        send(e);
    }

    /// The game's log file so far.
    std::string log_text() const {
        std::ifstream in(dir_ / "state" / "haulage" / "haulage.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : journal) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    int sounds(const std::string& path) const {
        return count(R"("ev":"sound","path":")" + path + R"(","op":"play")");
    }

    std::vector<std::string> journal;
    bool started = false;

  private:
    static std::string values(const std::map<std::string, int>& store) {
        std::string out;
        for (const auto& [k, v] : store)
            out += (out.empty() ? "\"" : ", \"") + k + "\": " + std::to_string(v);
        return out;
    }
    fs::path dir_;
    std::unique_ptr<app::WindowedApp> app_;
};

/// Windowed tests: skipped without a display, failed when the window cannot open.
class WindowedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    }
    std::unique_ptr<WindowedGame> open(const std::string& fixture,
                                       const std::map<std::string, int>& store = {},
                                       bool audio = false, const std::string& settings = "",
                                       bool remember_window = false,
                                       int width = WindowedGame::kWidth,
                                       int height = WindowedGame::kHeight) {
        try {
            auto g = std::make_unique<WindowedGame>(
                fixture, store, audio, settings, remember_window,
                std::function<void(const fs::path&)>{}, width, height);
            EXPECT_TRUE(g->started) << "the game did not start on " << fixture;
            return g;
        } catch (const frontend::FrontendError& e) {
            ADD_FAILURE() << "the window did not open: " << e.what();
            return nullptr;
        }
    }
};

}  // namespace hl::test
