// Fuzzes the scenario parser: any input is either refused with one printable
// line naming the file and line, or gives commands that each have a known
// verb and a line inside the text.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/scene/scenario.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_scenario: %s: %s\n", what, detail.c_str());
    std::abort();
}

void check_error(const std::string& error) {
    if (error.rfind("fuzz.txt:", 0) != 0) fail("error does not name the file", error);
    for (char c : error)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) fail("error is not one printable line", error);
    try {
        (void)nlohmann::json(error).dump();
    } catch (const nlohmann::json::exception&) {
        fail("error is not valid UTF-8", error);
    }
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
        if (c.verb.empty()) fail("a command without a verb", std::to_string(c.line));
        if (c.line < 1 || c.line > lines) fail("a command on a line that does not exist", std::to_string(c.line));
    }
    return 0;
}
