#pragma once

namespace hl {

/// Registers the records' scripts: Medal_Targets, Level_Records, Level_Tile_Records.
void register_records_scripts();

}  // namespace hl
