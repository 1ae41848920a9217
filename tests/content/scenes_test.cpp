#include <gtest/gtest.h>

#include "content/content.h"

namespace hl::test {
namespace {

// Every file the game ships is read and checked whole, as the game does when
// it starts, each class's contract included: a problem anywhere would keep
// that scene out of the game.
TEST(ShippedScenes, EveryFileValidates) {
    app::register_all_classes();
    auto files = scene_files(content_dir() + "/scenes");
    ASSERT_FALSE(files.empty());
    SceneLoadOptions options;
    options.contracts = true;
    for (const auto& f : files) {
        std::vector<SceneError> errors;
        auto scene = SceneFile::load(f, errors, options);
        std::string text;
        for (const auto& e : errors) text += e.text() + "\n";
        EXPECT_TRUE(scene) << text;
        EXPECT_TRUE(errors.empty()) << text;
    }
}

// The gameplay scene is large; it must stay small enough to ship and to load
// quickly on a phone.
TEST(ShippedScenes, GameplayStaysCompact) {
    auto size = std::filesystem::file_size(scene_path("Gameplay"));
    EXPECT_LT(size, 4u * 1024 * 1024);
}

}  // namespace
}  // namespace hl::test
