// The shipped gameplay scene: reading and checking the file, building a
// level to its first frame, and the cost of a frame while the autopilot
// drives cargo level 1 on real physics. Targets: the file read and checked
// in 300 ms, a level ready in 500 ms, a frame in under 4 ms.
//
//   build/release/bench/bench_content
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/game.h"
#include "platform/scene/scene.h"

namespace {

std::string content() {
    return HL_BENCH_CONTENT_DIR;
}

void BM_ReadAndCheckGameplay(benchmark::State& state) {
    hl::app::register_all_classes();
    const std::string path = content() + "/scenes/Gameplay.json";
    std::size_t objects = 0;
    for (auto _ : state) {
        std::vector<hl::SceneError> errors;
        auto file = hl::SceneFile::load(path, errors);
        if (!file) state.SkipWithError("the gameplay scene has problems");
        objects = file ? file->object_count() : 0;
        benchmark::DoNotOptimize(file);
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_ReadAndCheckGameplay)->Unit(benchmark::kMillisecond);

/// A headless game on a level of the shipped scene, with its own store.
struct Run {
    std::filesystem::path dir;
    std::unique_ptr<hl::app::Game> game;
    explicit Run(int level, bool autopilot) {
        dir = std::filesystem::temp_directory_path() /
              ("haulage_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "prefs.json")
            << "{\"haulage_prefs\": 1, \"values\": {\"level\": " << level << "}}";
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("HAULAGE_CONTENT", content().c_str(), 1);
        hl::app::Options o;
        o.headless = true;
        o.scene = "Gameplay";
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

void BM_FrameWhileDriving(benchmark::State& state) {
    Run run(0, true);
    for (int i = 0; i < 60; ++i) run.game->frame(16667);  // set up and under way
    for (auto _ : state) run.game->frame(16667);
}
BENCHMARK(BM_FrameWhileDriving)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
