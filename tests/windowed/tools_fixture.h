// A windowed game for the player-tool tests: its own XDG folders, store and
// settings file, the journal kept in memory (without real-time stamps), and
// SDL events made by hand. Skips, saying why, without an X display.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frontend/error.h"
#include "app/windowed/windowed_app.h"
#include "platform/ui/ui_system.h"
#include "windowed/windowed_fixture.h"

namespace hl::test {

namespace fs = std::filesystem;

/// The whole of a file, or nothing when it cannot be read.
inline std::string read(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns one running game and its temporary folder. Nothing moves by itself: a test hands in SDL
// events through send() and turns the loop with frames(), then looks at app(), engine() or the
// collected journal lines. The journal listener keeps a pointer to this object, so it must stay at
// one address while the game lives.
class ToolsGame {
  public:
    static constexpr int kWidth = 800, kHeight = 450;

    /// `setup` amends the options before the window opens.
    explicit ToolsGame(const std::function<void(app::Options&, const fs::path& dir)>& setup) {
        static int runs = 0;
        // Process id and run number together keep games apart, as in "haulage_tools_1234_0" and
        // then "haulage_tools_1234_1". A folder left by an earlier process with the same id is
        // removed first.
        dir_ = fs::temp_directory_path() /
               ("haulage_tools_" + std::to_string(::getpid()) + "_" + std::to_string(runs++));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "haulage");
        ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_PICTURES_DIR", (dir_ / "pictures").c_str(), 1);
        ::setenv("HAULAGE_CONTENT", HL_SOURCE_DIR "/content", 1);
        options.prefs = (dir_ / "prefs.json").string();
        options.width = kWidth;
        options.height = kHeight;
        // Runs after the defaults above, so it can override them, and the folder already exists
        // for it to put files in. The settings path is set afterwards and is not open to change
        // here.
        setup(options, dir_);
        app::WindowedConfig c;
        c.settings_file = settings_file();
        c.audio = false;
        app_ = std::make_unique<app::WindowedApp>(options, c);
        engine().journal().set_omit_real_time(true);
        // Added before start(), so that lines written while the game starts are collected too.
        engine().journal().add_listener([this](const std::string& l) { journal.push_back(l); });
        started = app_->start();
    }
    ~ToolsGame() {
        // The game ends before its folder goes, as it may still use files there. The error_code
        // overload keeps a failed removal from throwing out of the destructor.
        app_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Not to be called after close(), which leaves no app to refer to; the same holds for engine()
    // and whatever goes through them.
    app::WindowedApp& app() { return *app_; }
    Engine& engine() { return app_->engine(); }
    const fs::path& dir() const { return dir_; }
    fs::path settings_file() const { return dir_ / "config" / "haulage" / "settings.json"; }
    /// Ends the game (as closing the window would), keeping the folder.
    void close() { app_.reset(); }

    Rect rect(const std::string& path) {
        Object* o = engine().find_path(path);
        if (!o) throw std::runtime_error("no object " + path);
        Rect r;
        EXPECT_TRUE(app_->game().ui().rect_of(*o, r)) << path;
        return r;
    }
    static float cx(const Rect& r) { return r.x + r.w * 0.5f; }
    static float cy(const Rect& r) { return r.y + r.h * 0.5f; }

    /// Turns of the loop at the fixed frame time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->step(app_->fixed_frame_us());
    }
    void send(SDL_Event e) { app_->handle(e); }
    void mouse(bool down, float x, float y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        // Whole pixels only: a centre at 401.5 is sent as 401.
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        send(e);
    }
    /// Presses at the centre of `r`, holds for `hold` frames, lets go.
    void click(const Rect& r, int hold = 2) {
        // The loop turns between press and release, so the game sees the button held; the last
        // frame lets it act on the release.
        mouse(true, cx(r), cy(r));
        frames(hold);
        mouse(false, cx(r), cy(r));
        frames(1);
    }
    void click(const std::string& path, int hold = 2) { click(rect(path), hold); }
    // Sends the event without turning the loop; a test that needs a frame to pass calls frames()
    // itself.
    void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        send(e);
    }
    void pad(SDL_GameControllerButton b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = static_cast<Uint8>(b);
        send(e);
    }
    // Counts journal lines since the start that contain `part`; a line holding it twice counts
    // once.
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : journal) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    app::Options options;
    std::vector<std::string> journal;
    bool started = false;

  private:
    fs::path dir_;
    std::unique_ptr<app::WindowedApp> app_;
};

class ToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    }
    // Null when the window could not open, with the failure already recorded, so callers must
    // check before use. A game that opened but did not start is still returned, since EXPECT_TRUE
    // does not stop the test.
    std::unique_ptr<ToolsGame> open(
        const std::function<void(app::Options&, const fs::path&)>& setup) {
        try {
            auto g = std::make_unique<ToolsGame>(setup);
            EXPECT_TRUE(g->started);
            return g;
        } catch (const frontend::FrontendError& e) {
            ADD_FAILURE() << "the window did not open: " << e.what();
            return nullptr;
        }
    }
};

}  // namespace hl::test
