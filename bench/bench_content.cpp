// The shipped scenes: reading and checking each file (and the heap the
// parsed file keeps for the run), building the gameplay scene's objects from
// it, loading that scene into a running game, building a level to its first
// frame, and the cost of a frame while the autopilot drives cargo level 1 on
// real physics. Targets: the file read and checked in 300 ms, a level ready
// in 500 ms, a frame in under 4 ms.
//
//   build/release/bench/bench_content
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/game.h"
#include "platform/scene/scene.h"

namespace {

std::string content() {
    return HL_BENCH_CONTENT_DIR;
}

std::size_t heap_in_use() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::shared_ptr<const hl::SceneFile> load_or_skip(benchmark::State& state,
                                                  const std::string& path) {
    std::vector<hl::SceneError> errors;
    auto file = hl::SceneFile::load(path, errors);
    if (!file) state.SkipWithError(("the scene " + path + " has problems").c_str());
    return file;
}

void BM_ReadAndCheck(benchmark::State& state, const char* scene) {
    hl::app::register_all_classes();
    const std::string path = content() + "/scenes/" + scene + ".json";
    std::size_t objects = 0;
    for (auto _ : state) {
        auto file = load_or_skip(state, path);
        objects = file ? file->object_count() : 0;
        benchmark::DoNotOptimize(file);
    }
    const std::size_t before = heap_in_use();
    auto kept = load_or_skip(state, path);
    state.counters["kept_MB"] = static_cast<double>(heap_in_use() - before) / 1e6;
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK_CAPTURE(BM_ReadAndCheck, Gameplay, "Gameplay")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadAndCheck, MainMenu, "MainMenu")->Unit(benchmark::kMillisecond);

/// The scene loader's part of a scene load: the objects, their components
/// and their fields, into an engine with no systems (nothing is born).
void BM_InstantiateGameplay(benchmark::State& state) {
    hl::app::register_all_classes();
    auto file = load_or_skip(state, content() + "/scenes/Gameplay.json");
    if (!file) return;
    for (auto _ : state) {
        auto engine = std::make_unique<hl::Engine>();
        benchmark::DoNotOptimize(file->instantiate(*engine));
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(file->object_count());
}
BENCHMARK(BM_InstantiateGameplay)->Unit(benchmark::kMillisecond);

/// A headless game on a level of the shipped scene, with its own store.
struct Run {
    std::filesystem::path dir;
    std::unique_ptr<hl::app::Game> game;
    explicit Run(int level, bool autopilot, const char* scene = "Gameplay") {
        dir = std::filesystem::temp_directory_path() /
              ("haulage_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "prefs.json")
            << "{\"haulage_prefs\": 1, \"values\": {\"level\": " << level << "}}";
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("HAULAGE_CONTENT", content().c_str(), 1);
        hl::app::Options o;
        o.headless = true;
        o.scene = scene;
        o.prefs = (dir / "prefs.json").string();
        o.autopilot = autopilot;
        game = std::make_unique<hl::app::Game>(o);
        game->start();
    }
    ~Run() {
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_LevelReady(benchmark::State& state) {
    for (auto _ : state) {
        Run run(0, false);
        run.game->frame(16667);  // the setup's frame
    }
}
BENCHMARK(BM_LevelReady)->Unit(benchmark::kMillisecond);

/// The engine's load of the gameplay scene in a running game, as at the
/// start of a level: the old scene torn down, the new one instantiated and
/// born (physics bodies included).
void BM_SceneLoadGameplay(benchmark::State& state) {
    Run run(0, false);
    run.game->frame(16667);
    for (auto _ : state) run.game->engine().load_scene_now("Gameplay");
    state.counters["objects"] = static_cast<double>(run.game->engine().object_count());
}
BENCHMARK(BM_SceneLoadGameplay)->Unit(benchmark::kMillisecond);

/// The same load from the main menu, as when a player starts a level: the
/// menu torn down and the gameplay scene built and born.
void BM_SceneLoadFromMenu(benchmark::State& state) {
    Run run(0, false, "MainMenu");
    run.game->frame(16667);
    for (auto _ : state) {
        run.game->engine().load_scene_now("Gameplay");
        state.PauseTiming();
        run.game->engine().load_scene_now("MainMenu");
        run.game->frame(16667);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneLoadFromMenu)->Unit(benchmark::kMillisecond);

void BM_FrameWhileDriving(benchmark::State& state) {
    Run run(0, true);
    for (int i = 0; i < 60; ++i) run.game->frame(16667);  // set up and under way
    for (auto _ : state) run.game->frame(16667);
}
BENCHMARK(BM_FrameWhileDriving)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
