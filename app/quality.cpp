/*
 * Turns a graphics quality into its settings name or its label, finds one by name, and picks a
 * first one by searching the GL renderer string.
 */
#include "app/quality.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace hl::app {

namespace {

// Both tables are indexed by the enum's value, so their order must stay Low, Medium, High.
constexpr std::array<const char*, 3> kNames = {"low", "medium", "high"};
constexpr std::array<const char*, 3> kLabels = {"Low", "Medium", "High"};

}  // namespace

const char* to_string(Quality q) {
    return kNames[static_cast<std::size_t>(q)];
}

const char* quality_label(Quality q) {
    return kLabels[static_cast<std::size_t>(q)];
}

std::optional<Quality> quality_from(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<Quality>(i);
    return std::nullopt;
}

Quality quality_for_renderer(std::string_view gl_renderer) {
    // The search below is case-sensitive, so "LLVMPIPE" would be missed without this lowered copy.
    std::string lower(gl_renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
        if (lower.find(software) != std::string::npos) return Quality::Low;
    return Quality::High;
}

}  // namespace hl::app
