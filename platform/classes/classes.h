// The platform's component classes, for scene files to name: each module
// registers its own (UI, audio, animation, physics, packs, the ad service)
// and this calls them all. The vehicle kit and the game's scripts register
// theirs apart.
#pragma once

namespace hl {

/// Registers every platform class that scene files can name. Call it before
/// any scene is parsed, and not while one is (parsing reads the registry).
void register_platform_classes();

}  // namespace hl
