// The whole menu as a player goes through it: start-up, the garage (buy,
// select), the mode and level choice, and the gameplay scene 3 s later.
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace hl::test {
namespace {

// Taps the scene's buttons by path, so the bindings made in build_menu are checked together with
// the manager's operations. The player starts with 700 coins, moves on to the second truck, buys
// and selects it, then picks cargo level 0 and waits for the scene. The stored values are checked
// first, then the journal of the whole run, which is not cleared after start-up.
TEST(MenuFlow, FromStartUpThroughTheGarageToGameplay) {
    MenuHarness h({}, {{"Points", 700}});
    h.start();
    // Runs a frame after each click, because the garage swaps its buy and select buttons on the
    // frame after a purchase.
    auto tap = [&](const std::string& path) {
        h.at(path).get<Button>()->click();
        h.frames(1);
    };
    tap("/Canvas/MainMenu_Panel/Garage");
    tap("/Canvas/Truck_Selection_Panel/Next");
    tap("/Canvas/Truck_Selection_Panel/Buy_btn");
    tap("/Canvas/Truck_Selection_Panel/Select_btn");
    tap("/Canvas/Mode_Selection_Panel/Cargo");
    // Read just before the level is tapped, so the 3 s are measured from the choice itself. The
    // frame inside tap comes on top of the run_for below.
    double chosen = h.engine.clock().time();
    tap("/Canvas/Level_Selection_Panel/0");
    h.run_for(3.0);

    EXPECT_EQ(h.engine.fault_count(), 0u);
    EXPECT_EQ(h.engine.scene_name(), "Gameplay");
    EXPECT_EQ(h.pref("Car_no"), 1);
    EXPECT_EQ(h.pref("TipperIsUnlock"), 1);
    // 700 coins less the Tipper's price of 500.
    EXPECT_EQ(h.pref("Points"), 200);
    // A key that was never stored reads as 0 too, so the "level" step in the journal check below
    // is what proves the write.
    EXPECT_EQ(h.pref("level"), 0);
    auto scene = h.lines_with({"\"ev\":\"scene\"", "\"name\":\"Gameplay\""});
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_NEAR(time_of(scene[0]) - chosen, 3.0, 0.017);

    // The closing quote after the path matters: without it "/Canvas/Level_Selection_Panel" would
    // also match the parking panel or a child object.
    const auto on = [](const std::string& p) {
        return std::vector<std::string>{"\"ev\":\"active\"", "\"path\":\"" + p + "\"",
                                        "\"value\":true"};
    };
    const auto off = [](const std::string& p) {
        return std::vector<std::string>{"\"ev\":\"active\"", "\"path\":\"" + p + "\"",
                                        "\"value\":false"};
    };
    const auto set = [](const std::string& key, int v) {
        return std::vector<std::string>{"\"ev\":\"pref\"", "\"key\":\"" + key + "\"",
                                        "\"value\":" + std::to_string(v)};
    };
    const std::vector<std::string> save{"\"ev\":\"pref\"", "\"op\":\"save\""};
    // Each step needs a line of its own after the previous match, so every repeated save stands
    // for a separate save. "Car_no" is set to 1 twice: first by browsing, which does not save,
    // then by selecting, which does.
    EXPECT_EQ(in_order(h.journal,
                       {// start-up
                        set("Car_no", 0),
                        on("/env"),
                        set("HaulerIsUnlock", 1),
                        save,
                        {"\"ev\":\"ad\"", "ShowTopBanner"},
                        // garage
                        off("/Canvas/MainMenu_Panel"),
                        on("/Canvas/Truck_Selection_Panel"),
                        off("/Garage/Trucks/Hauler"),
                        on("/Garage/Trucks/Tipper"),
                        set("Car_no", 1),
                        {"\"msg\":\"index : 1\""},
                        set("TipperIsUnlock", 1),
                        save,
                        set("Points", 200),
                        save,
                        off("/Canvas/Truck_Selection_Panel/Buy_btn"),
                        on("/Canvas/Truck_Selection_Panel/Select_btn"),
                        set("Car_no", 1),
                        save,
                        off("/Canvas/Truck_Selection_Panel"),
                        on("/Canvas/Mode_Selection_Panel"),
                        // mode and level
                        off("/Canvas/Mode_Selection_Panel"),
                        on("/Canvas/Level_Selection_Panel"),
                        on("/Canvas/Level_Selection_Panel/0/Open"),
                        set("level", 0),
                        save,
                        on("/Canvas/Loading_Panel"),
                        off("/Canvas/Level_Selection_Panel"),
                        {"\"ev\":\"ad\"", "ShowRectangleBannerBottomLeft"},
                        {"\"ev\":\"ad\"", "ShowInterstitial"},
                        {"\"ev\":\"scene\"", "\"name\":\"Gameplay\""}}),
              "");
}

}  // namespace
}  // namespace hl::test
