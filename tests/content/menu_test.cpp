// The shipped menu scene, played by a scenario and by its start-up alone:
// a player gets from the main panel to a level, the return from a completed
// level opens the next one, and the level buttons open one at a time.
#include <gtest/gtest.h>

#include "content/content.h"
#include "platform/scenario/scenario.h"
#include "platform/ui/ui.h"

namespace hl::test {
namespace {

std::size_t index_of(const std::vector<std::string>& journal, const std::string& part,
                     std::size_t from = 0) {
    for (std::size_t i = from; i < journal.size(); ++i)
        if (journal[i].find(part) != std::string::npos) return i;
    return std::string::npos;
}

TEST(MainMenu, APlayerGetsFromTheMainPanelIntoTheFirstLevel) {
    GameRun run("MainMenu", {});
    ASSERT_TRUE(run.started);
    std::string error;
    auto scenario =
        Scenario::load(std::string(HL_TEST_DATA) + "/scenarios/menu_to_first_level.txt", &error);
    ASSERT_TRUE(scenario) << error;
    ScenarioResult r = scenario->play(run.engine(), [&] { run.run_for(1.0 / 60); });
    ASSERT_TRUE(r.ok) << r.message;
    const auto& j = run.journal;
    std::size_t refused = index_of(j, "\"msg\":\"not enough cash\"");
    std::size_t chosen = index_of(j, "\"key\":\"level\",\"value\":0");
    std::size_t loading = index_of(j, "\"path\":\"/Canvas/Loading_Panel\",\"value\":true");
    std::size_t loaded = index_of(j, "\"ev\":\"scene\",\"name\":\"Gameplay\"");
    std::size_t shown = index_of(j, "\"path\":\"/Levels/Level_01\",\"value\":true");
    ASSERT_NE(refused, std::string::npos);
    ASSERT_NE(chosen, std::string::npos);
    ASSERT_NE(loading, std::string::npos);
    ASSERT_NE(loaded, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_LT(refused, chosen);
    EXPECT_LT(chosen, loading);
    EXPECT_LT(loading, loaded);
    EXPECT_LT(loaded, shown);
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
    EXPECT_NE(index_of(j, "\"path\":\"/Rookie_Flatbed\",\"value\":true"), std::string::npos);
    // The loading panel's bar fills over the 3 s before the level loads.
    EXPECT_EQ(run.lines_with("/Canvas/Loading_Panel/Bar/Seg_").size(), 12u);
}

TEST(MainMenu, ReturningFromACompletedLevelOpensTheNextOne) {
    GameRun run("MainMenu", {{"IsNext", 1}, {"level", 4}, {"LevelsUnlocked", 5}});
    ASSERT_TRUE(run.started);
    run.run_for(3.5);
    EXPECT_FALSE(run.lines_with("\"ev\":\"scene\",\"name\":\"Gameplay\"").empty());
    EXPECT_FALSE(run.lines_with("\"path\":\"/Levels/Level_06\",\"value\":true").empty());
    EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{});
}

// The lock of each button reads its number from the button's name.
TEST(MainMenu, LevelButtonsOpenOneAtATime) {
    struct Row {
        int cargo, parking;
        std::vector<std::string> open, locked;
    };
    const std::vector<Row> rows = {
        {0,
         0,
         {"Level_Selection_Panel/0", "Level_Selection_Panel_1/0"},
         {"Level_Selection_Panel/1", "Level_Selection_Panel_1/11"}},
        {3,
         11,
         {"Level_Selection_Panel/3", "Level_Selection_Panel_1/0", "Level_Selection_Panel_1/11"},
         {"Level_Selection_Panel/4", "Level_Selection_Panel_1/12"}},
        {10, 20, {"Level_Selection_Panel/9", "Level_Selection_Panel_1/19"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("LevelsUnlocked " + std::to_string(row.cargo) + ", LevelsUnlocked_1 " +
                     std::to_string(row.parking));
        GameRun run("MainMenu", {{"LevelsUnlocked", row.cargo}, {"LevelsUnlocked_1", row.parking}});
        ASSERT_TRUE(run.started);
        // The level panels are hidden at start-up; their buttons make their
        // display on their first frame, once the panel is shown.
        run.engine().find_path("/Canvas/Level_Selection_Panel")->set_active(true);
        run.engine().find_path("/Canvas/Level_Selection_Panel_1")->set_active(true);
        run.run_for(0.1);
        auto is_open = [&](const std::string& b) {
            Object* o = run.engine().find_path("/Canvas/" + b);
            if (!o) throw std::runtime_error("no button " + b);
            return o->get<Button>()->interactable && o->child(1).active_self() &&
                   !o->child(0).active_self();
        };
        for (const auto& b : row.open) EXPECT_TRUE(is_open(b)) << b;
        for (const auto& b : row.locked) EXPECT_FALSE(is_open(b)) << b;
    }
}

}  // namespace
}  // namespace hl::test
