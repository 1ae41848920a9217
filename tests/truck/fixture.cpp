/*
 * Builds the gameplay scene for the truck tests and drives it frame by frame. The TruckRun
 * constructor stores the chosen level and truck in the preferences, registers build_truck_scene as
 * the scene's builder, loads it and empties the journal. The build steps share one GameManager and
 * must keep their order: the canvas comes before the trucks that put labels on it, and the chosen
 * truck before the camera that follows it. Afterwards tests lay objects on the road with volume or
 * solid, pass them to the truck's callbacks through enter, stay, exit or touch, and advance time
 * with run_to.
 */
#include "fixture.h"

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

void build_levels(HubBuilder& b, GameManager& gm) {
    Object& levels = b.make("Levels");
    b.row(gm.Levelno, levels, "Level_", kLevels, true);
    Object& starts = b.make("Start");
    // Start points lie 10 units apart along negative z, so Point_3 is at z = -30. List index and
    // name number agree.
    for (int i = 0; i < kLevels; ++i) {
        Object& p = b.make("Point_" + std::to_string(i), &starts);
        p.set_local_position({0.0f, 0.5f, -10.0f * i});
        gm.Startingpoint.push_back(&p);
    }
    b.bind(gm.Envionment, &b.make("Envionment"));
    b.bind(gm.I_Shape, &b.make("I_Shape"));
}

// Three trucks, as the garage lists them; only the chosen one is shown, as
// the level setup leaves it.
void build_trucks(HubBuilder& b, GameManager& gm, const TruckSceneOptions& o) {
    Object& trucks = b.make("Trucks");
    // The canvas must already exist, because the result is dereferenced unchecked; build_ui
    // therefore runs earlier.
    Object& ui = *b.engine.find_path("/Canvas");
    // One hidden marker is shared by all the trucks, since only the chosen truck is active.
    Object& marker = b.make("Crash_Marker", nullptr, false);
    for (int t = 0; t < kTrucks; ++t) {
        Object& truck = b.make("Truck_" + std::to_string(t), &trucks, t == o.truck);
        truck.set_tag("Player");
        auto& body = truck.add<RigidBody>();
        body.mass = 8000.0f;
        body.use_gravity = false;  // the trucks glide: a speed once set holds
        truck.add<BoxCollider>().size = {2.5f, 3.0f, 8.0f};
        auto& tc = truck.add<Truck_Collision>();
        // Each truck has its own penalty label. TruckRun::label reads the one bound to the chosen
        // truck.
        b.bind(tc.Hit_Car, &*b.label(ui, "Hit_Car_" + std::to_string(t)));
        b.bind(tc.PArticle_1, &marker);
        Object& cargo = b.make("Cargo", &truck);
        for (int i = 0; i < kCargoPieces; ++i) b.make("Piece_" + std::to_string(i), &cargo, false);
        // Both lists are filled in the same pass, so one index gives a truck and its own cargo.
        // The chosen truck number indexes them below and must lie between 0 and kTrucks - 1.
        gm.Truckno.push_back(&truck);
        gm.Truck_Asset.push_back(&cargo);
    }
    // What the level setup fills; its own setup fills the same again.
    Object& chosen = *gm.Truckno[o.truck];
    b.bind(gm.Trucks, &chosen);
    // Only the chosen truck's pieces go into Wood, in child order, so entry 0 is Piece_0 and there
    // are 14 in all. They start hidden.
    for (Object* piece : gm.Truck_Asset[o.truck]->children())
        gm.Wood.push_back(Ref<Object>(piece, "Wood"));
}

void build_view(HubBuilder& b, GameManager& gm) {
    Object& view = b.make("View");
    Object& camera = b.make("Vex_Camera", &view);
    camera.add<Camera>();
    // Reads the truck bound by build_trucks. Running this step earlier would leave the camera
    // without the target that the water test expects it to lose.
    b.bind(camera.add<VehicleCamera>().target, gm.Trucks.get_or_null());
    b.bind(gm.Vex_Camera, &camera);
    b.bind(gm.Vex_Canvas, &b.make("Vex_Canvas", &view));
    b.bind(gm.Mini_map, &b.make("Mini_map", &view));
}

void build_ui(HubBuilder& b, GameManager& gm, GP_Manager& gp) {
    Object& ui = b.make("Canvas");
    b.bind(gm.m_timerLabel, &*b.label(ui, "Timer"));
    b.bind(gm.Edit_Time_Text, &*b.label(ui, "Edit_Time"));
    b.bind(gm.Level_NO_Text_UI, &*b.label(ui, "Level_No"));
    // Panels start hidden, so a journal line that switches one on marks a real change made during
    // play.
    b.bind(gm.Black_Panel, &b.make("Black_Panel", &ui, false));
    b.bind(gm.Warning_Panel, &b.make("Warning_Panel", &ui, false));
    b.bind(gp.Paused_Panel, &b.make("Paused_Panel", &ui, false));
    Object& complete = b.make("Complete_Panel", &ui, false);
    b.bind(gp.Complete_Panel, &complete);
    b.bind(gp.Completecointext, &*b.label(complete, "Coins"));
    Object& fail = b.make("Fail_Panel", &ui, false);
    b.bind(gp.Fail_Panel, &fail);
    b.bind(gm.Edit_Time_Text_Fail_Panel, &*b.label(fail, "Time"));
    b.bind(gp.Check_Point_Trigger, &b.make("Check_Point_Trigger", &ui, false));
    // Gives each level a different amount, 100 at index 0 up to 2000 at index 19, so a wrong index
    // would show in the result.
    for (int i = 0; i < kLevels; ++i) gp.Coins.push_back(100 * (i + 1));
}

