// The menu's buttons: panel moves by name, the level choice and its delayed
// scene load, the links and quitting.
#include <gtest/gtest.h>

#include <set>

#include "menu_fixture.h"

namespace hl::test {
namespace {

// Calls the menu manager's operations directly, not through Button objects, and checks the panels,
// the journal and the scene loads that follow. Tests build their own MenuHarness and must call
// start() before mm() or at(), which look objects up in the loaded scene. The journal is usually
// cleared after the set-up, so that counts and order checks see just what the call under test
// wrote. Delayed effects are reached by moving the game on with run_for or frames.
const std::vector<std::string> kPanels = {"MainMenu_Panel",        "Exit_Panel",
                                          "Truck_Selection_Panel", "Mode_Selection_Panel",
                                          "Level_Selection_Panel", "Level_Selection_Panel_1",
                                          "Loading_Panel"};

// Reads each panel's own active flag, not its parents'. A name in kPanels that the scene lacks
// makes at() throw, so the list must match the fixture.
std::set<std::string> shown_panels(MenuHarness& h) {
    std::set<std::string> out;
    for (const auto& p : kPanels)
        if (h.shown("/Canvas/" + p)) out.insert(p);
    return out;
}

TEST(MenuButtons, EachNameMovesBetweenPanelsAndEveryNamePlaysTheClick) {
    struct Case {
        const char* btn;
        // Both sets are complete: a panel left out of `after` must be hidden. `before` needs at
        // least one name, because the trace text reads its first element.
        std::set<std::string> before, after;
    };
    // Names are case-sensitive: "Exit" opens the exit panel, while "exit" moves nothing and, like
    // the empty name, still clicks.
    const std::vector<Case> cases = {
        {"Exit", {"MainMenu_Panel"}, {"Exit_Panel"}},
        {"No", {"Exit_Panel"}, {"MainMenu_Panel"}},
        {"play", {"MainMenu_Panel"}, {"Truck_Selection_Panel"}},
        {"Garage", {"MainMenu_Panel"}, {"Truck_Selection_Panel"}},
        {"Back_To_MainMenu", {"Truck_Selection_Panel"}, {"MainMenu_Panel"}},
        {"Cargo", {"Mode_Selection_Panel"}, {"Level_Selection_Panel"}},
        {"Parking", {"Mode_Selection_Panel"}, {"Level_Selection_Panel_1"}},
        {"Back_To_Mode",
         {"Level_Selection_Panel", "Level_Selection_Panel_1"},
         {"Mode_Selection_Panel"}},
        // Both rows of this name run: the mode panel and the cargo panel go, the
        // parking panel is not touched.
        {"Back_To_Truck_Select", {"Mode_Selection_Panel"}, {"Truck_Selection_Panel"}},
        {"Back_To_Truck_Select", {"Level_Selection_Panel"}, {"Truck_Selection_Panel"}},
        {"Back_To_Truck_Select",
         {"Level_Selection_Panel_1"},
         {"Truck_Selection_Panel", "Level_Selection_Panel_1"}},
        {"exit", {"MainMenu_Panel"}, {"MainMenu_Panel"}},
        {"", {"MainMenu_Panel"}, {"MainMenu_Panel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("button '") + c.btn + "' from " + *c.before.begin());
        MenuHarness h;
        h.start();
        // Sets hidden panels as well as shown ones, because the scene starts with MainMenu_Panel
        // on.
        for (const auto& p : kPanels) h.at("/Canvas/" + p).set_active(c.before.count(p) != 0);
        // Must follow the panel set-up, whose own journal lines would otherwise stand before the
        // click.
        h.journal.clear();
        h.mm().MainMenu(c.btn);
        EXPECT_EQ(shown_panels(h), c.after);
        EXPECT_EQ(h.count({"\"ev\":\"sound\"", "/Sounds/Click", "\"op\":\"play\""}), 1);
        EXPECT_NE(h.journal.front().find("/Sounds/Click"), std::string::npos)
            << "the click comes first";
        EXPECT_FALSE(h.engine.quit_requested());
    }
}

TEST(MenuButtons, YesQuitsTheApp) {
    MenuHarness h;
    h.start();
    // "Exit" just asks for confirmation; the quit request comes with "yes".
    h.mm().MainMenu("Exit");
    EXPECT_FALSE(h.engine.quit_requested());
    h.mm().MainMenu("yes");
    EXPECT_TRUE(h.engine.quit_requested());
}

TEST(MenuLevelChoice, StoresTheLevelAndLoadsGameplayThreeSecondsLater) {
    MenuOptions o;
    // The parking panel starts shown so that the test can tell it is left alone.
    o.also_shown = {"Level_Selection_Panel_1"};
    MenuHarness h(o);
    h.start();
    h.journal.clear();
    h.mm().level_Select(12);
    // The level is stored and saved before the loading panel and the ads appear. Other journal
    // lines may stand between these steps.
    EXPECT_EQ(in_order(h.journal, {{"\"key\":\"level\"", "\"value\":12"},
                                   {"\"op\":\"save\""},
                                   {"/Canvas/Loading_Panel", "\"value\":true"},
                                   {"ShowRectangleBannerBottomLeft"},
                                   {"ShowInterstitial"}}),
              "");
    EXPECT_TRUE(h.shown("/Canvas/Level_Selection_Panel_1"))
        << "only the cargo panel is switched off";
    EXPECT_TRUE(h.mm().is_invoking("NextScene"));
    h.run_for(3.0);
    EXPECT_EQ(h.scene_loads("Gameplay"), 1);
    EXPECT_EQ(h.engine.scene_name(), "Gameplay");
}

// With the first choice at 0 s and the second at 1 s, the load is due at 3 s, not at 4 s. The
// second choice still replaces the stored level and asks for both ads again.
TEST(MenuLevelChoice, ALevelChosenTwiceLoadsOnceThreeSecondsAfterTheFirstChoice) {
    MenuHarness h;
    h.start();
    double first = h.engine.clock().time();
    h.mm().level_Select(2);
    h.run_for(1.0);
    h.mm().level_Select(7);
    EXPECT_EQ(h.pref("level"), 7);
    EXPECT_EQ(h.count({"ShowRectangleBannerBottomLeft"}), 2);
    EXPECT_EQ(h.count({"ShowInterstitial"}), 2);
    // Reaches 3.5 s after the first choice, before a load timed from the second choice would fall
    // due at 4 s.
    h.run_for(2.5);
    // An ASSERT, because the next check reads the first matching line.
    ASSERT_EQ(h.scene_loads("Gameplay"), 1);
    EXPECT_NEAR(time_of(h.lines_with({"\"ev\":\"scene\"", "Gameplay"}).at(0)) - first, 3.0, 0.017);
    // Reaches 5.5 s, well past 4 s, to show that the second choice brings no load of its own.
    h.run_for(2.0);
    EXPECT_EQ(h.scene_loads("Gameplay"), 1);
}

// Two pending loads are queued, then NextScene is called by hand; it must clear both and still
// load the scene a single time.
TEST(MenuLevelChoice, NextSceneCancelsEveryPendingLoad) {
    MenuHarness h;
    h.start();
    h.mm().Open_Loading();
    h.mm().Open_Loading();
    h.mm().NextScene();
    EXPECT_FALSE(h.mm().is_invoking("NextScene"));
    h.frames(1);
    EXPECT_EQ(h.scene_loads("Gameplay"), 1);
}

TEST(MenuLinks, OpenTheBuildsAddressesThenClick) {
    MenuHarness h;
    h.start();
    h.journal.clear();
    h.mm().RateUs();
    h.mm().PP();
    h.mm().More_Games();
    const auto& l = h.mm().links;
    // The click after each address is its own step, so three addresses followed by three clicks
    // would fail.
    EXPECT_EQ(in_order(h.journal, {{"\"ev\":\"url\"", "\"url\":\"" + l.rate_us + "\""},
                                   {"/Sounds/Click"},
                                   {"\"ev\":\"url\"", "\"url\":\"" + l.privacy + "\""},
                                   {"/Sounds/Click"},
                                   {"\"ev\":\"url\"", "\"url\":\"" + l.more_games + "\""},
                                   {"/Sounds/Click"}}),
              "");
    // Searching backwards from position 0 can match only at the start of the address, so a result
    // of 0 means it begins with the prefix.
    for (const auto& u : {l.rate_us, l.privacy, l.more_games})
        EXPECT_EQ(u.rfind("https://", 0), 0u) << u;
}

TEST(MenuLinks, ARefusedAddressOpensNothingButStillClicks) {
    MenuHarness h;
    h.start();
    // Changed after start(), because the links belong to the manager that the scene load creates.
    h.mm().links.privacy = "http://haulage.example.org/privacy";
    h.journal.clear();
    h.mm().PP();
    EXPECT_EQ(h.count({"\"ev\":\"url\""}), 0);
    EXPECT_EQ(
        in_order(h.journal, {{"\"ev\":\"log\"", "refused", "http://haulage.example.org/privacy"},
                             {"/Sounds/Click"}}),
        "");
}

}  // namespace
}  // namespace hl::test
