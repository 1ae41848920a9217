/*
 * Builds the gameplay scene object by object and wires the created objects into the fields of its
 * two managers, GameManager and GP_Manager. GameplayRun registers that build under the scene name
 * "Gameplay", so loading that name again runs it afresh with the same options. The managers are
 * made first because the later builders fill their fields, and the outcome panels come last
 * because they hang under the "/Canvas" object made with the driving view. Tests then step the
 * engine and find objects by path, so a name changed here breaks the tests that look it up.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include "platform/ads/ad_service.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/kit.h"

namespace hl::test {

namespace {

// Level root i and start point i are matched only by their position in the two lists. Each start
// differs in place and heading, so a test can tell which one was used: index 3 lies at (30, 0.5,
// -3) and is turned 30 degrees about y.
void build_levels(HubBuilder& b, GameManager& gm) {
    Object& levels = b.make("Levels");
    b.row(gm.Levelno, levels, "Level_", kLevels, true);
    Object& starts = b.make("Start");
    for (int i = 0; i < kLevels; ++i) {
        Object& p = b.make("Point_" + std::to_string(i), &starts);
        p.set_local_position(fixture_start(i));
        p.set_local_rotation(Quat::euler_deg(0, 10.0f * i, 0));
        gm.Startingpoint.push_back(&p);
    }
}

void build_trucks(HubBuilder& b, GameManager& gm, const FixtureOptions& o) {
    Object& trucks = b.make("Trucks");
    for (int t = 0; t < 2; ++t) {
        Object& truck = b.make("Truck_" + std::to_string(t), &trucks, false);
        if (o.truck_bodies) truck.add<RigidBody>();
        if (o.kit_camera) {
            truck.add<VehicleController>();
            truck.add<VehicleCameraConfig>();
        }
        Object& cargo = b.make("Cargo", &truck);
        for (int i = 0; i < kCargoPieces; ++i) b.make("Piece_" + std::to_string(i), &cargo, false);
        // Both lists grow in the same pass, so one truck index picks the truck and its own cargo
        // holder: index 1 gives Truck_1 and "/Trucks/Truck_1/Cargo".
        gm.Truckno.push_back(&truck);
        gm.Truck_Asset.push_back(&cargo);
    }
}

void build_view(HubBuilder& b, GameManager& gm, const FixtureOptions& o) {
    Object& canvas = b.make("Vex_Canvas");
    if (o.with_controls) {
        auto& controls = canvas.add<VehicleControlSet>();
        b.row(controls.schemes, canvas, "Scheme_", VehicleControlSet::kSchemeCount, true);
    }
    b.bind(gm.Vex_Canvas, &canvas);
    Object& camera = b.make("Vex_Camera");
    // The follow_camera option has an effect only together with kit_camera.
    if (o.kit_camera && o.follow_camera) camera.add<VehicleCamera>();
    b.bind(gm.Vex_Camera, &camera);
    Object& map = b.make("Mini_map");
    map.add<Minimap>();
    b.bind(gm.Mini_map, &map);
    b.bind(gm.Envionment, &b.make("Envionment", nullptr, false));
    b.bind(gm.I_Shape, &b.make("I_Shape"));

    // This canvas is a root apart from "Vex_Canvas", so the black panel and the labels can stay up
    // while the driving controls are hidden.
    Object& ui = b.make("Canvas");
    b.bind(gm.m_timerLabel, b.label(ui, "Timer", "timer"));
    b.bind(gm.Edit_Time_Text, b.label(ui, "Edit_Time", "edit"));
    b.bind(gm.Level_NO_Text_UI, b.label(ui, "Level_No", "level"));
    Object& start_btn = b.make("Start_btn", &ui);
    start_btn.add<Image>();
    b.bind(gm.Start_btn, &start_btn);
    // The sprites get names because the button test tells them apart by name alone.
    gm.Red_S.name = "red";
    gm.Green_S.name = "green";
    b.bind(gm.Black_Panel, &b.make("Black_Panel", &ui, false));
}

void build_sounds(HubBuilder& b, GameManager& gm) {
    Object& music = b.make("Music");
    // The order matters: entry 0 is the music expected for level indices 0 to 9, entry 1 the music
    // for 10 to 19.
    gm.Gp_Music.push_back(b.sound(music, "Cargo"));
    gm.Gp_Music.push_back(b.sound(music, "Parking"));
    Object& sounds = b.make("Sounds");
    b.bind(gm.Fail_Sound, b.sound(sounds, "Fail"));
    b.bind(gm.Car_Accident, b.sound(sounds, "Car_Accident"));
    b.bind(gm.Truck_Stone_Accident, b.sound(sounds, "Stone"));
    b.bind(gm.Crane_Sound, b.sound(sounds, "Crane"));
}

void build_openings(HubBuilder& b, GameManager& gm) {
    Object& op = b.make("Openings");
    b.bind(gm.Truck_Accident_Level_4, &b.make("Accident_4", &op, false));
    b.bind(gm.Ending_Level_4, &b.make("Ending_4", &op));
    b.bind(gm.Truck_Level4_End_Accident, &b.make("Wreck_4", &op));
    b.row(gm.Hit_Start_Level_Start, op, "Loading_", 4, true);
    // The animators start switched off, so a test can see the frame in which an opening enables
    // one.
    for (auto& loading : gm.Hit_Start_Level_Start) loading->add<Animator>().set_enabled(false);
    b.row(gm.WoodBox_All_ITem_Start, op, "Waiting_", 4, true);
    for (auto* list :
         {&gm.Level_8_Truck_Accident_Animation, &gm.Level_9_Truck_Accident_Animation}) {
        // The list's address decides the prefix, giving paths such as "/Openings/L8_0" and
        // "/Openings/L9_0".
        std::string prefix = list == &gm.Level_8_Truck_Accident_Animation ? "L8_" : "L9_";
        b.row(*list, op, prefix, 3, true);
        (*list)[0]->set_active(false);
    }
}

void build_outcome(HubBuilder& b, GP_Manager& gp, GameManager& gm) {
    // Needs build_view to have run, since the path is looked up and used at once.
    Object& ui = *b.engine.find_path("/Canvas");
    b.bind(gp.Paused_Panel, &b.make("Paused_Panel", &ui, false));
    Object& complete = b.make("Complete_Panel", &ui, false);
    b.bind(gp.Complete_Panel, &complete);
    b.bind(gp.Completecointext, b.label(complete, "Coins", "coins"));
    Object& fail = b.make("Fail_Panel", &ui, false);
    b.bind(gp.Fail_Panel, &fail);
    // This label sits on the fail panel but belongs to GameManager, whose countdown writes it.
    b.bind(gm.Edit_Time_Text_Fail_Panel, b.label(fail, "Time", "fail-time"));
    b.bind(gp.Check_Point_Trigger, &b.make("Check_Point_Trigger", &ui, false));
    for (int i = 0; i < kLevels; ++i) gp.Coins.push_back(fixture_reward(i));
}

}  // namespace

void build_gameplay(Engine& e, const FixtureOptions& o) {
    HubBuilder b(e);
    if (o.with_ads) b.make("Ads").add<AdService>();
    auto& gm = b.make("Hub").add<GameManager>();
    auto& gp = b.make("GP").add<GP_Manager>();
    build_levels(b, gm);
    build_trucks(b, gm, o);
    build_view(b, gm, o);
    build_sounds(b, gm);
    build_openings(b, gm);
    build_outcome(b, gp, gm);
}

GameplayRun::GameplayRun(PrefMap store, FixtureOptions o, int64_t frame_us) : frame_us_(frame_us) {
    Engine& e = h.engine;
    // The store is filled before the scene loads, so the level setup already reads the test's
    // values.
    e.prefs().replace_all(std::move(store));
    // The backend shares `saved` with the test, which can then tell a durable value from one that
    // is only set in memory.
    e.prefs().set_backend(std::make_unique<SavedStore>(saved));
    // The options are captured by value because the scene can be built again long after the
    // constructor has returned.
    e.register_scene("Gameplay", [o](Engine& en) { build_gameplay(en, o); });
    e.register_scene("MainMenu", [](Engine& en) { en.create("Menu"); });
    e.load_scene_now("Gameplay");
    h.journal.clear();  // the build's own lines say nothing about play
}

void GameplayRun::run_to(double t) {
    const int64_t end = to_us(t);
    // The first frame runs the setup at time 0, before the clock moves.
    if (!started_) step();
    while (h.engine.clock().game_us() < end) step();
}

std::string GameplayRun::text(std::string_view path) const {
    Text* t = obj(path).get<Text>();
    // Throwing keeps a missing Text from passing as an empty label.
    if (!t) throw Fault("no Text on " + std::string(path));
    return t->text();
}

// Held means that the truck's body is kinematic. The truck must have a body, so this cannot be
// used with truck_bodies off.
bool GameplayRun::held(int truck) const {
    return obj("/Trucks/Truck_" + std::to_string(truck)).get<RigidBody>()->is_kinematic();
}

}  // namespace hl::test
