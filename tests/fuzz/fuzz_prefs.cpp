// Fuzzes the preferences parser: any input must be refused with one clean
// line of error, or parse into values that survive the saved form unchanged.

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
    std::optional<hl::PrefMap> values = hl::parse_prefs(text, &error);
    if (!values) {
        check_error(error);
        return 0;
    }
    const std::string saved = hl::format_prefs(*values);
    std::optional<hl::PrefMap> again = hl::parse_prefs(saved, &error);
    if (!again) fail("the saved form does not parse", error);
    if (*again != *values) fail("the saved form reads back different values", saved);
    return 0;
}
