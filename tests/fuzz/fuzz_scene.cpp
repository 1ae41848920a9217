// Fuzzes the scene loader: any input is either refused with messages that
// are one printable line each, or builds into an engine that then runs a few
// frames without a crash, a hang or a leak. The game's own script classes
// are registered beside the test ones, so their fields are fuzzed too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/game.h"
#include "platform/scene/scene.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/scene/probe.h"

namespace {

constexpr const char* kTarget = "fuzz_scene";

[[noreturn]] void fail(const char* what, const std::string& detail) {
    hl::fuzz::fail(kTarget, what, detail);
}

void check_message(const hl::SceneError& e) {
    if (e.file != "fuzz.json") fail("message names another file", e.text());
    if (e.message.empty()) fail("message without text", e.text());
    hl::fuzz::check_line(kTarget, e.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        hl::test::register_test_classes();
        hl::app::register_all_classes();
        return true;
    }();
    (void)registered;
    std::vector<hl::SceneError> errors;
    hl::SceneLoadOptions options;
    options.max_objects = 5000;
    options.max_errors = 50;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto file = hl::SceneFile::parse(text, "fuzz.json", errors, options);
    if (!file && errors.empty()) fail("refused without a reason", std::string(text));
    if (file && !errors.empty()) fail("accepted with problems", errors[0].text());
    for (const auto& e : errors) check_message(e);
    if (!file) return 0;

    hl::Engine engine;
    auto roots = file->instantiate(engine);
    for (hl::Object* r : roots) engine.born(*r);
    if (engine.object_count() != file->object_count())
        fail("built a different number of objects", "");
    for (int i = 0; i < 3; ++i) engine.frame(16667);
    return 0;
}
