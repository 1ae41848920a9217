#include "fixture.h"

#include <cstdlib>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_camera.h"
#include "route/Line_Controller.h"
#include "route/Lr_Testing.h"
#include "route/MyPathManager.h"

namespace hl::test {

namespace {

Object& make(Engine& e, std::string name, Object* parent = nullptr, bool active = true) {
    Object& o = e.create(std::move(name), parent);
    if (!active) o.set_active(false);
    return o;
}

// Fills a bound reference, keeping the field name it was bound under.
template <class T>
void bind(Ref<T>& r, T* target) {
    r = Ref<T>(target, r.field());
}

Ref<AudioSource> sound(Engine& e, Object& parent, const std::string& name) {
    auto& s = make(e, name, &parent).add<AudioSource>();
    s.clip.name = name;
    return &s;
}

Ref<Text> label(Engine& e, Object& parent, const std::string& name) {
    return &make(e, name, &parent).add<Text>();
}

// Objects `prefix`0 .. `prefix`n-1 under `parent`, appended to a bound list.
void row(List<Ref<Object>>& out, Engine& e, Object& parent, const std::string& prefix, int n,
         bool active, bool animated = false) {
    for (int i = 0; i < n; ++i) {
        Object& o = make(e, prefix + std::to_string(i), &parent, active);
        if (animated) o.add<Animator>().set_enabled(false);
        out.push_back(&o);
    }
}

void build_levels(Engine& e, GameManager& gm) {
    Object& levels = make(e, "Levels");
    row(gm.Levelno, e, levels, "Level_", kLevels, true);
    Object& starts = make(e, "Start");
    for (int i = 0; i < kLevels; ++i) {
        Object& p = make(e, "Point_" + std::to_string(i), &starts);
        p.set_local_position({0.0f, 0.5f, -10.0f * i});
        gm.Startingpoint.push_back(&p);
    }
    bind(gm.Envionment, &make(e, "Envionment"));
    bind(gm.I_Shape, &make(e, "I_Shape"));
}

// Three trucks, as the garage lists them; only the chosen one is shown, as
// the level setup leaves it.
void build_trucks(Engine& e, GameManager& gm, const TruckSceneOptions& o) {
    Object& trucks = make(e, "Trucks");
    Object& ui = *e.find_path("/Canvas");
    Object& marker = make(e, "Crash_Marker", nullptr, false);
    for (int t = 0; t < kTrucks; ++t) {
        Object& truck = make(e, "Truck_" + std::to_string(t), &trucks, t == o.truck);
        truck.set_tag("Player");
        auto& body = truck.add<RigidBody>();
        body.mass = 8000.0f;
        body.use_gravity = false;  // the trucks glide: a speed once set holds
        truck.add<BoxCollider>().size = {2.5f, 3.0f, 8.0f};
        auto& tc = truck.add<Truck_Collision>();
        bind(tc.Hit_Car, &*label(e, ui, "Hit_Car_" + std::to_string(t)));
        bind(tc.PArticle_1, &marker);
        Object& cargo = make(e, "Cargo", &truck);
        for (int i = 0; i < kCargoPieces; ++i) make(e, "Piece_" + std::to_string(i), &cargo, false);
        gm.Truckno.push_back(&truck);
        gm.Truck_Asset.push_back(&cargo);
    }
    // What the level setup fills; its own setup fills the same again.
    Object& chosen = *gm.Truckno[o.truck];
    bind(gm.Trucks, &chosen);
    for (Object* piece : gm.Truck_Asset[o.truck]->children())
        gm.Wood.push_back(Ref<Object>(piece, "Wood"));
}

void build_view(Engine& e, GameManager& gm) {
    Object& view = make(e, "View");
    Object& camera = make(e, "Vex_Camera", &view);
    camera.add<Camera>();
    bind(camera.add<VehicleCamera>().target, gm.Trucks.get_or_null());
    bind(gm.Vex_Camera, &camera);
    bind(gm.Vex_Canvas, &make(e, "Vex_Canvas", &view));
    bind(gm.Mini_map, &make(e, "Mini_map", &view));
}

void build_ui(Engine& e, GameManager& gm, GP_Manager& gp) {
    Object& ui = make(e, "Canvas");
    bind(gm.m_timerLabel, &*label(e, ui, "Timer"));
    bind(gm.Edit_Time_Text, &*label(e, ui, "Edit_Time"));
    bind(gm.Level_NO_Text_UI, &*label(e, ui, "Level_No"));
    bind(gm.Black_Panel, &make(e, "Black_Panel", &ui, false));
    bind(gm.Warning_Panel, &make(e, "Warning_Panel", &ui, false));
    bind(gp.Paused_Panel, &make(e, "Paused_Panel", &ui, false));
    Object& complete = make(e, "Complete_Panel", &ui, false);
    bind(gp.Complete_Panel, &complete);
    bind(gp.Completecointext, &*label(e, complete, "Coins"));
    Object& fail = make(e, "Fail_Panel", &ui, false);
    bind(gp.Fail_Panel, &fail);
    bind(gm.Edit_Time_Text_Fail_Panel, &*label(e, fail, "Time"));
    bind(gp.Check_Point_Trigger, &make(e, "Check_Point_Trigger", &ui, false));
    for (int i = 0; i < kLevels; ++i) gp.Coins.push_back(100 * (i + 1));
}

void build_sounds(Engine& e, GameManager& gm) {
    Object& music = make(e, "Music");
    gm.Gp_Music.push_back(sound(e, music, "Cargo"));
    gm.Gp_Music.push_back(sound(e, music, "Parking"));
    Object& s = make(e, "Sounds");
    bind(gm.Fail_Sound, &*sound(e, s, "Fail"));
    bind(gm.Win_Sound, &*sound(e, s, "Win"));
    bind(gm.Check_Point_Sound, &*sound(e, s, "Check_Point"));
    bind(gm.Ouch_Sound, &*sound(e, s, "Ouch"));
    bind(gm.Alert, &*sound(e, s, "Alert"));
    bind(gm.Police_Siren, &*sound(e, s, "Siren"));
    bind(gm.Car_Accident, &*sound(e, s, "Car_Accident"));
}

// Everything the sequences show, hide and animate, under /Events.
void build_events(Engine& e, GameManager& gm) {
    Object& ev = make(e, "Events");
    row(gm.Confetti, e, ev, "Confetti_", kEntries, false);
    row(gm.WoodBox_All_ITem_End, e, ev, "Delivered_", kEntries, false);
    row(gm.Item_Load_Hit_End, e, ev, "Unloading_", kEntries, true, true);
    row(gm.Hit_Start_Level_Start, e, ev, "Loading_", kEntries, true, true);
    row(gm.WoodBox_All_ITem_Start, e, ev, "Waiting_", kEntries, true);
    row(gm.Police_Cut_Scene, e, ev, "Police_Scene_", kEntries, false);
    row(gm.Police_Men, e, ev, "Police_Men_", kEntries, false);
    row(gm.Confetti_Pack, e, ev, "Confetti_Pack_", kTrucks, false);
    row(gm.Camera_Truck, e, ev, "Finish_Camera_", kTrucks, false);
    bind(gm.Security_Checking, &make(e, "Security_Checking", &ev, false));
    bind(gm.Desert_Rock_level_4_End, &make(e, "Desert_Rock", &ev));
    bind(gm.Car_Destory_Level_1, &make(e, "Wrecked_Car", &ev, false));
    bind(gm.Level_1_Cut_Scene, &make(e, "Crash_Scene", &ev, false));
    bind(gm.Level_4_End_Animal, &make(e, "Animals_4", &ev, false));
    bind(gm.Level_5_Start_Animal_Animation, &make(e, "Animals_5", &ev, false));
    bind(gm.Level_6_Start_Animal_Animation, &make(e, "Animals_6", &ev, false));
    bind(gm.Level_8_Start_Animal_Animation, &make(e, "Animals_8", &ev, false));
    bind(gm.Spark_HIT_Particle_Truck_1, &make(e, "Spark_1", &ev, false));
    bind(gm.Spark_HIT_Particle_Truck_2, &make(e, "Spark_2", &ev, false));
    bind(gm.Spark_HIT_Particle_Truck_3, &make(e, "Spark_3", &ev, false));
}

// Level 0's route: three checkpoints and a line over four waypoints.
void build_route(Engine& e) {
    Object& route = make(e, "Route");
    auto& path = route.add<MyPathManager>();
    Object& checkpoints = make(e, "Checkpoints");
    for (int l = 0; l < kLevels; ++l) {
        Object& group = make(e, "Level_" + std::to_string(l), &checkpoints);
        for (int c = 0; c < 3; ++c)
            make(e, "CP_" + std::to_string(c), &group).set_tag("Check_point");
        path.CheckPointManage.push_back(&group);
    }
    Object& line = make(e, "Line");
    line.add<LineDrawer>();
    auto& controller = line.add<Line_Controller>();
    auto& feeder = make(e, "Feeder").add<Lr_Testing>();
    Object& waypoints = make(e, "Waypoints");
    for (int l = 0; l < kLevels; ++l) {
        Object& group = make(e, "Level_" + std::to_string(l), &waypoints);
        for (int w = 0; w < 4; ++w)
            make(e, "W_" + std::to_string(w), &group).set_local_position({0, 0, 50.0f * w});
        feeder.points.push_back(&group);
    }
    bind(feeder.Line, &controller);
}

}  // namespace

void build_truck_scene(Engine& e, const TruckSceneOptions& o) {
    auto& gm = make(e, "Hub").add<GameManager>();
    auto& gp = make(e, "GP").add<GP_Manager>();
    build_ui(e, gm, gp);
    build_levels(e, gm);
    build_trucks(e, gm, o);
    build_view(e, gm);
    build_sounds(e, gm);
    build_events(e, gm);
    build_route(e);
    make(e, "Road");
    gm.Level = o.level;
    gm.Truck = o.truck;
    // As the hubs' own first frames do, before any truck event can happen.
    if (!GameManager::Instance) GameManager::Instance = Ref<GameManager>(&gm, "__Instance");
    if (!GP_Manager::Instance) GP_Manager::Instance = Ref<GP_Manager>(&gp, "___Instance");
}

TruckRun::TruckRun(TruckSceneOptions o) : options(o) {
    Engine& e = h.engine;
    if (o.physics) physics = std::make_unique<PhysicsSystem>(e);
    e.prefs().set("level", o.level);
    e.prefs().set("Car_no", o.truck);
    e.register_scene("Gameplay", [o](Engine& en) { build_truck_scene(en, o); });
    e.load_scene_now("Gameplay");
    h.journal.clear();  // the build's own lines say nothing about play
}

void TruckRun::run_to(double t) {
    const int64_t end = to_us(t);
    if (h.engine.frame_count() == 0) step();
    while (h.engine.clock().game_us() < end) step();
}

GameManager& TruckRun::gm() const {
    GameManager* g = obj("/Hub").get<GameManager>();
    if (!g) throw Fault("no GameManager on /Hub");
    return *g;
}

Truck_Collision& TruckRun::truck() const {
    auto* t = obj("/Trucks/Truck_" + std::to_string(options.truck)).get<Truck_Collision>();
    if (!t) throw Fault("no Truck_Collision on the chosen truck");
    return *t;
}

bool TruckRun::held() const {
    return truck_object().get<RigidBody>()->is_kinematic();
}

Object& TruckRun::obj(std::string_view path) const {
    Object* o = h.engine.find_path(path);
    if (!o) throw Fault("fixture has no object " + std::string(path));
    return *o;
}

std::string TruckRun::label() const {
    return truck().Hit_Car->text();
}

Object& TruckRun::volume(const std::string& tag, Vec3 at) {
    return place(tag, at, true);
}

Object& TruckRun::solid(const std::string& tag, Vec3 at) {
    return place(tag, at, false);
}

Object& TruckRun::place(const std::string& tag, Vec3 at, bool trigger) {
    Engine& e = h.engine;
    Object& v = e.create(tag + "_" + std::to_string(volumes_++), &obj("/Road"));
    v.set_tag(tag);
    v.set_local_position(at);
    auto& box = v.add<BoxCollider>();
    box.size = {6, 4, 2};
    box.is_trigger = trigger;
    e.born(v);
    return v;
}

void TruckRun::drive(Vec3 at, Vec3 v) {
    Object& truck = truck_object();
    truck.set_position(at);
    truck.get<RigidBody>()->set_velocity(v);
}

void TruckRun::enter(Object& other) {
    Truck_Collision& t = truck();
    h.engine.guard(&t, "on_trigger_enter", [&] { t.on_trigger_enter(other); });
}

void TruckRun::stay(Object& other) {
    Truck_Collision& t = truck();
    h.engine.guard(&t, "on_trigger_stay", [&] { t.on_trigger_stay(other); });
}

void TruckRun::exit(Object& other) {
    Truck_Collision& t = truck();
    h.engine.guard(&t, "on_trigger_exit", [&] { t.on_trigger_exit(other); });
}

void TruckRun::touch(Object& other) {
    Truck_Collision& t = truck();
    Collision c;
    c.other = Ref<Object>(&other);
    c.point = other.position();
    h.engine.guard(&t, "on_collision_enter", [&] { t.on_collision_enter(c); });
}

std::vector<double> TruckRun::times_of(const std::vector<JournalPiece>& parts) const {
    std::vector<double> out;
    for (const std::string& line : h.lines_with(parts)) {
        out.push_back(number_of(line, "t"));
    }
    return out;
}

std::vector<double> TruckRun::times_since(double t0,
                                          const std::vector<JournalPiece>& parts) const {
    std::vector<double> out = times_of(parts);
    for (double& t : out) t -= t0;
    return out;
}

std::string shown_line(std::string_view path, bool value) {
    return "\"path\":\"" + std::string(path) + "\",\"value\":" + (value ? "true" : "false");
}

}  // namespace hl::test
