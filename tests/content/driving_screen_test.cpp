// The driving screen of the shipped gameplay scene tells the player what the
// truck does: its speed and gear, the headlights it has on, and it keeps out
// of the way while a sequence has the view.
#include "controls/Driving_Screen.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/drive.h"
#include "controls/Speed_Readout.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"
#include "truck/Truck_Collision.h"

namespace hl::test {
namespace {

/// The texts a label was given, in journal order.
std::vector<std::string> texts_of(const GameRun& run, const std::string& path) {
    // Collected across the whole journal, so the result holds texts from set-up as well as from
    // the stretch a test plays; a label never written gives an empty list.
    std::vector<std::string> out;
    for (const std::string& l : run.journal) {
        // Each journal line must be a JSON object of its own: parse throws on anything else, which
        // fails the test instead of skipping the line.
        const auto j = nlohmann::json::parse(l);
        // The empty defaults let events without these keys fall through, since they match neither
        // "text" nor a real path.
        if (j.value("ev", "") == "text" && j.value("path", "") == path)
            out.push_back(j.value("value", ""));
    }
    return out;
}

// Neutral needs three things at once: a forward gear, no speed and no gas. The first and fifth
// rows differ only in gear and give N and R, while the last has no gas either but still rolls, so
// it keeps its 2.
TEST(SpeedReadout, ShowsWholeKmhAndTheGear) {
    struct Case {
        int gear;
        float kmh, gas;
        const char* speed;
        const char* shown;
    } cases[] = {
        {1, 0.0f, 0.0f, "0", "N"},    // standing, no gas: neutral
        {1, 0.4f, 0.5f, "0", "1"},    // pulling away
        {3, 42.6f, 1.0f, "43", "3"},  // rounded, not cut
        {-1, -7.2f, 0.0f, "7", "R"},  // backwards reads positive
        {-1, 0.0f, 0.0f, "0", "R"},   // reverse engaged at a standstill
        {2, 30.0f, 0.0f, "30", "2"},  // coasting keeps its gear
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Speed_Readout::speed_text(c.kmh), c.speed) << c.kmh;
        EXPECT_EQ(Speed_Readout::gear_text(c.gear, c.kmh, c.gas), c.shown)
            << c.gear << " at " << c.kmh;
    }
}

// The run is started with the autopilot on, so the speed changes without any scripted input.
TEST(SpeedReadout, TheJournalGetsALineOnlyWhenTheShownValueChanges) {
    GameRun run("Gameplay", {{"level", 0}, {"Car_no", 0}}, true);
    ASSERT_TRUE(run.started);
    run.run_for(8.0);
    const auto speeds = texts_of(run, "/Canvas/HUD/Speedo/Speed");
    const auto gears = texts_of(run, "/Canvas/HUD/Speedo/Gear/Label");
    // The neighbour checks below pass trivially on a short list, so enough lines must exist first;
    // this stops the test if they don't.
    ASSERT_GE(speeds.size(), 5u) << "the autopilot drives off, so the speed changes";
    EXPECT_FALSE(gears.empty());
    // Only neighbours are compared: a speed may come back later, as in 41, 42, 41, but the same
    // text twice in a row means a line was written with no change.
    for (std::size_t i = 1; i < speeds.size(); ++i)
        EXPECT_NE(speeds[i], speeds[i - 1]) << "line " << i;
    for (std::size_t i = 1; i < gears.size(); ++i)
        EXPECT_NE(gears[i], gears[i - 1]) << "line " << i;
    // Eight seconds at 60 frames a second are 480 frames, so the limit is 240 lines, half of what
    // one line a frame would give.
    EXPECT_LT(speeds.size(), 8u * 60u / 2u) << "not a line every frame";
}

/// Every element of the driving screen that a player could see or press.
struct Screen {
    bool hud, controls_drawn;
};
Screen screen(GameRun& run) {
    const Object& hud = *run.engine().find_path("/Canvas/HUD");
    const Object& vex = *run.engine().find_path("/Vex_Canvas");
    // The controls can vanish in two ways, by their object going inactive or by the Canvas
    // component alone being off, so both are asked.
    return {hud.active_in_hierarchy(), vex.active_in_hierarchy() && vex.get<Canvas>()->is_active()};
}

// Both times in a case count from just after the first frame of the sequence, and back_after must
// be the larger: the finish is checked at 1 s, then run another 2.5 s to reach 3.5 s.
TEST(DrivingScreen, HiddenThroughAPoliceStopAndAFinishAndBackAfter) {
    struct Case {
        const char* name;
        Routine (Truck_Collision::*sequence)();
        double during, back_after;
    } cases[] = {
        {"police stop", &Truck_Collision::Police_Car_Level_1, 5.0,
         15.0},  // overlay, then the cut scene
        {"finish", &Truck_Collision::Hit_End_lvl1, 1.0,
         3.5},  // the controls stay under the overlay
        {"cut scene", &Truck_Collision::Collision_Car_Level_1, 5.0, 10.5},
    };
    for (const Case& c : cases) {
        // A fresh run for each case keeps one sequence's leftovers out of the next.
        GameRun run("Gameplay", {{"level", 0}, {"Car_no", 0}});
        ASSERT_TRUE(run.started);
        run.run_for(1.0);
        // Without this starting point, a screen that was never shown would pass the hidden checks.
        ASSERT_TRUE(screen(run).hud && screen(run).controls_drawn) << c.name;
        Truck_Collision& truck = *GameManager::Instance->Trucks->get<Truck_Collision>();
        // The sequence is started directly on the truck's own component, so the truck needn't be
        // driven to whatever sets it off.
        truck.start((truck.*c.sequence)());
        run.run_for(1.0 / 60);
        EXPECT_FALSE(screen(run).hud) << c.name << ": at once";
        EXPECT_FALSE(screen(run).controls_drawn) << c.name << ": at once";
        run.run_for(c.during);
        EXPECT_FALSE(screen(run).hud) << c.name;
        EXPECT_FALSE(screen(run).controls_drawn) << c.name;
        run.run_for(c.back_after - c.during);
        EXPECT_TRUE(screen(run).hud) << c.name << ": the driving view is back";
        EXPECT_TRUE(screen(run).controls_drawn) << c.name << ": the driving view is back";
        EXPECT_EQ(run.lines_with("\"ev\":\"fault\""), std::vector<std::string>{}) << c.name;
    }
}

TEST(Headlights, TheSwitchShowsItsStateAndTheLampsFollowIt) {
    GameRun run("Gameplay", {{"level", 0}, {"Car_no", 1}});
    ASSERT_TRUE(run.started);
    run.run_for(0.5);
    // The path names one particular truck, so it has to change together with Car_no above.
    Object& lamps = *run.engine().find_path("/Harbour_Hauler/Headlights");
    const Image& face = *run.engine().find_path("/Canvas/HUD/Start_btn")->get<Image>();
    EXPECT_FALSE(lamps.active_self());
    // Starting from dark lamps, the third pass shows that they come on again after having been
    // switched off.
    for (bool on : {true, false, true}) {
        GameManager::Instance->Image_Change();
        run.run_for(1.0 / 60);
        EXPECT_EQ(lamps.active_self(), on);
        EXPECT_EQ(face.sprite.name, on ? "green_s" : "red_s");
    }
    // The face shows its own colours: no tint on the button, none in the
    // sprites' assets.
    EXPECT_EQ(face.color, (Color{1, 1, 1, 1}));
    const auto& sprites = scene_json("Gameplay")["assets"]["sprites"];
    for (const char* s : {"red_s", "green_s"})
        EXPECT_TRUE(sprites[s].is_string()) << s << " is a plain picture";
    EXPECT_FALSE(run.lines_with("\"path\":\"/Harbour_Hauler/Headlights\",\"value\":true").empty());
}

TEST(DrivingScreen, TheSpeedometerAndThePenaltyMessageCoverNoOtherPartAtEveryWindowSize) {
    GameRun run("Gameplay", {{"level", 0}, {"Car_no", 0}});
    ASSERT_TRUE(run.started);
    run.run_for(0.1);
    UiSystem& ui = run.game().ui();
    const auto rect = [&](const char* path) {
        Rect r;
        // A fatal assertion can't be used in a lambda that returns a value, so a missing rectangle
        // is recorded as a failure and the checks carry on.
        EXPECT_TRUE(ui.rect_of(*run.engine().find_path(path), r)) << path;
        return r;
    };
    const auto overlap = [](const Rect& a, const Rect& b) {
        // The comparisons are strict, so parts that merely share an edge don't overlap: a part
        // from x 0 to 10 is clear of one starting at 10.
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (auto [w, h] :
         {std::pair{1280.0f, 720.0f}, {800.0f, 600.0f}, {640.0f, 900.0f}, {1920.0f, 1080.0f}}) {
        // Rectangles are copies taken for the current window size, so they are read again after
        // every resize.
        ui.set_window_size(w, h);
        const Rect speedo = rect("/Canvas/HUD/Speedo");
        EXPECT_TRUE(speedo.x >= 0 && speedo.y >= 0 && speedo.x + speedo.w <= w &&
                    speedo.y + speedo.h <= h);
        // The steering buttons and the wheel replace one another in play, yet both are checked, so
        // the speedometer stays clear whichever is chosen.
        for (const char* other :
             {"/Vex_Canvas/Pedals/Gas", "/Vex_Canvas/Pedals/Brake", "/Canvas/Mini_map",
              "/Vex_Canvas/Buttons/Steer_Left", "/Vex_Canvas/Buttons/Steer_Right",
              "/Vex_Canvas/Wheel/Steering_Wheel", "/Canvas/HUD/Start_btn"})
            EXPECT_FALSE(overlap(speedo, rect(other)))
                << w << "x" << h << ": the speedometer covers " << other;
        const Rect note = rect("/Canvas/Penalty_Note/Banner");
        for (const char* other :
             {"/Canvas/Mini_map", "/Canvas/HUD/Route_Hint", "/Canvas/HUD/Start_btn",
              "/Canvas/HUD/Control_Switch", "/Canvas/HUD/Timer", "/Canvas/Warning_Panel/Banner"})
            EXPECT_FALSE(overlap(note, rect(other)))
                << w << "x" << h << ": the penalty message covers " << other;
    }
}

TEST(Pedals, ToldApartByShapeAndName) {
    const auto& scene = scene_json("Gameplay");
    // Read straight from the scene's data, with no game running; the size is a width and height
    // pair, index 0 being the width.
    const auto size = [&](const char* path) {
        return find_object(scene, path)->at("components")["RectTransform"]["size"];
    };
    const auto brake = size("/Vex_Canvas/Pedals/Brake"), gas = size("/Vex_Canvas/Pedals/Gas");
    EXPECT_GT(brake[0].get<float>(), brake[1].get<float>()) << "the brake is wide";
    EXPECT_GT(gas[1].get<float>(), gas[0].get<float>()) << "the gas is tall";
    const auto word = [&](const char* path) {
        return find_object(scene, path)->at("components")["Text"]["text"].get<std::string>();
    };
    EXPECT_EQ(word("/Vex_Canvas/Pedals/Brake/Tag/Label"), "BRAKE");
    EXPECT_EQ(word("/Vex_Canvas/Pedals/Gas/Tag/Label"), "GAS");
}

}  // namespace
}  // namespace hl::test
