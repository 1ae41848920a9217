// Each level of the gameplay scene, played headless for a while by the real
// game: it sets up with no fault.
#include <gtest/gtest.h>

#include "content/content.h"

namespace hl::test {
namespace {

class EachLevel : public ::testing::TestWithParam<int> {};

TEST_P(EachLevel, SetsUpAndRunsWithoutAFault) {
    const int level = GetParam();
    GameRun run("Gameplay", {{"level", level}, {"Car_no", level % 5}});
    ASSERT_TRUE(run.started);
    run.run_for(3.0);
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
    EXPECT_FALSE(run.lines_with("\"ev\":\"scene\"").empty());
    // The played level and the chosen truck are shown.
    char level_root[64];
    std::snprintf(level_root, sizeof level_root, "/Levels/Level_%02d", level + 1);
    Object* root = run.engine().find_path(level_root);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->active_self());
}

INSTANTIATE_TEST_SUITE_P(Gameplay, EachLevel, ::testing::Range(0, 20),
                         [](const auto& info) { return "Level_" + std::to_string(info.param); });

}  // namespace
}  // namespace hl::test
