#pragma once

namespace hl {

/// Makes the route and walker scripts known to scene files.
void register_route_scripts();

}  // namespace hl
