// frontend_demo: draws the demo world through the front end.
//   frontend_demo                          run until the window is closed
//   frontend_demo --frames 120 --screenshot out.png
//   frontend_demo --benchmark [--boxes 2000] [--frames 600]
// Other options: --width W --height H, --fullscreen, --no-audio, --content DIR,
// --world-scale PERCENT (the world drawn at a lower resolution), --field (a flat
// field instead of the world: the benchmark's default; --world for the world),
// and to see what costs what: --time-passes, --no-shadows, --shadow-map SIZE,
// --no-minimap, --no-hud.
// Keys: F11 fullscreen, H horn, P pause sound, Esc quit.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/frontend/audio.h"
#include "app/frontend/demo/demo_world.h"
#include "app/frontend/error.h"
#include "app/frontend/renderer.h"
#include "app/frontend/window.h"

namespace {

using namespace hl::frontend;

// Settings as the command line gives them; parse() fills in the benchmark defaults and run() hands
// them on to the window, the renderer and the world.
struct Options {
    int frames = 0;  // 0: until the window closes
    int width = 1280, height = 720;
    // -1 means --boxes was not given: a benchmark then uses 2000, and other runs treat it as 0. An
    // explicit --boxes 0 is kept in both.
    int boxes = -1;
    bool benchmark = false, fullscreen = false, audio = true;
    bool shadows = true, minimap = true, hud = true, world = true, time_passes = false;
    int shadow_map = 1024;
    float world_scale = 1;
    // Set by --world and --field alike, so that --benchmark switches to the field only when
    // neither was asked for.
    bool world_set = false;
    std::string screenshot;
    std::string content = HL_CONTENT_DIR;
};

// Bad arguments exit with status 2, which keeps them apart from the 1 of a run that failed.
[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "frontend_demo: %s\n"
                 "usage: frontend_demo [--frames N] [--screenshot FILE] [--benchmark] [--boxes N]\n"
                 "                     [--width W] [--height H] [--fullscreen] [--no-audio] [--content DIR]\n"
                 "                     [--world | --field] [--world-scale PERCENT] [--time-passes]\n"
                 "                     [--no-shadows] [--shadow-map SIZE] [--no-minimap] [--no-hud]\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read the
        // value as another option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value after " + a).c_str());
            return argv[++i];
        };
        auto number = [&]() {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // A non-zero *end means text was left over, as in "12x". The upper bound also keeps
            // the cast to int within range.
            if (!end || *end || n < 0 || n > 1000000) usage(("not a count: " + v).c_str());
            return static_cast<int>(n);
        };
        if (a == "--frames") o.frames = number();
        else if (a == "--width") o.width = std::max(number(), 64);
        else if (a == "--height") o.height = std::max(number(), 64);
        else if (a == "--boxes") o.boxes = number();
        else if (a == "--screenshot") o.screenshot = value();
        else if (a == "--content") o.content = value();
        else if (a == "--benchmark") o.benchmark = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--no-audio") o.audio = false;
        else if (a == "--no-shadows") o.shadows = false;
        else if (a == "--no-minimap") o.minimap = false;
        else if (a == "--no-hud") o.hud = false;
        else if (a == "--shadow-map") o.shadow_map = number();
        else if (a == "--world-scale") o.world_scale = std::clamp(number() / 100.0f, 0.25f, 1.0f);
        else if (a == "--world") o.world = true, o.world_set = true;
        else if (a == "--field") o.world = false, o.world_set = true;
        else if (a == "--time-passes") o.time_passes = true;
        else usage(("unknown option " + a).c_str());
    }
    // Resolved after the loop so that the order of options does not matter: --field, --boxes and
    // --frames count the same before or after --benchmark. Sound is off here whatever was asked.
    if (o.benchmark) {
        if (!o.world_set) o.world = false;
        if (o.boxes < 0) o.boxes = 2000;
        if (o.frames == 0) o.frames = 600;
        o.audio = false;
    }
    return o;
}

