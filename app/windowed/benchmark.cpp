/*
 * Plays one scripted run of the windowed game, times its frames and prints the figures.
 * run_benchmark steps the app through the text from route_scenario, and the hook for the
 * "autopilot on" line raises a flag that splits the run in two. Steps before it are searched for
 * the level's start and first picture; steps after it feed the list of frame times and the sums
 * for physics, passes and distance. When the play ends, frame_statistics reduces the list to
 * median, p99 and worst, and format_figures turns the filled BenchmarkFigures into text.
 */
#include "app/windowed/benchmark.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/windowed/windowed_app.h"
#include "platform/scenario/scenario.h"

namespace hl::app {

namespace fs = std::filesystem;

namespace {

// Game seconds to drive when the options hold a negative length; zero counts as a given length and
// is kept.
constexpr double kDefaultSeconds = 30;

/// The menu to the first cargo level, then the autopilot.
std::string route_scenario(double seconds) {
    // The four-second wait before "autopilot on" gives the level time to load and draw its first
    // picture outside the measured drive. The last wait is the drive itself.
    std::ostringstream s;
    s << "wait 0.5\n"
         "click /Canvas/MainMenu_Panel/Play\n"
         "wait 0.5\n"
         "click /Canvas/Truck_Selection_Panel/Select_btn\n"
         "wait 0.5\n"
         "click /Canvas/Mode_Selection_Panel/Cargo\n"
         "wait 0.5\n"
         "click /Canvas/Level_Selection_Panel/0\n"
         "wait 4\n"
         "autopilot on\n"
         "wait "
      << seconds << "\n";
    return s.str();
}

/// Milliseconds since this process started, from the kernel's start time
/// (in clock ticks since boot, so to 10 ms on most systems); -1 if unknown.
double ms_since_process_start() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process's name stands in parentheses and may itself hold spaces or a ')', so the fields
    // are counted from the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    // Fields after the name start at 3 (state); the start time is field 22.
    for (int i = 3; i < 22 && rest >> field; ++i) {
    }
    // The loop has consumed 19 fields, 3 to 21, so the next number is field 22. If the line ended
    // early this read fails too, and the result is -1.
    long long ticks = 0;
    if (!(rest >> ticks)) return -1;
    // CLOCK_BOOTTIME also counts time the machine spent suspended, as the kernel's start time
    // does; a clock that stops during suspend would give too small a difference.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double now_ms =
        static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    // At 100 ticks a second, a start at 5000 ticks is 50000 ms after boot; with the clock now at
    // 50190 ms the answer is 190.
    return now_ms - static_cast<double>(ticks) * 1000.0 / hz;
}

std::string fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Counts the CPUs this process may run on, which an affinity mask can make fewer than the machine
// has; 0 when the mask can't be read.
int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

}  // namespace

// The kernel keeps this as a high-water mark for the whole process, so it doesn't fall when memory
// is freed.
double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Sorts its own copy of the list. An empty list sets only the frame count and leaves the times as
// they were, zero in fresh figures.
void frame_statistics(std::vector<double> ms, BenchmarkFigures& out) {
    out.frames = static_cast<int>(ms.size());
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    // Nearest rank: the smallest listed time that at least a share q of the frames don't exceed.
    // For 1800 frames, 0.99 gives rank 1782, index 1781, with 18 frames after it; for 10 frames it
    // is the last one.
    auto at = [&](double q) {
        const std::size_t i =
            static_cast<std::size_t>(std::ceil(q * static_cast<double>(ms.size()))) - 1;
        return ms[std::min(i, ms.size() - 1)];
    };
    const std::size_t n = ms.size();
    // An even count has no middle frame, so the two nearest are averaged: of four, indices 1 and
    // 2.
    out.median_ms = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) * 0.5;
    out.p99_ms = at(0.99);
    out.worst_ms = ms.back();
}

