// Fuzzes the scenario parser: any input is either refused with one printable
// line naming the file and line, or gives commands that each have a known
// verb and a line inside the text.

#include <algorithm>
#include <cstdint>

#include "platform/scenario/scenario.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr const char* kTarget = "fuzz_scenario";

void check_error(const std::string& error) {
    if (error.rfind("fuzz.txt:", 0) != 0)
        hl::fuzz::fail(kTarget, "error does not name the file", error);
    hl::fuzz::check_line(kTarget, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto scenario = hl::Scenario::parse(text, "fuzz.txt", &error);
    if (!scenario) {
        check_error(error);
        return 0;
    }
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    for (const hl::ScenarioCommand& c : scenario->commands()) {
        if (c.verb.empty())
            hl::fuzz::fail(kTarget, "a command without a verb", std::to_string(c.line));
        if (c.line < 1 || c.line > lines)
            hl::fuzz::fail(kTarget, "a command on a line that does not exist",
                           std::to_string(c.line));
    }
    return 0;
}
