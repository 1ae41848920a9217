#pragma once

namespace hl {

/// Makes the truck's event scripts known to scene files.
void register_truck_scripts();

}  // namespace hl
