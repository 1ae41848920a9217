#include "fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ads/ad_service.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/kit.h"

namespace hl::test {

namespace {

Object& make(Engine& e, std::string name, Object* parent = nullptr, bool active = true) {
    Object& o = e.create(std::move(name), parent);
    if (!active) o.set_active(false);
    return o;
}

Ref<AudioSource> sound(Engine& e, Object& parent, const std::string& name) {
    auto& s = make(e, name, &parent).add<AudioSource>();
    s.clip.name = name;
    return &s;
}

Ref<Text> label(Engine& e, Object& parent, const std::string& name, const std::string& initial) {
    auto& t = make(e, name, &parent).add<Text>();
    t.set_text(initial);
    return &t;
}

// Appends to a bound list, so the list keeps the field name it was bound
// under (faults name it).
void row(List<Ref<Object>>& out, Engine& e, Object& parent, const std::string& prefix, int n, bool active) {
    for (int i = 0; i < n; ++i) out.push_back(&make(e, prefix + std::to_string(i), &parent, active));
}

// Fills a bound reference, keeping its field name.
template <class T>
void bind(Ref<T>& r, T* target) {
    r = Ref<T>(target, r.field());
}
template <class T>
void bind(Ref<T>& r, const Ref<T>& target) {
    bind(r, target.get_or_null());
}

void build_levels(Engine& e, GameManager& gm) {
    Object& levels = make(e, "Levels");
    row(gm.Levelno, e, levels, "Level_", kLevels, true);
    Object& starts = make(e, "Start");
    for (int i = 0; i < kLevels; ++i) {
        Object& p = make(e, "Point_" + std::to_string(i), &starts);
        p.set_local_position(fixture_start(i));
        p.set_local_rotation(Quat::euler_deg(0, 10.0f * i, 0));
        gm.Startingpoint.push_back(&p);
    }
}

void build_trucks(Engine& e, GameManager& gm, const FixtureOptions& o) {
    Object& trucks = make(e, "Trucks");
    for (int t = 0; t < 2; ++t) {
        Object& truck = make(e, "Truck_" + std::to_string(t), &trucks, false);
        if (o.truck_bodies) truck.add<RigidBody>();
        if (o.kit_camera) {
            truck.add<VehicleController>();
            truck.add<VehicleCameraConfig>();
        }
        Object& cargo = make(e, "Cargo", &truck);
        for (int i = 0; i < kCargoPieces; ++i) make(e, "Piece_" + std::to_string(i), &cargo, false);
        gm.Truckno.push_back(&truck);
        gm.Truck_Asset.push_back(&cargo);
    }
}

void build_view(Engine& e, GameManager& gm, const FixtureOptions& o) {
    Object& canvas = make(e, "Vex_Canvas");
    if (o.with_controls) {
        auto& controls = canvas.add<VehicleControlSet>();
        row(controls.schemes, e, canvas, "Scheme_", VehicleControlSet::kSchemeCount, true);
    }
    bind(gm.Vex_Canvas, &canvas);
    Object& camera = make(e, "Vex_Camera");
    if (o.kit_camera && o.follow_camera) camera.add<VehicleCamera>();
    bind(gm.Vex_Camera, &camera);
    Object& map = make(e, "Mini_map");
    map.add<Minimap>();
    bind(gm.Mini_map, &map);
    bind(gm.Envionment, &make(e, "Envionment", nullptr, false));
    bind(gm.I_Shape, &make(e, "I_Shape"));

    Object& ui = make(e, "Canvas");
    bind(gm.m_timerLabel, label(e, ui, "Timer", "timer"));
    bind(gm.Edit_Time_Text, label(e, ui, "Edit_Time", "edit"));
    bind(gm.Level_NO_Text_UI, label(e, ui, "Level_No", "level"));
    Object& start_btn = make(e, "Start_btn", &ui);
    start_btn.add<Image>();
    bind(gm.Start_btn, &start_btn);
    gm.Red_S.name = "red";
    gm.Green_S.name = "green";
    bind(gm.Black_Panel, &make(e, "Black_Panel", &ui, false));
}

void build_sounds(Engine& e, GameManager& gm) {
    Object& music = make(e, "Music");
    gm.Gp_Music.push_back(sound(e, music, "Cargo"));
    gm.Gp_Music.push_back(sound(e, music, "Parking"));
    Object& sounds = make(e, "Sounds");
    bind(gm.Fail_Sound, sound(e, sounds, "Fail"));
    bind(gm.Car_Accident, sound(e, sounds, "Car_Accident"));
    bind(gm.Truck_Stone_Accident, sound(e, sounds, "Stone"));
    bind(gm.Crane_Sound, sound(e, sounds, "Crane"));
}

void build_openings(Engine& e, GameManager& gm) {
    Object& op = make(e, "Openings");
    bind(gm.Truck_Accident_Level_4, &make(e, "Accident_4", &op, false));
    bind(gm.Ending_Level_4, &make(e, "Ending_4", &op));
    bind(gm.Truck_Level4_End_Accident, &make(e, "Wreck_4", &op));
    row(gm.Hit_Start_Level_Start, e, op, "Loading_", 4, true);
    for (auto& loading : gm.Hit_Start_Level_Start) loading->add<Animator>().set_enabled(false);
    row(gm.WoodBox_All_ITem_Start, e, op, "Waiting_", 4, true);
    for (auto* list : {&gm.Level_8_Truck_Accident_Animation, &gm.Level_9_Truck_Accident_Animation}) {
        std::string prefix = list == &gm.Level_8_Truck_Accident_Animation ? "L8_" : "L9_";
        row(*list, e, op, prefix, 3, true);
        (*list)[0]->set_active(false);
    }
}

void build_outcome(Engine& e, GP_Manager& gp, GameManager& gm) {
    Object& ui = *e.find_path("/Canvas");
    bind(gp.Paused_Panel, &make(e, "Paused_Panel", &ui, false));
    Object& complete = make(e, "Complete_Panel", &ui, false);
    bind(gp.Complete_Panel, &complete);
    bind(gp.Completecointext, label(e, complete, "Coins", "coins"));
    Object& fail = make(e, "Fail_Panel", &ui, false);
    bind(gp.Fail_Panel, &fail);
    bind(gm.Edit_Time_Text_Fail_Panel, label(e, fail, "Time", "fail-time"));
    bind(gp.Check_Point_Trigger, &make(e, "Check_Point_Trigger", &ui, false));
    for (int i = 0; i < kLevels; ++i) gp.Coins.push_back(fixture_reward(i));
}

}  // namespace

void build_gameplay(Engine& e, const FixtureOptions& o) {
    if (o.with_ads) make(e, "Ads").add<AdService>();
    auto& gm = make(e, "Hub").add<GameManager>();
    auto& gp = make(e, "GP").add<GP_Manager>();
    build_levels(e, gm);
    build_trucks(e, gm, o);
    build_view(e, gm, o);
    build_sounds(e, gm);
    build_openings(e, gm);
    build_outcome(e, gp, gm);
}

GameplayRun::GameplayRun(PrefMap store, FixtureOptions o, int64_t frame_us) : frame_us_(frame_us) {
    Engine& e = h.engine;
    e.prefs().replace_all(std::move(store));
    e.prefs().set_backend(std::make_unique<SavedStore>(saved));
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

GameManager& GameplayRun::gm() const {
    GameManager* g = obj("/Hub").get<GameManager>();
    if (!g) throw Fault("no GameManager on /Hub");
    return *g;
}

GP_Manager& GameplayRun::gp() const {
    GP_Manager* g = obj("/GP").get<GP_Manager>();
    if (!g) throw Fault("no GP_Manager on /GP");
    return *g;
}

Object& GameplayRun::obj(std::string_view path) const {
    Object* o = h.engine.find_path(path);
    if (!o) throw Fault("fixture has no object " + std::string(path));
    return *o;
}

std::string GameplayRun::text(std::string_view path) const {
    Text* t = obj(path).get<Text>();
    if (!t) throw Fault("no Text on " + std::string(path));
    return t->text();
}

bool GameplayRun::held(int truck) const {
    return obj("/Trucks/Truck_" + std::to_string(truck)).get<RigidBody>()->is_kinematic();
}

std::vector<double> GameplayRun::times_of(const std::vector<JournalPiece>& parts) const {
    std::vector<double> out;
    for (const std::string& line : h.lines_with(parts)) {
        out.push_back(number_of(line, "t"));
    }
    return out;
}

}  // namespace hl::test
