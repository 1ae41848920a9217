#pragma once

namespace hl {

/// Makes the level-play scripts known to scene files.
void register_level_scripts();

}  // namespace hl
