/*
 * Loads scene files in the order given and checks that no two share a scene name. Each file that
 * passes is kept, so that later names can be compared with it. The first file with problems ends
 * the run with 1 after its problems and their count are written to `err`; totals go to `out` only
 * when no file has any.
 */
#include <algorithm>
#include <cctype>
#include <ostream>

#include "platform/scene/scene.h"

namespace hl {

int validate_scene_files(const std::vector<std::string>& files, std::ostream& out,
                         std::ostream& err, const SceneLoadOptions& options) {
    if (files.empty()) {
        err << "no scene files to validate\n";
        return 1;
    }
    std::vector<std::shared_ptr<const SceneFile>> good;
    std::size_t objects = 0;
    for (const auto& path : files) {
        std::vector<SceneError> errors;
        auto f = SceneFile::load(path, errors, options);
        // Names clash regardless of case, as "Dock" and "dock" do. The sizes are compared first
        // because std::equal is given no end for the second name.
        if (f)
            for (const auto& other : good)
                if (other->name().size() == f->name().size() &&
                    std::equal(other->name().begin(), other->name().end(), f->name().begin(),
                               [](char a, char b) {
                                   // std::tolower is undefined for a negative char, hence the
                                   // casts.
                                   return std::tolower(static_cast<unsigned char>(a)) ==
                                          std::tolower(static_cast<unsigned char>(b));
                               }))
                    errors.push_back(
                        {path, "/scene",
                         "the scene name \"" + f->name() + "\" is taken by " + other->file()});
        if (!errors.empty()) {
            for (const auto& e : errors) err << e.text() << "\n";
            err << path << ": " << errors.size() << (errors.size() == 1 ? " problem" : " problems")
                << "\n";
            return 1;
        }
        objects += f->object_count();
        good.push_back(std::move(f));
    }
    out << "validated " << files.size() << (files.size() == 1 ? " scene file" : " scene files")
        << " (" << objects << " objects): no problems\n";
    return 0;
}

}  // namespace hl