// Nearest-rank percentile. The vector comes by value, so sorting leaves the caller's samples in
// frame order. With 600 samples, q = 0.99 gives 0.99 * 599 + 0.5 = 593.51, hence index 593.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Processor time summed over the threads of this process, so it can run faster than the wall clock
// when several threads work at once.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Running totals of the renderer's per-pass times; report() divides them by the number of frames
// added.
struct PassTimes {
    double shadow = 0, ui = 0;
    std::vector<double> views;
    int frames = 0;
    void add(const RenderStats& s) {
        shadow += s.shadow_ms;
        ui += s.ui_ms;
        // Grows to the largest view count seen and never shrinks; new slots start at zero, so
        // frames may differ in their number of views.
        views.resize(std::max(views.size(), s.view_ms.size()));
        for (std::size_t i = 0; i < s.view_ms.size(); ++i) views[i] += s.view_ms[i];
        ++frames;
    }
};

void report(const Options& o, const Window& w, const std::vector<double>& ms, double cpu_ms, const RenderStats& s,
            const PassTimes& passes) {
    double median = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
    // Mesa's software rasteriser reads its thread count from this variable, so timings made with
    // it are comparable only when it matches.
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("frontend_demo benchmark\n");
    std::printf("  renderer      %s (LP_NUM_THREADS=%s)\n", w.gl_renderer().c_str(), threads ? threads : "unset");
    std::printf("  scene         %s, %d boxes, world drawn at %.0f%%, shadow map %d\n", o.world ? "world" : "field",
                o.boxes, o.world_scale * 100.0, o.shadows ? o.shadow_map : 0);
    std::printf("  frame         %dx%d, %zu frames timed\n", w.drawable_width(), w.drawable_height(), ms.size());
    // These counts come from the last rendered frame; they are not averages over the run.
    std::printf("  per frame     %d draw calls, %d instances drawn, %d culled, %lld triangles\n", s.draw_calls,
                s.instances, s.culled, s.triangles);
    std::printf("  median        %.2f ms  (%.1f fps)\n", median, median > 0 ? 1000.0 / median : 0.0);
    std::printf("  p99           %.2f ms\n", p99);
    std::printf("  cpu           %.2f ms a frame, all threads of this process\n", cpu_ms);
    // Stays at zero unless --time-passes was given, and then the line is left out.
    if (passes.frames > 0) {
        const double n = passes.frames;
        std::printf("  passes        shadow %.2f ms", passes.shadow / n);
        for (std::size_t i = 0; i < passes.views.size(); ++i) std::printf(", view %zu %.2f ms", i, passes.views[i] / n);
        std::printf(", ui %.2f ms\n", passes.ui / n);
    }
}

