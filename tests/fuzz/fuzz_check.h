// What every fuzz target checks of the messages it gets back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace hl::fuzz {

/// Stops the run with a crash that libFuzzer keeps as an artifact.
[[noreturn]] inline void fail(const char* target, const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s: %s\n", target, what, detail.c_str());
    std::abort();
}

/// Messages reach the log and the journal, so they must be one printable
/// line of valid UTF-8.
inline void check_line(const char* target, const std::string& line) {
    if (line.empty()) fail(target, "a message without text", "");
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            fail(target, "a message is not one printable line", line);
    try {
        (void)nlohmann::json(line).dump();
    } catch (const nlohmann::json::exception&) {
        fail(target, "a message is not valid UTF-8", line);
    }
}

}  // namespace hl::fuzz
