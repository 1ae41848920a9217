/*
 * Registers the two level-play script classes, GameManager first, with the shared registry.
 */
#include "level/register.h"

#include "level/GP_Manager.h"
#include "level/GameManager.h"

namespace hl {

void register_level_scripts() {
    Registry::get().add<GameManager>();
    Registry::get().add<GP_Manager>();
}

}  // namespace hl
