#pragma once

namespace hl {

/// Makes the taxi-mode scripts known to scene files.
void register_taxi_scripts();

}  // namespace hl
