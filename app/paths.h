// Where the game keeps its files: the XDG base directories.
#pragma once

#include <filesystem>

namespace hl::app {

/// $XDG_DATA_HOME/haulage (default ~/.local/share/haulage): saved progress.
std::filesystem::path data_dir();
/// $XDG_CONFIG_HOME/haulage (default ~/.config/haulage): settings.
std::filesystem::path config_dir();
/// $XDG_STATE_HOME/haulage (default ~/.local/state/haulage): the log.
std::filesystem::path state_dir();
/// The game's content folder: $HAULAGE_CONTENT, the one beside the
/// executable's install, or the source tree's.
std::filesystem::path content_dir();

}  // namespace hl::app