void build_sounds(HubBuilder& b, GameManager& gm) {
    Object& music = b.make("Music");
    gm.Gp_Music.push_back(b.sound(music, "Cargo"));
    gm.Gp_Music.push_back(b.sound(music, "Parking"));
    // These names become the journal paths that tests search for, such as /Sounds/Siren. After a
    // rename, checks that expect no line would still pass and prove nothing.
    Object& s = b.make("Sounds");
    b.bind(gm.Fail_Sound, &*b.sound(s, "Fail"));
    b.bind(gm.Win_Sound, &*b.sound(s, "Win"));
    b.bind(gm.Check_Point_Sound, &*b.sound(s, "Check_Point"));
    b.bind(gm.Ouch_Sound, &*b.sound(s, "Ouch"));
    b.bind(gm.Alert, &*b.sound(s, "Alert"));
    b.bind(gm.Police_Siren, &*b.sound(s, "Siren"));
    b.bind(gm.Car_Accident, &*b.sound(s, "Car_Accident"));
}

// Everything the sequences show, hide and animate, under /Events.
void build_events(HubBuilder& b, GameManager& gm) {
    // Object names differ from the field names they are bound to, and tests look things up by
    // object name. The lists indexed by truck have kTrucks entries and the other lists kEntries.
    Object& ev = b.make("Events");
    b.row(gm.Confetti, ev, "Confetti_", kEntries, false);
    b.row(gm.WoodBox_All_ITem_End, ev, "Delivered_", kEntries, false);
    b.row(gm.Item_Load_Hit_End, ev, "Unloading_", kEntries, true, true);
    b.row(gm.Hit_Start_Level_Start, ev, "Loading_", kEntries, true, true);
    b.row(gm.WoodBox_All_ITem_Start, ev, "Waiting_", kEntries, true);
    b.row(gm.Police_Cut_Scene, ev, "Police_Scene_", kEntries, false);
    b.row(gm.Police_Men, ev, "Police_Men_", kEntries, false);
    b.row(gm.Confetti_Pack, ev, "Confetti_Pack_", kTrucks, false);
    b.row(gm.Camera_Truck, ev, "Finish_Camera_", kTrucks, false);
    b.bind(gm.Security_Checking, &b.make("Security_Checking", &ev, false));
    // Unlike the single objects around it, this one starts shown.
    b.bind(gm.Desert_Rock_level_4_End, &b.make("Desert_Rock", &ev));
    b.bind(gm.Car_Destory_Level_1, &b.make("Wrecked_Car", &ev, false));
    b.bind(gm.Level_1_Cut_Scene, &b.make("Crash_Scene", &ev, false));
    b.bind(gm.Level_4_End_Animal, &b.make("Animals_4", &ev, false));
    b.bind(gm.Level_5_Start_Animal_Animation, &b.make("Animals_5", &ev, false));
    b.bind(gm.Level_6_Start_Animal_Animation, &b.make("Animals_6", &ev, false));
    b.bind(gm.Level_8_Start_Animal_Animation, &b.make("Animals_8", &ev, false));
    // The three effects start hidden, which is why the first journal line of each in the
    // checkpoint test is a switch to true.
    b.bind(gm.Spark_HIT_Particle_Truck_1, &b.make("Spark_1", &ev, false));
    b.bind(gm.Spark_HIT_Particle_Truck_2, &b.make("Spark_2", &ev, false));
    b.bind(gm.Spark_HIT_Particle_Truck_3, &b.make("Spark_3", &ev, false));
}

// Level 0's route: three checkpoints and a line over four waypoints.
void build_route(HubBuilder& b) {
    Object& route = b.make("Route");
    auto& path = route.add<MyPathManager>();
    Object& checkpoints = b.make("Checkpoints");
    // Every level gets the same three checkpoints, and the list index is the level number.
    for (int l = 0; l < kLevels; ++l) {
        Object& group = b.make("Level_" + std::to_string(l), &checkpoints);
        for (int c = 0; c < 3; ++c)
            b.make("CP_" + std::to_string(c), &group).set_tag("Check_point");
        path.CheckPointManage.push_back(&group);
    }
    Object& line = b.make("Line");
    line.add<LineDrawer>();
    auto& controller = line.add<Line_Controller>();
    auto& feeder = b.make("Feeder").add<Lr_Testing>();
    Object& waypoints = b.make("Waypoints");
    // Each level has four waypoints at z = 0, 50, 100 and 150, so a line built from one group has
    // points 0 to 3. The marker tests rely on that count and spacing.
    for (int l = 0; l < kLevels; ++l) {
        Object& group = b.make("Level_" + std::to_string(l), &waypoints);
        for (int w = 0; w < 4; ++w)
            b.make("W_" + std::to_string(w), &group).set_local_position({0, 0, 50.0f * w});
        feeder.points.push_back(&group);
    }
    b.bind(feeder.Line, &controller);
}

}  // namespace

