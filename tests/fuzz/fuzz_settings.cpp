// Fuzzes the settings reader: any text gives settings within their ranges,
// problems that are one printable line each, and settings whose saved form
// reads back the same with no problem.

#include <cstdint>

#include "app/settings.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr const char* kTarget = "fuzz_settings";

[[noreturn]] void fail(const char* what, const std::string& detail) {
    hl::fuzz::fail(kTarget, what, detail);
}

void check_ranges(const hl::app::Settings& s) {
    const bool ok = s.max_fps >= 0 && s.max_fps <= 1000 && s.render_scale >= 0.25f &&
                    s.render_scale <= 1.0f && s.master_volume >= 0 && s.master_volume <= 1 &&
                    s.music_volume >= 0 && s.music_volume <= 1 && s.effects_volume >= 0 &&
                    s.effects_volume <= 1;
    if (!ok) fail("a value out of its range", s.to_json());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    hl::app::Settings s;
    bool parsed = false;
    for (const std::string& p : hl::app::Settings::read(text, s, parsed))
        hl::fuzz::check_line(kTarget, p);
    check_ranges(s);
    const std::string saved = s.to_json();
    hl::app::Settings back;
    const auto again = hl::app::Settings::read(saved, back, parsed);
    if (!parsed || !again.empty()) fail("the saved form does not read back cleanly", saved);
    if (back.to_json() != saved) fail("the saved form reads back different settings", saved);
    return 0;
}
