#pragma once

namespace hl {

/// Makes the driving-control and ad-placement scripts known to scene files.
void register_controls_scripts();

}  // namespace hl
