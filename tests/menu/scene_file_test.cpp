// The menu as a scene file: the fixture checks clean against the menu's
// classes, and a player's way through it, from start-up over the garage
// (buy, select) and the mode and level choice, ends in "Gameplay" 3 s later.
#include <gtest/gtest.h>

#include "menu/RotateAround.h"
#include "menu/register.h"
#include "menu_fixture.h"
#include "platform/classes/classes.h"
#include "platform/scene/scene.h"

namespace hl::test {
namespace {

// Runs the menu from JSON scene files and judges it by the journal, the store and the scene that
// is loaded in the end. SceneMenu registers the classes, reads the fixtures, fills the store and
// enters "MainMenu"; tap() then presses a button by its path and steps a frame. The helpers on,
// off and set build fragments of journal lines, which in_order looks for in sequence, returning an
// empty string when they are all found. The last test skips this set-up and parses a scene text
// directly.
const std::string kFixtures = std::string(HL_TEST_DATA) + "/fixtures/";

struct SceneMenu : Harness {
    // The engine belongs to the base class, which is complete before this member is built from it.
    SceneLibrary scenes{engine};
    explicit SceneMenu(PrefMap store = {}) {
        // The scene files name components by class, so the classes must be registered before
        // add_file reads them. Errors in a fixture are recorded as test failures, but the
        // constructor carries on.
        register_platform_classes();
        register_menu_scripts();
        for (const char* f : {"menu.json", "gameplay.json"})
            for (const auto& e : scenes.add_file(kFixtures + f)) ADD_FAILURE() << e.text();
        // Start-up reads the store, so the values must be in place before the scene is loaded.
        engine.prefs().replace_all(std::move(store));
        engine.load_scene_now("MainMenu");
        // One frame lets start-up run, so a test begins with its effects already in the store and
        // the journal.
        frames(1);
    }
    // A path that is not found ends only this function, with the failure recorded; the calling
    // test goes on. The object must carry a Button. The frame after the click lets its effects
    // take place.
    void tap(const std::string& path) {
        Object* o = engine.find_path(path);
        ASSERT_NE(o, nullptr) << path;
        o->get<Button>()->click();
        frames(1);
    }
    int pref(const std::string& k) { return engine.prefs().get(k); }
};

// The closing quote after the path matters: without it "/Canvas/Level_Selection_Panel" would also
// match its buttons and the "_1" panel.
std::vector<std::string> on(const std::string& p) {
    return {"\"ev\":\"active\"", "\"path\":\"" + p + "\"", "\"value\":true"};
}
std::vector<std::string> off(const std::string& p) {
    return {"\"ev\":\"active\"", "\"path\":\"" + p + "\"", "\"value\":false"};
}
std::vector<std::string> set(const std::string& key, int v) {
    return {"\"ev\":\"pref\"", "\"key\":\"" + key + "\"", "\"value\":" + std::to_string(v)};
}
const std::vector<std::string> kSave{"\"ev\":\"pref\"", "\"op\":\"save\""};

TEST(MenuSceneFile, FromStartUpThroughTheGarageToGameplay) {
    // Enough for the Tipper at 500$, which leaves the 200 checked below.
    SceneMenu h({{"Points", 700}});
    h.tap("/Canvas/MainMenu_Panel/Garage");
    h.tap("/Canvas/Truck_Selection_Panel/Next");
    h.tap("/Canvas/Truck_Selection_Panel/Buy_btn");
    h.tap("/Canvas/Truck_Selection_Panel/Select_btn");
    h.tap("/Canvas/Mode_Selection_Panel/Cargo");
    h.tap("/Canvas/Level_Selection_Panel/1");  // locked: not pressable
    // Choosing a level shows the loading panel ahead of the scene change, so a hidden panel means
    // the press had no effect.
    EXPECT_FALSE(h.engine.find_path("/Canvas/Loading_Panel")->active_self());
    // Read before the press, because tap() itself steps a frame. The tolerance of 0.017 s allows
    // for about one frame at 60 per second.
    double chosen = h.engine.clock().time();
    h.tap("/Canvas/Level_Selection_Panel/0");
    h.run_for(3.0);

    EXPECT_EQ(h.engine.fault_count(), 0u);
    EXPECT_EQ(h.engine.scene_name(), "Gameplay");
    EXPECT_EQ(h.pref("Car_no"), 1);
    EXPECT_EQ(h.pref("Points"), 200);
    auto scene = h.lines_with({"\"ev\":\"scene\"", "\"name\":\"Gameplay\""});
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_NEAR(time_of(scene[0]) - chosen, 3.0, 0.017);

    const std::string trucks = "/Canvas/Truck_Selection_Panel";
    // The order is part of what is tested. Buying stores and saves the ownership first, then the
    // reduced points with a save of their own. "Car_no" is expected as 1 twice: on browsing to the
    // truck, and on Select, where a save follows.
    EXPECT_EQ(in_order(h.journal,
                       {// start-up
                        {"\"ev\":\"scene\"", "\"name\":\"MainMenu\""},
                        set("Car_no", 0),
                        on("/env"),
                        set("HaulerIsUnlock", 1),
                        kSave,
                        {"\"ev\":\"anim\"", "/Canvas/Level_Selection_Panel/0", "enabled"},
                        {"\"msg\":\"0\""},
                        {"\"ev\":\"anim\"", "/Canvas/Level_Selection_Panel_1/0", "enabled"},
                        {"\"ev\":\"ad\"", "ShowTopBanner"},
                        {"\"ev\":\"text\"", trucks + "/Price", "0$"},
                        {"\"ev\":\"text\"", trucks + "/Coins", "700"},
                        // garage: browse, buy, select
                        {"/Sounds/Click"},
                        off("/Canvas/MainMenu_Panel"),
                        on(trucks),
                        {"/Sounds/Arrow"},
                        off("/Garage/Trucks/Hauler"),
                        on("/Garage/Trucks/Tipper"),
                        set("Car_no", 1),
                        {"\"msg\":\"index : 1\""},
                        {"\"ev\":\"move\"", "/Garage/Trucks/Tipper"},
                        on(trucks + "/Buy_btn"),
                        off(trucks + "/Select_btn"),
                        {"\"text\"", "500$"},
                        set("TipperIsUnlock", 1),
                        kSave,
                        set("Points", 200),
                        kSave,
                        off(trucks + "/Buy_btn"),
                        on(trucks + "/Select_btn"),
                        {"\"text\"", "200"},
                        {"/Sounds/Click"},
                        set("Car_no", 1),
                        kSave,
                        off(trucks),
                        on("/Canvas/Mode_Selection_Panel"),
                        // mode and level
                        {"/Sounds/Click"},
                        off("/Canvas/Mode_Selection_Panel"),
                        on("/Canvas/Level_Selection_Panel"),
                        on("/Canvas/Level_Selection_Panel/0/Open"),
                        set("level", 0),
                        kSave,
                        on("/Canvas/Loading_Panel"),
                        off("/Canvas/Level_Selection_Panel"),
                        {"\"ev\":\"ad\"", "ShowRectangleBannerBottomLeft"},
                        {"\"ev\":\"ad\"", "ShowInterstitial"},
                        {"\"ev\":\"scene\"", "\"name\":\"Gameplay\""}}),
              "");
    // in_order passes over lines it is not given, so only a count can show that "level" was stored
    // once.
    EXPECT_EQ(h.count({"\"ev\":\"pref\"", "\"key\":\"level\""}), 1)
        << "the locked button stored nothing";
}

TEST(MenuSceneFile, TheShowroomCameraOrbitsThePointTruck) {
    SceneMenu h;
    Object& cam = *h.engine.find_path("/Showroom");
    // The distance of 8, the pitch of 15 and the speed of 0.5 belong to the fixture and must
    // change together with it. The yaw gains 0.5 * 250 * 0.02 = 2.5 degrees in one second.
    EXPECT_NEAR(distance(cam.position(), h.engine.find_path("/Garage/Point_Truck")->position()), 8,
                1e-4);
    auto& orbit = *cam.get<RotateAround>();
    EXPECT_NEAR(orbit.y, 15, 1e-3);
    float x0 = orbit.x;
    h.run_for(1.0);
    EXPECT_NEAR(orbit.x - x0, 0.5f * 250 * 0.02f, 0.01);
}

TEST(MenuSceneFile, TheReturnFromACompletedLevelGoesStraightOnToTheNext) {
    // Level 12 belongs to the second mode, whose last level is 19, so 13 is next. The constructor
    // has already run start-up, which is why both values can be checked without a tap.
    SceneMenu h({{"IsNext", 1}, {"level", 12}});
    EXPECT_EQ(h.pref("level"), 13);
    EXPECT_EQ(h.pref("IsNext"), 0);
    h.run_for(3.0);
    EXPECT_EQ(h.engine.scene_name(), "Gameplay");
    EXPECT_EQ(h.engine.fault_count(), 0u);
}

TEST(MenuSceneFile, TheGarageNeedsDistinctTruckNames) {
    // Both trucks are called "T" under different parents, so their paths differ but their names
    // collide. Ownership is stored by name, as in "TipperIsUnlock", and two trucks called "T"
    // would share one key.
    std::vector<SceneError> errors;
    std::string text = R"({"scene": "M", "objects": [
        {"name": "A", "children": [{"name": "T"}]}, {"name": "B", "children": [{"name": "T"}]},
        {"name": "Menu", "components": {"MM_Manager": {"Vehicles": ["/A/T", "/B/T"]}}}]})";
    // No SceneMenu is built here, so the test registers the class itself; the parser needs it to
    // check "Vehicles".
    register_menu_scripts();
    EXPECT_EQ(SceneFile::parse(text, "m.json", errors), nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].text().find("Vehicles"), std::string::npos) << errors[0].text();
}

}  // namespace
}  // namespace hl::test
