// Fuzzes the settings reader: any text gives settings within their ranges,
// problems that are one printable line each, and settings whose saved form
// reads back the same with no problem.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/settings.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_settings: %s: %s\n", what, detail.c_str());
    std::abort();
}

void check_problem(const std::string& p) {
    if (p.empty()) fail("a problem without text", "");
    if (p.find('\n') != std::string::npos) fail("a problem spans lines", p);
}

void check_ranges(const hl::app::Settings& s) {
    const bool ok = s.max_fps >= 0 && s.max_fps <= 1000 && s.render_scale >= 0.25f && s.render_scale <= 1.0f &&
                    s.master_volume >= 0 && s.master_volume <= 1 && s.music_volume >= 0 && s.music_volume <= 1 &&
                    s.effects_volume >= 0 && s.effects_volume <= 1;
    if (!ok) fail("a value out of its range", s.to_json());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hl::app::Settings s;
    bool parsed = false;
    for (const std::string& p : hl::app::Settings::read(text, s, parsed)) check_problem(p);
    check_ranges(s);
    const std::string saved = s.to_json();
    hl::app::Settings back;
    const auto again = hl::app::Settings::read(saved, back, parsed);
    if (!parsed || !again.empty()) fail("the saved form does not read back cleanly", saved);
    if (back.to_json() != saved) fail("the saved form reads back different settings", saved);
    return 0;
}
