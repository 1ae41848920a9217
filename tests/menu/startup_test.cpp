// Menu start-up: the store's defaults, the return from a completed level and
// the highlights of the next level in each mode.
#include <gtest/gtest.h>

#include "level/GameManager.h"
#include "menu_fixture.h"

namespace hl::test {
namespace {

// Starts the menu with a chosen store and checks what start-up writes, shows and logs. Each test
// hands its options and store values to MenuHarness, calls start() and reads back the store, the
// panels or the journal. Whether a level was opened is checked by running game time past the 3 s
// delay and counting loads of "Gameplay". GameManager::m_startTimer is static and shared between
// tests, so those that check it set it first.
const std::string kMain = "/Canvas/MainMenu_Panel";
const std::string kLoading = "/Canvas/Loading_Panel";
const std::string kCargo = "/Canvas/Level_Selection_Panel";
const std::string kTrucks = "/Canvas/Truck_Selection_Panel";

// One long fragment instead of several, so the fields must stand side by side in exactly this
// order. The quote after the path keeps button 1 from matching button 13.
std::string anim_on(const std::string& button_path) {
    return "\"ev\":\"anim\",\"path\":\"" + button_path + "\",\"flag\":\"enabled\",\"value\":true";
}

TEST(MenuStartUp, FreshStoreChoosesAndOwnsTheFirstTruckAndHighlightsBothFirstLevels) {
    MenuHarness h;
    h.start();
    // The chosen truck and its ownership are both written before the save, so a single save covers
    // them. The banner comes last, which lets other tests use it as a sign that start-up reached
    // its end.
    EXPECT_EQ(in_order(h.journal, {{"\"ev\":\"pref\"", "\"key\":\"Car_no\"", "\"value\":0"},
                                   {"\"ev\":\"active\"", "\"path\":\"/env\"", "\"value\":true"},
                                   {"\"key\":\"HaulerIsUnlock\"", "\"value\":1"},
                                   {"\"op\":\"save\""},
                                   {anim_on("/Canvas/Level_Selection_Panel/0")},
                                   {"\"ev\":\"log\"", "\"msg\":\"0\""},
                                   {anim_on("/Canvas/Level_Selection_Panel_1/0")},
                                   {"\"ev\":\"ad\"", "ShowTopBanner"}}),
              "");
    // "LevelsUnlocked_1" of 0 highlights the first "Parking" level without a log line.
    EXPECT_EQ(h.count({"\"ev\":\"log\""}), 1);
    // in_order lets unlisted lines pass, so the counts are needed to rule out further highlights.
    EXPECT_EQ(h.count({"\"ev\":\"anim\""}), 2);
    EXPECT_EQ(h.count({"\"key\":\"IsNext\""}), 0) << "the flag is only consumed when it reads 1";
    EXPECT_EQ(h.scene_loads("Gameplay"), 0);
    EXPECT_TRUE(h.shown(kMain));
}

TEST(MenuStartUp, KeepsAChosenTruckAndStillOwnsTheFirst) {
    // 2 differs from the 0 that a fresh store is given, so overwriting the choice would show.
    MenuHarness h({}, {{"Car_no", 2}});
    h.start();
    // Not even a write of the same value is expected.
    EXPECT_EQ(h.count({"\"key\":\"Car_no\""}), 0);
    EXPECT_EQ(h.pref("Car_no"), 2);
    EXPECT_EQ(h.pref("HaulerIsUnlock"), 1);
}

TEST(MenuStartUp, WithoutAdServiceEverythingElseStillHappens) {
    MenuOptions o;
    // The two highlights and the fault count of 0 show that the absent service neither stops
    // start-up nor raises a fault.
    o.with_ads = false;
    MenuHarness h(o);
    h.start();
    EXPECT_EQ(h.count({"\"ev\":\"ad\""}), 0);
    EXPECT_EQ(h.count({"\"ev\":\"anim\""}), 2);
    EXPECT_EQ(h.engine.fault_count(), 0u);
}

TEST(MenuStartUp, HighlightsTheNextLevelOfEachMode) {
    struct Case {
        const char* why;
        int cargo, parking, buttons;
        std::vector<std::string> highlighted;
        std::vector<std::string> logged;
    };
    // The stored number is the index of the button to light: cargo 3 lights button 3. Cargo levels
    // run from 0 to 9, so 10 lights none of them, while the parking highlight still follows. In
    // the last row index 5 lies past a list of 4; no parking button is lit then either, but the
    // banner still appears.
    const std::vector<Case> cases = {
        {"third cargo level next",
         3,
         0,
         20,
         {"Level_Selection_Panel/3", "Level_Selection_Panel_1/0"},
         {"3"}},
        {"every cargo level done: no cargo highlight",
         10,
         0,
         20,
         {"Level_Selection_Panel_1/0"},
         {}},
        {"parking level 13 next",
         0,
         13,
         20,
         {"Level_Selection_Panel/0", "Level_Selection_Panel_1/13"},
         {"0", "13"}},
        {"every parking level done: past the end, no highlight", 20, 20, 20, {}, {}},
        {"a short button list: past its end nothing, start-up goes on", 5, 0, 4, {}, {}},
    };
    for (const Case& c : cases) {
        MenuOptions o;
        o.level_buttons = c.buttons;
        MenuHarness h(o, {{"LevelsUnlocked", c.cargo}, {"LevelsUnlocked_1", c.parking}});
        h.start();
        std::vector<std::string> got, logs;
        for (const auto& l : h.lines_with({"\"ev\":\"anim\""})) {
            // Skips the 8 characters of "/Canvas/" and reads up to the closing quote, which leaves
            // a path as the table has it, such as "Level_Selection_Panel/3".
            auto p = l.find("/Canvas/") + 8;
            got.push_back(l.substr(p, l.find('"', p) - p));
        }
        for (const auto& l : h.lines_with({"\"ev\":\"log\""})) {
            // The 7 characters skipped are the key, the colon and the opening quote, so only the
            // message text is left.
            auto p = l.find("\"msg\":\"") + 7;
            logs.push_back(l.substr(p, l.find('"', p) - p));
        }
        EXPECT_EQ(got, c.highlighted) << c.why;
        EXPECT_EQ(logs, c.logged) << c.why;
        EXPECT_EQ(h.count({"ShowTopBanner"}), 1) << c.why;
        EXPECT_EQ(h.engine.fault_count(), 0u) << c.why;
    }
}

TEST(MenuReturnPath, OpensTheNextLevelOrTheMainPanelAfterTheLastOfAMode) {
    struct Case {
        int level;
        bool loads;  // else back to the main panel
    };
    // Levels 0 to 9 form one mode and 10 to 19 the other. 9 and 19 are therefore the last of their
    // modes and lead back to the main panel, while 4 opens 5 and 18 opens 19.
    const std::vector<Case> cases = {{0, true}, {4, true}, {9, false}, {18, true}, {19, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        MenuOptions o;
        // Both panels are shown beforehand, so that finding them hidden after start() means the
        // return path hid them.
        o.also_shown = {"Level_Selection_Panel", "Truck_Selection_Panel"};
        MenuHarness h(o, {{"IsNext", 1}, {"level", c.level}});
        // Set to true so that either result can be seen: kept when a level is opened, cleared
        // after the last of a mode.
        GameManager::m_startTimer = true;
        h.start();
        EXPECT_EQ(h.pref("IsNext"), 0);
        // Level keeps the completed level while temp takes the one to open: after level 4 they are
        // 4 and 5.
        EXPECT_EQ(h.mm().Level, c.level);
        EXPECT_FALSE(h.shown(kCargo)) << "both branches hide the cargo level panel";
        if (c.loads) {
            EXPECT_EQ(h.pref("level"), c.level + 1);
            EXPECT_EQ(h.mm().temp, c.level + 1);
            EXPECT_TRUE(h.shown(kLoading));
            EXPECT_FALSE(h.shown(kMain));
            EXPECT_TRUE(GameManager::m_startTimer) << "only the last level of a mode clears it";
            // The next level is stored and saved before the loading panel and its
            // ads; "IsNext" goes back to 0 and the start-up save covers it.
            EXPECT_EQ(in_order(h.journal,
                               {{"\"key\":\"level\"", "\"value\":" + std::to_string(c.level + 1)},
                                {"\"op\":\"save\""},
                                {"\"path\":\"" + kLoading + "\"", "\"value\":true"},
                                {"ShowRectangleBannerBottomLeft"},
                                {"ShowInterstitial"},
                                {"\"path\":\"" + kMain + "\"", "\"value\":false"},
                                {"\"key\":\"IsNext\"", "\"value\":0"},
                                {"IsUnlock"},
                                {"\"op\":\"save\""},
                                {"ShowTopBanner"}}),
                      "");
            // 2.9 s is just short of the delay and the next 0.2 s passes it, so the load is
            // bracketed from both sides.
            h.run_for(2.9);
            EXPECT_EQ(h.scene_loads("Gameplay"), 0);
            h.run_for(0.2);
            EXPECT_EQ(h.scene_loads("Gameplay"), 1);
            auto line = h.lines_with({"\"ev\":\"scene\"", "Gameplay"}).at(0);
            EXPECT_NEAR(time_of(line), 3.0, 0.017) << "3 s after start-up, within a frame";
        } else {
            EXPECT_EQ(h.pref("level"), c.level);
            EXPECT_TRUE(h.shown(kMain));
            EXPECT_FALSE(h.shown(kTrucks));
            EXPECT_FALSE(h.shown(kLoading));
            EXPECT_FALSE(GameManager::m_startTimer);
            // Longer than the 3 s delay, so a load that had been scheduled would have happened by
            // now.
            h.run_for(4);
            EXPECT_EQ(h.scene_loads("Gameplay"), 0);
        }
    }
}

TEST(MenuReturnPath, AFlagOtherThanOneIsNeitherActedOnNorReset) {
    // With a flag of 1, level 4 would lead on to 5. With 2 both stored values must stay as they
    // are and the menu opens as usual.
    MenuHarness h({}, {{"IsNext", 2}, {"level", 4}});
    GameManager::m_startTimer = true;
    h.start();
    EXPECT_EQ(h.pref("IsNext"), 2);
    EXPECT_EQ(h.pref("level"), 4);
    EXPECT_TRUE(h.shown(kMain));
    EXPECT_FALSE(h.shown(kLoading));
    EXPECT_TRUE(GameManager::m_startTimer);
    h.run_for(4);
    EXPECT_EQ(h.scene_loads("Gameplay"), 0);
}

}  // namespace
}  // namespace hl::test
