// Where the game keeps its files: the XDG base directories.
#pragma once

#include <filesystem>
#include <vector>

namespace hl::app {

/// $XDG_DATA_HOME/haulage (default ~/.local/share/haulage): saved progress.
std::filesystem::path data_dir();
/// $XDG_CONFIG_HOME/haulage (default ~/.config/haulage): settings.
std::filesystem::path config_dir();
/// $XDG_STATE_HOME/haulage (default ~/.local/state/haulage): the log.
std::filesystem::path state_dir();
/// The game's content folder: $HAULAGE_CONTENT, or the first of
/// content_candidates() that holds scenes (the first one when none does).
/// Found from the program's own location only, never from where it was built.
std::filesystem::path content_dir();
/// Where an installed or a built program looks for its content, in order:
/// ../share/haulage beside it, then content/ beside it.
std::vector<std::filesystem::path> content_candidates();

}  // namespace hl::app
