// Fuzzes the preferences parser: any input must be refused with one clean
// line of error, or parse into values that survive the saved form unchanged,
// with one clean line for each entry left out.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/store/store.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr const char* kTarget = "fuzz_prefs";

[[noreturn]] void fail(const char* what, const std::string& detail) {
    hl::fuzz::fail(kTarget, what, detail);
}

void check_error(const std::string& error) {
    hl::fuzz::check_line(kTarget, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::vector<std::string> dropped;
    std::optional<hl::PrefMap> values = hl::parse_prefs(text, &error, &dropped);
    if (!values) {
        check_error(error);
        return 0;
    }
    for (const std::string& line : dropped) check_error(line);
    const std::string saved = hl::format_prefs(*values);
    std::optional<hl::PrefMap> again = hl::parse_prefs(saved, &error, &dropped);
    if (!again) fail("the saved form does not parse", error);
    if (!dropped.empty()) fail("the saved form leaves entries out", dropped[0]);
    if (*again != *values) fail("the saved form reads back different values", saved);
    return 0;
}
