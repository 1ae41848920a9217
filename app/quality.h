// The graphics quality: how much of the windowed game's look a frame pays
// for. High is the full look; Low keeps a software rasteriser on two cores
// at 60 frames a second; Medium lies between. On its first start the game
// picks one from the GL renderer (Low for a software rasteriser, High for
// the rest) and keeps it in the settings; the player's choice then sticks.
#pragma once

#include <optional>
#include <string_view>

namespace hl::app {

enum class Quality { Low, Medium, High };

/// "low", "medium", "high": the settings file's and --quality's names.
const char* to_string(Quality q);
/// The quality of a name as to_string gives it; nothing for any other.
std::optional<Quality> quality_from(std::string_view name);
/// "Low", "Medium", "High", as the settings panel shows it.
const char* quality_label(Quality q);
/// The quality a first start picks for the GL renderer string: Low for a
/// software rasteriser (llvmpipe, softpipe, swrast), High otherwise.
Quality quality_for_renderer(std::string_view gl_renderer);

}  // namespace hl::app
