// The driving controls end to end, in a scene file: the game manager sets up
// a Parking level, the pedals feed the kit's control set, and through it the
// truck's controller, frame by frame; the
// brake pedal's bound press and release hold the truck, and the pause panel
// pauses sound around its ad requests.
#include <gtest/gtest.h>

#include "controls/Vex_UIController.h"
#include "controls/register.h"
#include "controls_fixture.h"
#include "level/GameManager.h"
#include "level/register.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio.h"
#include "platform/classes/classes.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/kit.h"

namespace hl::test {
namespace {

struct DrivingScene {
    DrivingScene() {
        register_platform_classes();
        register_vehicle_classes();
        register_level_scripts();
        register_controls_scripts();
        h.engine.prefs().replace_all({{"level", 10}, {"Car_no", 0}});
        load_scene_file(h.engine, std::string(HL_TEST_DATA) + "/fixtures/driving.json");
        step();
    }
    /// One frame, and what the truck's controller was given in it.
    void step() {
        h.frames(1, 50000);
        const VehicleInput& in = truck().input;
        read.push_back({in.gas, in.brake});
    }
    Object& obj(const char* path) const { return *h.engine.find_path(path); }
    VehicleController& truck() const { return *obj("/Trucks/Truck_0").get<VehicleController>(); }

    /// A finger on or off a pedal, routed by the UI to the front-most
    /// element at its centre.
    void finger(const char* path, bool down) {
        std::string why;
        ASSERT_TRUE(down ? ui.down(obj(path), &why) : ui.up(obj(path), &why)) << why;
    }

    Harness h;
    UiSystem ui{h.engine};
    HouseAds board{h.engine};
    std::vector<std::pair<float, float>> read;
};

TEST(DrivingScene, PedalsDriveTheTruckFrameByFrameAndTheBrakeHoldsItInTheJournal) {
    DrivingScene s;
    EXPECT_TRUE(s.truck().fed_by_control_set());
    ASSERT_EQ(s.h.count({"\"ev\":\"fault\""}), 0) << s.h.journal.back();
    ASSERT_EQ(GameManager::Instance->Trucks.get_or_null(), &s.obj("/Trucks/Truck_0"));

    s.finger("/Vex_Canvas/Gas", true);
    for (int i = 0; i < 4; ++i) s.step();
    s.finger("/Vex_Canvas/Gas", false);
    s.finger("/Vex_Canvas/Brake", true);  // at 0.2 s
    for (int i = 0; i < 4; ++i) s.step();
    s.finger("/Vex_Canvas/Brake", false);  // at 0.4 s
    s.step();

    using Reads = std::vector<std::pair<float, float>>;
    const Reads expected = {{0, 0},       {0.1f, 0},    {0.2f, 0},    {0.3f, 0}, {0.4f, 0},
                            {0.3f, 0.1f}, {0.2f, 0.2f}, {0.1f, 0.3f}, {0, 0.4f}, {0, 0.3f}};
    const Reads& read = s.read;
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(read[i].first, expected[i].first, 1e-4);
        EXPECT_NEAR(read[i].second, expected[i].second, 1e-4);
    }
    s.h.run_for(1, 50000);
    using Changes = std::vector<std::pair<double, double>>;
    EXPECT_EQ(drag_changes(s.h, "/Trucks/Truck_0", "drag"),
              (Changes{{0.2, 3}, {0.4, 0.05}, {1.2, 0.05}}));
    EXPECT_EQ(drag_changes(s.h, "/Trucks/Truck_0", "angular_drag"),
              (Changes{{0.2, 3}, {0.4, 0.01}, {1.2, 0.01}}));
    EXPECT_EQ(s.h.count({"\"ev\":\"fault\""}), 0);
}

TEST(DrivingScene, ThePausePanelPausesSoundAroundItsAdRequestsAndNoAdCoversTheControls) {
    DrivingScene s;
    const std::size_t mark = s.h.journal.size();
    s.obj("/Canvas/Pause_Panel").set_active(true);
    EXPECT_TRUE(Audio::paused(s.h.engine));
    s.step();
    s.obj("/Canvas/Pause_Panel").set_active(false);
    EXPECT_FALSE(Audio::paused(s.h.engine));

    std::vector<std::string> ops;
    for (const std::string& l : lines_since(s.h, mark, {"sound", "ad"}))
        ops.push_back(l.substr(l.find("\"op\"")));
    EXPECT_EQ(ops, (std::vector<std::string>{
                       "\"op\":\"global_pause\",\"value\":true}",
                       "\"op\":\"ShowRectangleBannerBottomLeft\"}", "\"op\":\"ShowInterstitial\"}",
                       "\"op\":\"global_pause\",\"value\":false}", "\"op\":\"HideAllBanners\"}"}));
    EXPECT_EQ(s.h.count({"\"ev\":\"ad_view\"", "\"op\":\"decline\"", "\"why\":\"driving\""}), 2);
    EXPECT_FALSE(s.board.view().any());
}

}  // namespace
}  // namespace hl::test
