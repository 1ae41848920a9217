#include "app/validate.h"

#include <iostream>

#include "app/game.h"
#include "app/paths.h"

namespace hl::app {

int run_validate(const Options& options) {
    register_all_classes();
    std::vector<std::string> files = options.validate_files;
    // Files named on the command line are the user's to choose; the game's
    // own folder holds no links to follow.
    SceneLoadOptions load;
    load.follow_links = !files.empty();
    load.asset_root = content_dir();
    load.contracts = true;
    if (files.empty()) {
        std::filesystem::path dir = content_dir() / "scenes";
        files = scene_files(dir.string());
        if (files.empty()) {
            std::cerr << "haulage: no scene files under " << dir.string() << "\n";
            return 1;
        }
    }
    return validate_scene_files(files, std::cout, std::cerr, load);
}

}  // namespace hl::app
