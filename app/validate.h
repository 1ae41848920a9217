#pragma once

#include "app/cli.h"

namespace hl::app {

/// `haulage --validate [FILE...]`: checks the given scene files, or every
/// scene under content/scenes. Exits 1 on the first file with problems,
/// after printing all of its messages; 0 with a one-line summary otherwise.
int run_validate(const Options& options);

}  // namespace hl::app
