/*
 * Finds where screenshots may be written, keeps a sliding window of frame times, and turns figures
 * and messages into rectangles and text for a UiList. The path functions build on each other: the
 * folder comes from the environment, then the user's settings file, then the data folder, and
 * either a timestamped name is searched for in it or a scenario's own name is checked against it.
 * The drawing functions keep no state between calls, so the caller passes fresh values and window
 * sizes every frame.
 */
#include "app/windowed/player_tools.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "app/paths.h"
#include "platform/core/files.h"

namespace hl::app {

namespace fs = std::filesystem;

namespace {

// A count of frames, not a time: 240 frames cover 4 seconds at 60 fps but only 2 at 120.
constexpr std::size_t kFrameWindow = 240;

/// XDG_PICTURES_DIR="$HOME/Pictures" as user-dirs.dirs writes it.
fs::path pictures_from_user_dirs() {
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // Unset and empty variables count alike. With neither variable usable the path stays empty and
    // the search ends there.
    fs::path file = cfg && *cfg     ? fs::path(cfg)
                    : home && *home ? fs::path(home) / ".config"
                                    : fs::path();
    if (file.empty()) return {};
    ReadOptions options;
    options.cap = kSettingsFileCap;
    std::istringstream in(read_file(file / "user-dirs.dirs", options).text);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        // Matching at position 0 only, so a line commented out with a leading # is passed over.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // The value is not run through a shell, so only a leading $HOME is expanded: with
        // HOME=/home/me, "$HOME/Pictures" loses its first 5 characters and becomes
        // /home/me/Pictures.
        if (v.rfind("$HOME", 0) == 0) {
            if (!home || !*home) return {};
            v = std::string(home) + v.substr(5);
        }
        fs::path p(v);
        // The first matching line decides. A relative value gives an empty path, which sends
        // screenshot_dir to its fallback.
        return p.is_absolute() ? p : fs::path();
    }
    return {};
}

frontend::UiText line(std::string text, float x, float y, float size, Color c, bool bold = false) {
    frontend::UiText t;
    t.text = std::move(text);
    t.x = x;
    t.y = y;
    t.size = size;
    t.color = c;
    t.bold = bold;
    t.shadow = {0, 0, 0, 0.8f};
    return t;
}

std::string fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

}  // namespace

fs::path screenshot_dir() {
    fs::path pictures;
    // A relative value is ignored rather than resolved, since it would make the folder depend on
    // where the program was started.
    if (const char* v = std::getenv("XDG_PICTURES_DIR"); v && *v && fs::path(v).is_absolute())
        pictures = v;
    else
        pictures = pictures_from_user_dirs();
    if (!pictures.empty()) return pictures / "haulage";
    return data_dir() / "screenshots";
}

fs::path screenshot_path(const fs::path& dir) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::error_code ec;
    // The stamp has a resolution of one second, so a second shot within it gets "-1", the next
    // "-2". The name is only found, not reserved: until the caller writes the file, another call
    // can return the same one.
    for (int n = 0;; ++n) {
        fs::path p =
            dir / ("haulage-" + std::string(stamp) + (n ? "-" + std::to_string(n) : "") + ".png");
        // The error_code overload does not throw. If the check itself fails it returns false, so
        // the loop ends with this name and the error shows up when the file is written.
        if (!fs::exists(p, ec)) return p;
    }
}

std::optional<fs::path> scenario_screenshot_path(const std::string& file, const fs::path& here,
                                                 const fs::path& shots, std::string* why) {
    const fs::path p(file);
    std::string reason;
    std::optional<fs::path> out;
    if (p.is_absolute()) {
        // Works on the text alone, without touching the disk: against /p/shots, /p/shots/a/b.png
        // gives a/b.png and /p/x.png gives ../x.png. An empty result means no relative form
        // exists.
        const fs::path inside = p.lexically_relative(shots);
        if (!inside.empty() && outside_path_reason(inside).empty())
            out = resolve_beneath(shots, inside, &reason);
        else
            reason = "an absolute path outside the screenshot folder";
    } else if (reason = outside_path_reason(p); reason.empty()) {
        out = resolve_beneath(here, p, &reason);
    }
    // The caller may pass no `why`; the refusal is then told by the empty result alone.
    if (!out && why)
        *why = printable("screenshot \"" + file + "\" is refused (" + reason +
                         "); screenshots go under the working folder or " + shots.string());
    return out;
}

void FrameTimes::add(double frame_ms) {
    ms_.push_back(frame_ms);
    // The sum is kept in step with the queue so that the mean needs no loop. On the 241st frame
    // the oldest time is subtracted before it is popped, while it can still be read.
    sum_ += frame_ms;
    if (ms_.size() > kFrameWindow) {
        sum_ -= ms_.front();
        ms_.pop_front();
    }
}

