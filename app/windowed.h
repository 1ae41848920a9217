// The windowed game: haulage as players run it.
#pragma once

#include "app/cli.h"

namespace hl::app {

/// Opens the window and plays until the player quits; returns the exit code.
int run_windowed(const Options& options);

}  // namespace hl::app
