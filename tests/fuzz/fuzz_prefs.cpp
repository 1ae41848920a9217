// Fuzzes the preferences parser: any input must be refused with one clean
// line of error, or parse into values that survive the saved form unchanged,
// with one clean line for each entry left out.

#include "platform/store/store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_prefs: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Errors reach the log and the journal, so they must be one line of valid UTF-8.
void check_error(const std::string& error) {
    if (error.empty()) fail("refused without a reason", "");
    if (error.find('\n') != std::string::npos) fail("error spans lines", error);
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
