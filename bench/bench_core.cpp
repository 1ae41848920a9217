// The engine's own cost per frame: 5,000 objects, 1,000 scripts with empty
// callbacks and 1,000 routines waiting. Run from the release build:
//   build/release/bench/bench_core
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"

namespace {

class Idle : public hl::Script {
  public:
    static constexpr const char* kTypeName = "Idle";
    static void describe(hl::Describe<Idle>&) {}
    void update() override {}
    void late_update() override {}
    void fixed_update() override {}
    hl::Routine Sleep() {
        for (;;) co_await hl::wait(1e6);
    }
};

void build(hl::Engine& e, int objects, int scripts, int routines) {
    std::vector<Idle*> made;
    for (int i = 0; i < objects; ++i) {
        hl::Object& o = e.create("o" + std::to_string(i));
        if (i < scripts) made.push_back(&o.add<Idle>());
    }
    e.frame(16667);
    for (int i = 0; i < routines; ++i) {
        Idle* s = made[static_cast<std::size_t>(i) % made.size()];
        s->start(s->Sleep());
    }
}

void BM_IdleFrame(benchmark::State& state) {
    hl::Engine e;
    build(e, 5000, 1000, 1000);
    for (auto _ : state) e.frame(16667);
    state.counters["ns_per_script"] = benchmark::Counter(
        1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// Overhead per script: the same frame with 0 and 1,000 scripts, per script.
void BM_FramePerScript(benchmark::State& state) {
    hl::Engine e;
    build(e, 5000, static_cast<int>(state.range(0)), 0);
    for (auto _ : state) e.frame(16667);
}
BENCHMARK(BM_FramePerScript)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