std::string format_figures(const BenchmarkFigures& f) {
    std::string s;
    s += "startup: " + fixed(f.startup_ms, 0) +
         " ms from the process's start to the first menu frame\n";
    s += "frames: " + std::to_string(f.frames) + " frames in " + fixed(f.seconds, 1) +
         " s, the truck driving " + fixed(f.distance_m, 0) + " m\n";
    // Derived from the median frame time, not from frames over seconds: 12.5 ms gives 80.0. With
    // no frames measured the median is 0 and the guard prints 0.0.
    s += "fps: median " + fixed(f.median_ms > 0 ? 1000.0 / f.median_ms : 0.0, 1) + "\n";
    s += "frame ms: median " + fixed(f.median_ms, 2) + ", p99 " + fixed(f.p99_ms, 2) + ", worst " +
         fixed(f.worst_ms, 2) + "\n";
    s += "physics: " + fixed(f.physics_us, 1) + " us a step over " +
         std::to_string(f.physics_steps) + " steps\n";
    // A level start of 21.0 ms against a median of 11.9 prints as 1.8x.
    auto times_median = [&](double ms) {
        return fixed(f.median_ms > 0 ? ms / f.median_ms : 0.0, 1) + "x the median frame";
    };
    auto split = [](const TurnSplit& t) {
        std::string line = "game frame " + fixed(t.game_ms, 1) + " ms";
        if (t.scene_load_ms > 0) line += " (the scene load " + fixed(t.scene_load_ms, 1) + ")";
        if (!t.drawn) return line + ", not drawn\n";
        return line + ", draw lists " + fixed(t.lists_ms, 1) + ", render " + fixed(t.render_ms, 1) +
               ", present " + fixed(t.present_ms, 1) + "\n";
    };
    // Zero means that no change of scene was seen before the drive, and both lines are left out.
    if (f.level_start_ms > 0) {
        s += "level start: " + fixed(f.level_start_ms, 1) +
             " ms, the frame that left the loading panel for the level (" +
             times_median(f.level_start_ms) + ")\n";
        s += "level start split: " + split(f.level_start);
    }
    // Stays zero when the frame that changed the scene also drew it; the level start lines then
    // stand alone.
    if (f.level_drawn_ms > 0) {
        s += "level first drawn: " + fixed(f.level_drawn_ms, 1) +
             " ms, the next frame, which drew the level first (" + times_median(f.level_drawn_ms) +
             ")\n";
        s += "level first drawn split: " + split(f.level_drawn);
    }
    s += "peak RSS: " + fixed(f.peak_rss_mb, 1) + " MB\n";
    return s;
}

