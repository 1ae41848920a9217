#pragma once

#include "app/cli.h"

namespace hl::app {

/// Runs the game without a window at a fixed frame time. Returns the exit code.
int run_headless(const Options& options);

}  // namespace hl::app