int run(const Options& o) {
    WindowConfig wc;
    wc.title = "haulage front end demo";
    wc.width = o.width;
    wc.height = o.height;
    wc.fullscreen = o.fullscreen;
    // Waiting for the display's refresh would hide the real cost of a frame, so the benchmark
    // turns it off.
    wc.vsync = !o.benchmark;
    // Locals are destroyed in reverse order: the world goes before the renderer it holds a
    // reference to, and the renderer before the window. Keep the declarations in this order.
    Window window(wc);
    RendererConfig rc;
    rc.shadow_map_size = o.shadow_map;
    rc.time_passes = o.time_passes;
    Renderer renderer(rc);
    demo::DemoOptions dopt;
    dopt.content_dir = o.content;
    dopt.extra_boxes = std::max(o.boxes, 0);
    dopt.benchmark_camera = o.benchmark;
    dopt.shadows = o.shadows;
    dopt.minimap = o.minimap;
    dopt.hud = o.hud;
    dopt.world = o.world;
    dopt.world_scale = o.world_scale;
    demo::DemoWorld world(renderer, dopt);

    std::unique_ptr<Mixer> mixer;
    if (o.audio) {
        MixerConfig mc;
        mc.log = [](std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); };
        mixer = std::make_unique<Mixer>(mc);
        mixer->load_folder(o.content + "/sounds");
        mixer->set_music_volume(0.5f);
        mixer->play_music("music_cargo");
        mixer->start_engine();
    }

    Scene scene;
    UiList ui;
    Frame frame;
    RenderStats stats;
    std::vector<double> frame_ms;
    PassTimes passes;
    // The first 60 benchmark frames are drawn but not timed, and come on top of the requested
    // count: 600 frames means 660 passes of the loop.
    const int warmup = o.benchmark ? 60 : 0;
    double cpu_start = cpu_seconds();
    bool running = true, sound_paused = false;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; running && (o.frames == 0 || i < o.frames + warmup); ++i) {
        auto t0 = std::chrono::steady_clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            WindowEvent we = window.handle(e);
            if (we == WindowEvent::CloseRequested) running = false;
            // Key repeats are dropped, otherwise holding F11 or P would keep toggling.
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                SDL_Keycode k = e.key.keysym.sym;
                if (k == SDLK_ESCAPE) running = false;
                if (k == SDLK_F11) window.toggle_fullscreen();
                if (k == SDLK_h && mixer) mixer->play_once(1, "horn");
                if (k == SDLK_p && mixer) mixer->set_global_pause(sound_paused = !sound_paused);
            }
        }
        // Only open-ended runs rest while minimized; a run with a frame count must draw each of
        // its frames.
        if (o.frames == 0 && window.minimized()) {
            SDL_Delay(50);  // nothing to show: do not spin
            continue;
        }
        // Scripted runs step a fixed 1/60 s so that their pictures repeat.
        float t = o.frames > 0 ? static_cast<float>(i) / 60.0f
                               : std::chrono::duration<float>(t0 - start).count();
        world.update(t, 1.0f / 60.0f, i);
        if (mixer) {
            mixer->set_engine(world.engine_rpm(), world.throttle());
            if (i == 30) mixer->play_once(1, "horn", 0.8f);
        }
        // Sizes are in drawable pixels, which can exceed the window's own size on a high-density
        // display. The frame, scene and UI list live outside the loop and are passed in again each
        // time.
        world.build(frame, scene, ui, window.drawable_width(), window.drawable_height(), window.pixel_ratio());
        stats = renderer.render(frame);
        if (o.time_passes && i >= warmup) passes.add(stats);
        // GL queues commands and returns early; waiting here, and again after the swap, puts the
        // drawing work inside this frame's measured time.
        if (o.benchmark) glFinish();
        // Only a run with a frame count has a known last frame, so --screenshot has no effect
        // without one, unless --benchmark supplies it.
        bool last = o.frames > 0 && i + 1 == o.frames + warmup;
        // Must come before the swap, after which the contents of the back buffer are undefined.
        if (last && !o.screenshot.empty() && !window.save_screenshot(o.screenshot)) {
            std::fprintf(stderr, "frontend_demo: cannot write %s\n", o.screenshot.c_str());
            return 1;
        }
        window.swap();
        if (o.benchmark) glFinish();
        auto t1 = std::chrono::steady_clock::now();
        if (i >= warmup) frame_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Restarts the processor clock as warm-up ends (i = 59 of 60), so the total covers the
        // same frames as frame_ms.
        if (i + 1 == warmup) cpu_start = cpu_seconds();
    }
    if (o.benchmark)
        report(o, window, frame_ms, (cpu_seconds() - cpu_start) * 1000.0 / static_cast<double>(frame_ms.size()), stats,
               passes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    // Stays 1 when run() throws, so a failed setup is reported to the shell as well as on stderr.
    int status = 1;
    try {
        status = run(o);
    } catch (const FrontendError& e) {
        std::fprintf(stderr, "frontend_demo: %s\n", e.what());
    }
    // Comes after run() has returned or thrown, when its window, renderer and mixer are already
    // destroyed.
    SDL_Quit();
    return status;
}