// Build order matters here: build_trucks looks up the canvas, and build_view reads the chosen
// truck. The Road object has to exist because place puts each test object under it.
void build_truck_scene(Engine& e, const TruckSceneOptions& o) {
    HubBuilder b(e);
    auto& gm = b.make("Hub").add<GameManager>();
    auto& gp = b.make("GP").add<GP_Manager>();
    build_ui(b, gm, gp);
    build_levels(b, gm);
    build_trucks(b, gm, o);
    build_view(b, gm);
    build_sounds(b, gm);
    build_events(b, gm);
    build_route(b);
    b.make("Road");
    gm.Level = o.level;
    gm.Truck = o.truck;
    // As the hubs' own first frames do, before any truck event can happen.
    if (!GameManager::Instance) GameManager::Instance = Ref<GameManager>(&gm, "__Instance");
    if (!GP_Manager::Instance) GP_Manager::Instance = Ref<GP_Manager>(&gp, "___Instance");
}

// Without the physics option the pointer stays null, and truck events come only from the explicit
// enter, stay, exit and touch calls. The preferences are written before the scene loads, so they
// are in place for whatever reads them from the first frame on.
TruckRun::TruckRun(TruckSceneOptions o) : options(o) {
    Engine& e = h.engine;
    if (o.physics) physics = std::make_unique<PhysicsSystem>(e);
    e.prefs().set("level", o.level);
    e.prefs().set("Car_no", o.truck);
    // The options are captured by value, because the engine keeps the builder and may run it again
    // after this constructor has returned.
    e.register_scene("Gameplay", [o](Engine& en) { build_truck_scene(en, o); });
    e.load_scene_now("Gameplay");
    h.journal.clear();  // the build's own lines say nothing about play
}

void TruckRun::run_to(double t) {
    const int64_t end = to_us(t);
    // Makes even run_to(0) run the scene's first frame, which the loop alone would skip. Otherwise
    // a time already reached runs nothing, and a time between two frames ends on the later one, so
    // 0.015 s stops at 0.02. The loop needs a game clock that advances.
    if (h.engine.frame_count() == 0) step();
    while (h.engine.clock().game_us() < end) step();
}

// Looked up by path on each call rather than kept, so the result belongs to the scene that is
// loaded now. A missing script raises a Fault with a clear message instead of a null dereference.
Truck_Collision& TruckRun::truck() const {
    auto* t = obj("/Trucks/Truck_" + std::to_string(options.truck)).get<Truck_Collision>();
    if (!t) throw Fault("no Truck_Collision on the chosen truck");
    return *t;
}

bool TruckRun::held() const {
    // A held truck is one whose body is kinematic; this is read from the body, not from the
    // script's own state.
    return truck_object().get<RigidBody>()->is_kinematic();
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
    // The running number keeps names apart: two volumes tagged path become path_0 and path_1, and
    // their journal lines can be told from each other.
    Object& v = e.create(tag + "_" + std::to_string(volumes_++), &obj("/Road"));
    v.set_tag(tag);
    v.set_local_position(at);
    auto& box = v.add<BoxCollider>();
    box.size = {6, 4, 2};
    box.is_trigger = trigger;
    // Comes last, so the object joins the scene with its tag, place and collider already set.
    e.born(v);
    return v;
}

void TruckRun::drive(Vec3 at, Vec3 v) {
    Object& truck = truck_object();
    truck.set_position(at);
    // The bodies ignore gravity, so this speed is not bent downwards once physics runs.
    truck.get<RigidBody>()->set_velocity(v);
}

void TruckRun::enter(Object& other) {
    // The lookup stays outside the guard: a missing truck fails the test itself, while a fault in
    // the handler is reported by the engine. Nothing checks that the two objects overlap, so the
    // volume's place does not matter here.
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
    // The contact point is simply the other object's position, not a computed point on its
    // surface.
    c.point = other.position();
    h.engine.guard(&t, "on_collision_enter", [&] { t.on_collision_enter(c); });
}

std::vector<double> TruckRun::times_since(double t0, const std::vector<JournalPiece>& parts) const {
    std::vector<double> out = times_of(parts);
    // With t0 at 1.0, a line journaled at 1.5 comes out as 0.5, so tests can state waits directly.
    for (double& t : out) t -= t0;
    return out;
}

std::string shown_line(std::string_view path, bool value) {
    // Gives text such as "path":"/Events/Spark_1","value":true. The closing quote after the path
    // keeps Spark_1 from also matching a longer name like Spark_10.
    return "\"path\":\"" + std::string(path) + "\",\"value\":" + (value ? "true" : "false");
}

}  // namespace hl::test