double FrameTimes::mean_ms() const {
    return ms_.empty() ? 0.0 : sum_ / static_cast<double>(ms_.size());
}
double FrameTimes::fps() const {
    // Derived from the mean time, so a long frame weighs by its length: a mean of 20 ms gives 50.
    // An empty window has mean 0 and gives 0 instead of a division by zero.
    return mean_ms() > 0 ? 1000.0 / mean_ms() : 0.0;
}
double FrameTimes::worst_ms() const {
    return ms_.empty() ? 0.0 : *std::max_element(ms_.begin(), ms_.end());
}

void draw_overlay(const OverlayFacts& f, float, float window_h, frontend::UiList& out) {
    const float size = 15, gap = 19, x = 12;
    std::vector<std::string> rows = {
        fixed(f.fps, 0) + " fps   " + fixed(f.frame_ms, 2) + " ms a frame (worst " +
            fixed(f.worst_ms, 1) + ")",
        "physics " + fixed(f.physics_us, 1) + " \u00b5s a step",
        "routines " + std::to_string(f.routines) + "   delayed calls " +
            std::to_string(f.delayed_calls),
        "scene " + f.scene + "   objects " + std::to_string(f.objects) + "   camera " + f.camera,
        "meshes " + std::to_string(f.mesh_renderers) + "   draws " + std::to_string(f.draw_calls) +
            "   instances " + std::to_string(f.instances) + "   particles " +
            std::to_string(f.particles),
        f.gl_renderer + "   sound: " + f.audio_driver + "   pads " + std::to_string(f.controllers),
    };
    // Journal lines may fill about half the window: at a height of 720, 360 / 19 gives 18 lines.
    // The clamp to zero comes before the cast because converting a negative float to an unsigned
    // type is undefined.
    const std::size_t tail = std::min<std::size_t>(
        f.journal_tail.size(), static_cast<std::size_t>(std::max(0.0f, (window_h * 0.5f) / gap)));
    // One gap more than the lines need, for the margins and the half gap before the journal. Six
    // rows and 18 journal lines give 25 * 19 = 475.
    const float h = (static_cast<float>(rows.size() + tail) + 1.0f) * gap;
    frontend::UiRect back;
    back.x = 4;
    back.y = 4;
    back.w = 760;
    back.h = h;
    back.color = {0.0f, 0.0f, 0.0f, 0.62f};
    back.radius = 6;
    out.rect(back);
    float y = 12;
    for (const std::string& r : rows) {
        // Comparing addresses marks the first row as bold; this needs the loop variable to be a
        // reference.
        out.text(line(r, x, y, size, {0.85f, 1.0f, 0.85f, 1}, &r == &rows.front()));
        y += gap;
    }
    y += gap * 0.5f;
    // Starts at the newest `tail` lines. The unsigned subtraction cannot wrap, as `tail` is at
    // most the size.
    for (std::size_t i = f.journal_tail.size() - tail; i < f.journal_tail.size(); ++i) {
        std::string l = f.journal_tail[i];
        if (l.size() > 110) l = l.substr(0, 107) + "...";
        out.text(line(l, x, y, 13, {0.8f, 0.85f, 1.0f, 1}));
        y += gap * 0.85f;
    }
}

void draw_fps(double fps, float window_w, frontend::UiList& out) {
    frontend::UiText t = line(fixed(fps, 0) + " fps", window_w - 12, 8, 16, {1, 1, 0.6f, 1}, true);
    t.align = frontend::Align::Right;
    out.text(std::move(t));
}

void draw_toast(const std::string& text, float size, float alpha, float window_w, float window_h,
                frontend::UiList& out) {
    if (alpha <= 0) return;
    frontend::UiRect back;
    // Leaves 20 units on each side of a narrow window: 800 wide gives a 760 panel at x = 20, while
    // 1280 gives the full 900 at x = 190.
    back.w = std::min(window_w - 40, 900.0f);
    back.h = 40;
    back.x = (window_w - back.w) * 0.5f;
    back.y = window_h - 70;
    back.color = {0, 0, 0, 0.7f * alpha};
    back.radius = 10;
    out.rect(back);
    frontend::UiText t =
        line(text, window_w * 0.5f, back.y + back.h * 0.5f, size, {1, 1, 1, alpha});
    t.align = frontend::Align::Center;
    t.middle = true;
    out.text(std::move(t));
}

void draw_suspended(float window_w, float window_h, frontend::UiList& out) {
    frontend::UiRect dim;
    dim.w = window_w;
    dim.h = window_h;
    dim.color = {0, 0, 0, 0.45f};
    out.rect(dim);
    frontend::UiText t = line("PAUSED - click the window to carry on", window_w * 0.5f,
                              window_h * 0.5f, 28, {1, 1, 1, 1}, true);
    t.align = frontend::Align::Center;
    t.middle = true;
    out.text(std::move(t));
}

}  // namespace hl::app