// Gives 1 when the app doesn't start, the route doesn't parse or stops early, or the autopilot has
// no vehicle at the end. In the last two cases the figures are still printed.
int run_benchmark(const Options& given) {
    // A fresh store and the default settings, in a folder of our own.
    const fs::path dir =
        fs::temp_directory_path() / ("haulage-benchmark-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(dir, ec);
    Options o = given;
    // The route chooses the scene and switches the autopilot on itself, so options that would open
    // something else, record or drive early are cleared. The rest of the caller's options,
    // time_passes among them, pass through.
    o.scene.clear();
    o.scene_file.clear();
    o.scenario.clear();
    o.record.clear();
    o.autopilot = false;
    o.prefs = (dir / "prefs.json").string();
    const double seconds = given.seconds >= 0 ? given.seconds : kDefaultSeconds;
    WindowedConfig c;
    c.settings_file = dir / "settings.json";
    c.pick_quality = true;

    BenchmarkFigures f;
    int status = 0;
    {
        // Lives in this inner block so that, after a finished run, the app is destroyed before the
        // folder with its store and settings is removed.
        WindowedApp app(o, c);
        if (!app.start()) {
            fs::remove_all(dir, ec);
            return 1;
        }
        const int64_t dt = app.fixed_frame_us();
        app.step(dt);  // the first menu frame, drawn and shown
        // Read straight after the first step, so that the printing and parsing below don't count
        // as start-up.
        f.startup_ms = ms_since_process_start();

        // Describes the machine next to its figures. LP_NUM_THREADS sets the thread count of
        // Mesa's software renderer, so it is shown when present.
        std::cout << "benchmark: cargo level 1 under the autopilot for " << seconds
                  << " s of game time, " << app.window().drawable_width() << "x"
                  << app.window().drawable_height() << ", " << app.window().gl_renderer() << ", "
                  << cores() << " cores, quality " << to_string(app.quality())
                  << (std::getenv("LP_NUM_THREADS")
                          ? std::string(", LP_NUM_THREADS=") + std::getenv("LP_NUM_THREADS")
                          : std::string())
                  << std::endl;

        std::string error;
        auto scenario = Scenario::parse(route_scenario(seconds), "benchmark route", &error);
        if (!scenario) {
            std::cerr << "haulage: " << error << "\n";
            return 1;
        }
        bool measuring = false;
        struct {
            double shadow = 0, main = 0, maps = 0, scale = 0, ui = 0;
            double draws = 0, triangles = 0, instances = 0;
        } passes;
        frontend::RenderStats level_start_passes;  // of the frame that drew the level first
        // True from a change of scene whose own frame drew nothing until the next frame that
        // draws.
        bool first_draw_due = false;
        std::vector<double> frame_ms;
        // Room for 60 frames a game second and 16 spare, 1816 for 30 s, so the list need not grow
        // during the drive.
        frame_ms.reserve(static_cast<std::size_t>(seconds * 60) + 16);
        int64_t physics_ns = 0;
        Vec3 last_pos{};
        bool have_pos = false;
        using Clock = std::chrono::steady_clock;
        Clock::time_point drive_start{};
        ScenarioHooks hooks;
        // Runs when the route reaches its autopilot line. The physics timing taken here is thrown
        // away, so that steps made in the menu and during the load stay out of the drive's sum.
        hooks.autopilot = [&](bool on) {
            app.game().autopilot().set_enabled(on);
            measuring = on;
            app.take_physics_timing();
            drive_start = Clock::now();
        };
        ScenarioResult r = scenario->play(
            app.engine(),
            [&] {
                // Copied before the step, because the step itself may change the scene.
                const std::string scene_before = app.engine().scene_name();
                const auto t0 = Clock::now();
                app.step(dt);
                if (!measuring) {
                    const double ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                    // The last change of scene before the drive is the level's
                    // start; the first frame after it that draws, the level's
                    // first picture.
                    if (app.engine().scene_name() != scene_before) {
                        // Every change of scene overwrites the one before, so what remains at the
                        // drive is the last. level_drawn_ms is cleared along with it, which keeps
                        // the two figures from describing different scenes.
                        f.level_start_ms = ms;
                        f.level_start = app.last_turn();
                        f.level_drawn_ms = 0;
                        first_draw_due = !f.level_start.drawn;
                        if (!first_draw_due) level_start_passes = app.render_stats();
                    } else if (first_draw_due && app.last_turn().drawn) {
                        f.level_drawn_ms = ms;
                        f.level_drawn = app.last_turn();
                        first_draw_due = false;
                        level_start_passes = app.render_stats();
                    }
                    return;
                }
                // Only app.step lies between the two clock readings; the bookkeeping below is not
                // in the frame's time.
                frame_ms.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                const frontend::RenderStats& rs = app.render_stats();
                passes.shadow += rs.shadow_ms;
                passes.ui += rs.ui_ms;
                passes.scale += rs.scale_ms;
                passes.draws += rs.draw_calls;
                passes.triangles += static_cast<double>(rs.triangles);
                passes.instances += rs.instances;
                // The first view is the main one; the others are summed as minimap and insets.
                for (std::size_t i = 0; i < rs.view_ms.size(); ++i)
                    (i == 0 ? passes.main : passes.maps) += rs.view_ms[i];
                StepTiming t = app.take_physics_timing();
                physics_ns += t.total_ns;
                f.physics_steps += t.steps;
                // Adds up the ground covered frame by frame, leaving out height: 3 m along x and 4
                // m along z add 5 m. The first frame only stores a position, having none to
                // compare with.
                if (const VehicleController* v = app.game().autopilot().vehicle()) {
                    const Vec3 p = v->object().position();
                    if (have_pos)
                        f.distance_m += std::sqrt((p.x - last_pos.x) * (p.x - last_pos.x) +
                                                  (p.z - last_pos.z) * (p.z - last_pos.z));
                    last_pos = p;
                    have_pos = true;
                }
            },
            hooks);
        // Real time, while the route's waits are game time, so a quick machine shows fewer seconds
        // here than it was asked to drive.
        f.seconds = std::chrono::duration<double>(Clock::now() - drive_start).count();
        if (!r.ok) {
            std::cerr << "haulage: the benchmark route stopped: " << r.message << "\n";
            status = 1;
        }
        if (!app.game().autopilot().vehicle()) {
            std::cerr << "haulage: the autopilot drove no truck\n";
            status = 1;
        }
        // Sets f.frames, which the pass averages below divide by, so it has to come first.
        frame_statistics(std::move(frame_ms), f);
        if (o.time_passes && f.frames > 0) {
            const double n = f.frames;
            std::cout << "passes ms a frame: shadow " << fixed(passes.shadow / n, 2) << ", view "
                      << fixed(passes.main / n, 2) << ", minimap and insets "
                      << fixed(passes.maps / n, 2) << ", scale-up " << fixed(passes.scale / n, 2)
                      << ", UI " << fixed(passes.ui / n, 2) << "\n"
                      << "drawn a frame: " << fixed(passes.draws / n, 0) << " draw calls, "
                      << fixed(passes.instances / n, 0) << " mesh instances, "
                      << fixed(passes.triangles / n / 1000.0, 1) << "k triangles\n";
            // Figures of one single frame, unlike the averages above.
            const frontend::RenderStats& ls = level_start_passes;
            double views = 0;
            for (double v : ls.view_ms) views += v;
            std::cout << "level first drawn passes ms: shadow " << fixed(ls.shadow_ms, 2)
                      << ", views " << fixed(views, 2) << ", scale-up " << fixed(ls.scale_ms, 2)
                      << ", UI " << fixed(ls.ui_ms, 2) << "; " << ls.draw_calls << " draw calls, "
                      << ls.instances << " mesh instances, "
                      << fixed(static_cast<double>(ls.triangles) / 1000.0, 1) << "k triangles, "
                      << ls.texts_made << " labels rasterised\n";
        }
        // Nanoseconds over steps, then to microseconds: 558,360,000 ns in 1800 steps is 310.2.
        f.physics_us =
            f.physics_steps > 0 ? static_cast<double>(physics_ns) / f.physics_steps / 1000.0 : 0.0;
    }
    f.peak_rss_mb = peak_rss_mb();
    std::cout << format_figures(f) << std::flush;
    fs::remove_all(dir, ec);
    return status;
}

}  // namespace hl::app
