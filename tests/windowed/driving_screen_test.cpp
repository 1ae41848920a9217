// The shipped driving screen in a real window, as a player sees it: the
// speedometer clear of the pedals and the minimap, pedals with their names,
// the light switch showing its own colours, a penalty message under a
// warning sign, and nothing of the driving screen over a police stop.
#include "level/GameManager.h"
#include "platform/ui/ui.h"
#include "truck/Penalty_Notice.h"
#include "truck/Truck_Collision.h"
#include "windowed_fixture.h"

namespace hl::test {
namespace {

using DrivingScreenWindow = WindowedTest;

bool white(Color c) {
    return luminance(c) > 0.85f;
}
bool greenish(Color c) {
    return c.g > 0.45f && c.g > c.r + 0.2f && c.g > c.b + 0.15f;
}
bool readout_red(Color c) {
    return c.r > 0.55f && c.r > c.g + 0.3f && c.r > c.b + 0.3f;
}
bool warning_yellow(Color c) {
    return c.r > 0.85f && c.g > 0.65f && c.b < 0.4f;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
float area(const Rect& r) {
    return r.w * r.h;
}

TEST_F(DrivingScreenWindow, ReadoutsPedalsAndTheLightSwitchAsAPlayerSeesThem) {
    auto g = open(kShipped, {{"level", 0}, {"Car_no", 0}});
    ASSERT_TRUE(g && g->started);
    g->frames(20);
    frontend::Image off = g->shot("driving_screen_lights_off");

    const Rect speedo = g->rect("/Canvas/HUD/Speedo");
    for (const char* other :
         {"/Vex_Canvas/Pedals/Gas", "/Vex_Canvas/Pedals/Brake", "/Canvas/Mini_map",
          "/Vex_Canvas/Buttons/Steer_Left", "/Vex_Canvas/Buttons/Steer_Right"})
        EXPECT_FALSE(overlap(speedo, g->rect(other))) << "the speedometer is clear of " << other;
    EXPECT_GT(count_in(off, g->rect("/Canvas/HUD/Speedo/Speed"), white), 40)
        << "the speed's digits";
    EXPECT_GT(count_in(off, g->rect("/Canvas/HUD/Speedo/Gear"), white), 20) << "the gear";
    for (const char* tag : {"/Vex_Canvas/Pedals/Gas/Tag", "/Vex_Canvas/Pedals/Brake/Tag"})
        EXPECT_GT(count_in(off, g->rect(tag), white), 30) << "the pedal's name on " << tag;
    EXPECT_GT(count_in(off, g->rect("/Canvas/HUD/Penalty_Box/Icon"), warning_yellow), 100)
        << "the counter's icon is a yellow warning sign";

    const Rect lights = g->rect("/Canvas/HUD/Start_btn");
    EXPECT_GT(count_in(off, lights, readout_red), area(lights) * 0.4f) << "off: a red face";
    GameManager::Instance->Image_Change();
    g->frames(2);
    frontend::Image on = g->shot("driving_screen_lights_on");
    EXPECT_GT(count_in(on, lights, greenish), area(lights) * 0.4f)
        << "on: a green face, not darkened by a tint";
    EXPECT_GT(mean_luminance(on, lights), 0.35f);
    EXPECT_TRUE(g->obj("/Rookie_Flatbed/Headlights").active_self()) << "and the headlights are on";
}

TEST_F(DrivingScreenWindow, APenaltyMessageShowsWhatHappened) {
    auto g = open(kShipped, {{"level", 0}, {"Car_no", 0}});
    ASSERT_TRUE(g && g->started);
    g->frames(5);
    g->obj("/Canvas/Penalty_Note")
        .get<Penalty_Notice>()
        ->show("Crash", 1, Truck_Collision::kPenaltyLimit);
    g->frames(2);
    frontend::Image img = g->shot("driving_penalty_message");
    EXPECT_GT(count_in(img, g->rect("/Canvas/Penalty_Note/Banner/Text"), white), 100)
        << "the message's words";
    EXPECT_GT(count_in(img, g->rect("/Canvas/Penalty_Note/Banner/Icon"), warning_yellow), 80);
}

TEST_F(DrivingScreenWindow, NothingOfTheDrivingScreenOverAPoliceStop) {
    auto g = open(kShipped, {{"level", 0}, {"Car_no", 0}});
    ASSERT_TRUE(g && g->started);
    g->frames(5);
    const Rect lights = g->rect("/Canvas/HUD/Start_btn"), route = g->rect("/Canvas/HUD/Route_Hint"),
               control_switch = g->rect("/Canvas/HUD/Control_Switch");
    Truck_Collision& truck = *GameManager::Instance->Trucks->get<Truck_Collision>();
    truck.start(truck.Police_Car_Level_1());
    g->frames(120);  // 2 s: the cut scene, without the overlay
    frontend::Image cut = g->shot("driving_police_stop_cut_scene");
    EXPECT_LT(count_in(cut, lights, readout_red), 5) << "no light switch";
    EXPECT_LT(count_in(cut, route, white), 5) << "no route button";
    EXPECT_LT(count_in(cut, control_switch, white), 5) << "no control switch";
    g->frames(210);  // 5.5 s: the check, under the overlay and its bars
    frontend::Image check = g->shot("driving_police_stop_check");
    // The countdown, the pause button, the speedometer, the pedals and the
    // steering all lie where the bars are: the bars stay black.
    const Rect top_bar = g->rect("/Canvas/Black_Panel/Bar_Top"),
               bottom_bar = g->rect("/Canvas/Black_Panel/Bar_Bottom");
    EXPECT_LT(mean_luminance(check, top_bar), 0.02f) << "nothing drawn over the top bar";
    EXPECT_LT(mean_luminance(check, bottom_bar), 0.02f) << "nothing drawn over the bottom bar";
    EXPECT_GT(count_in(check, g->rect("/Canvas/Security_Checking/Title"), white), 100)
        << "the check's own title shows";
}

}  // namespace
}  // namespace hl::test
