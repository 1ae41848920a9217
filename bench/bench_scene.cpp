// Loading a large scene: a generated file of 20,000 objects (prefab
// instances) with 10,000 scripts holding object, list and component
// references. Target: parse, check and build in 200 ms or less.
//
//   build/release/bench/bench_scene
//
// Reports the file size, the object count and the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "platform/classes/classes.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace {

// The keys named in describe() match those generate() writes under each Post component, so a field
// renamed on one side must be renamed on the other.
class Post : public hl::Script {
  public:
    static constexpr const char* kTypeName = "Post";
    static void describe(hl::Describe<Post>& d) {
        d.field("target", &Post::target)
            .field("items", &Post::items)
            .field("label", &Post::label)
            .field("count", &Post::count)
            .field("speed", &Post::speed)
            .field("title", &Post::title);
    }
    hl::Ref<hl::Object> target;
    hl::List<hl::Ref<hl::Object>> items;
    hl::Ref<hl::Text> label;
    int count = 0;
    float speed = 0;
    std::string title;
};

// Both counts are also the moduli for the target paths in generate(). Targets stay one-to-one only
// while kGroups is not a multiple of 7 and kPerGroup is not a multiple of 13; otherwise several
// posts share a target.
constexpr int kGroups = 100, kPerGroup = 100;  // each instance is 2 objects

std::string generate() {
    std::string s;
    // The 8 MiB reserved up front exceeds the finished text, so appending does not reallocate.
    s.reserve(8 << 20);
    s += R"({"scene": "Big", "assets": {"materials": {"paint": {"color": [0.8, 0.2, 0.1]}}},
  "prefabs": {"Post": {"tag": "Post", "components": {"MeshRenderer": {"mesh": "cylinder", "material": "paint"},
    "BoxCollider": {"size": [0.3, 3, 0.3]}}, "children": [{"name": "Lamp", "transform": {"position": [0, 3, 0]},
    "components": {"MeshRenderer": {"mesh": "sphere"}}}]}},
  "objects": [{"name": "Canvas", "components": {"Canvas": {}}, "children": [)";
    // The posts pick one of these 20 labels with i % 20, so lowering this count alone would leave
    // label paths that name nothing.
    for (int i = 0; i < 20; ++i) {
        if (i) s += ',';
        s += R"({"name": "L)" + std::to_string(i) +
             R"(", "components": {"RectTransform": {}, "Text": {"text": "0"}}})";
    }
    s += R"(]}, {"name": "World", "children": [)";
    for (int g = 0; g < kGroups; ++g) {
        if (g) s += ',';
        s += R"({"name": "G)" + std::to_string(g) + R"(", "children": [)";
        for (int i = 0; i < kPerGroup; ++i) {
            if (i) s += ',';
            // Group g points into group (7g + 3) mod 100, and post i at post 13i mod 100: g = 20,
            // i = 9 gives /World/G43/P17. No group maps to itself, so every target lies in another
            // group, and some come later in the text than the post that names them.
            std::string other = "/World/G" + std::to_string((g * 7 + 3) % kGroups) + "/P" +
                                std::to_string((i * 13) % kPerGroup);
            s += R"({"prefab": "Post", "name": "P)" + std::to_string(i) +
                 R"(", "transform": {"position": [)" + std::to_string(g * 10) + ", 0, " +
                 std::to_string(i * 5) + R"(], "rotation": [0, )" + std::to_string((i * 37) % 360) +
                 R"(, 0]})";
            // The list mixes an absolute path, a path from the post itself, a sibling path and a
            // null. The sibling index wraps, so P99 names P0 rather than a P100 that does not
            // exist.
            s += R"(, "components": {"Post": {"target": ")" + other + R"(", "items": [")" + other +
                 R"(/Lamp", "./Lamp", "../P)" + std::to_string((i + 1) % kPerGroup) +
                 R"(", null], "label": "/Canvas/L)" + std::to_string(i % 20) + R"(", "count": )" +
                 std::to_string(i) + R"(, "speed": 1.5, "title": "post"}}})";
        }
        s += "]}";
    }
    s += "]}]}";
    return s;
}

const std::string& scene_text() {
    // The static initialiser runs once, on the first call, and registers the platform classes and
    // Post before any benchmark parses; a new benchmark must get its text here too.
    static const std::string text = [] {
        hl::register_platform_classes();
        hl::Registry::get().add<Post>();
        return generate();
    }();
    return text;
}

double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in KiB, hence the division. It is a peak for the whole process, so a
    // benchmark's figure includes memory used by those run before it.
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

std::shared_ptr<const hl::SceneFile> parse_or_die(const std::string& text) {
    std::vector<hl::SceneError> errors;
    auto f = hl::SceneFile::parse(text, "big.json", errors);
    if (!f) throw hl::SceneFileError(errors);
    return f;
}

void report(benchmark::State& state, const hl::SceneFile& f) {
    state.counters["objects"] = static_cast<double>(f.object_count());
    state.counters["file_MB"] = static_cast<double>(scene_text().size()) / (1 << 20);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

void BM_SceneLoad(benchmark::State& state) {
    const std::string& text = scene_text();
    std::shared_ptr<const hl::SceneFile> f;
    for (auto _ : state) {
        auto engine = std::make_unique<hl::Engine>();
        f = parse_or_die(text);
        for (hl::Object* r : f->instantiate(*engine)) engine->born(*r);
        benchmark::DoNotOptimize(engine->object_count());
        // Destroying the engine is kept out of the measured time.
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    report(state, *f);
}

void BM_SceneParseAndCheck(benchmark::State& state) {
    const std::string& text = scene_text();
    std::shared_ptr<const hl::SceneFile> f;
    for (auto _ : state) {
        f = parse_or_die(text);
        benchmark::DoNotOptimize(f.get());
    }
    report(state, *f);
}

void BM_SceneInstantiate(benchmark::State& state) {
    // One parse ahead of the loop serves every iteration, so engine creation, instantiation and
    // the born() calls are timed without it.
    auto f = parse_or_die(scene_text());
    for (auto _ : state) {
        auto engine = std::make_unique<hl::Engine>();
        for (hl::Object* r : f->instantiate(*engine)) engine->born(*r);
        benchmark::DoNotOptimize(engine->object_count());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    report(state, *f);
}

BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SceneParseAndCheck)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SceneInstantiate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
