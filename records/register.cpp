/*
 * Adds the three records script types to the shared registry that Registry::get() hands out.
 */
#include "records/register.h"

#include "records/Level_Records.h"
#include "records/Level_Tile_Records.h"
#include "records/Medal_Targets.h"

namespace hl {

void register_records_scripts() {
    Registry::get().add<Medal_Targets>();
    Registry::get().add<Level_Records>();
    Registry::get().add<Level_Tile_Records>();
}

}  // namespace hl
