// Registers the menu scene's scripts with the class registry.
#pragma once

namespace hl {
void register_menu_scripts();
}
