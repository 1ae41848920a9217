/*
 * Drives level events from the trigger volumes the truck enters: on_trigger_enter looks the tag up
 * in kTriggerTable, and a row either calls a rule at once or starts a timed routine. Penalty rules
 * raise Count_Car, then fail_at_limit passes a failure to the GameManager and tell_penalty shows
 * the new count. Two flags thin out repeated entries, d for barriers and isone for route markers,
 * and each is re-armed by a routine after a wait. Parking gates bypass the table and follow the
 * stay and exit callbacks.
 */
#include "truck/Truck_Collision.h"

#include "level/GameManager.h"
#include "platform/anim/animator.h"
#include "platform/vehicle/vehicle_camera.h"
#include "route/Line_Controller.h"
#include "route/MyPathManager.h"
#include "route/WayPointScript_3.h"
#include "truck/Penalty_Notice.h"

namespace hl {

void Truck_Collision::describe(Describe<Truck_Collision>& d) {
    // The quoted names are separate from the C++ names and can differ, as "_PArticle_1" does from
    // PArticle_1, so renaming a member must leave its string alone.
    d.field("Parking_Gatessss", &Truck_Collision::Parking_Gatessss)
        .field("Count_Car", &Truck_Collision::Count_Car)
        .field("Hit_Car", &Truck_Collision::Hit_Car)
        .field("isone", &Truck_Collision::isone)
        .field("count", &Truck_Collision::count)
        .field("_PArticle_1", &Truck_Collision::PArticle_1)
        .field("positionSpeed", &Truck_Collision::positionSpeed)
        .field("heightRange", &Truck_Collision::heightRange)
        .field("elapsedTime", &Truck_Collision::elapsedTime)
        .field("Truck", &Truck_Collision::Truck)
        .field("d", &Truck_Collision::d)
        .field("Notice", &Truck_Collision::Notice);
    d.op("Add_Into_Arry", &Truck_Collision::Add_Into_Arry)
        .op("Delay_Line_Draw", &Truck_Collision::Delay_Line_Draw)
        .op("Hurdle__1", &Truck_Collision::Hurdle_1)
        .op("Warning", &Truck_Collision::Warning);
    d.op("Hit_End_lvl1", &Truck_Collision::Hit_End_lvl1)
        .op("Hit_End_lvl2", &Truck_Collision::Hit_End_lvl2)
        .op("Hit_End_lvl3", &Truck_Collision::Hit_End_lvl3)
        .op("Hit_End_lvl4", &Truck_Collision::Hit_End_lvl4)
        .op("Hit_End_lvl5", &Truck_Collision::Hit_End_lvl5)
        .op("Hit_End_lvl6", &Truck_Collision::Hit_End_lvl6)
        .op("Hit_End_lvl7", &Truck_Collision::Hit_End_lvl7)
        .op("Hit_End_lvl8", &Truck_Collision::Hit_End_lvl8)
        .op("Hit_End_lvl9", &Truck_Collision::Hit_End_lvl9)
        .op("Hit_End_lvl10", &Truck_Collision::Hit_End_lvl10)
        .op("Hit_Item", &Truck_Collision::Hit_Item)
        .op("Hit_Item_lvl2", &Truck_Collision::Hit_Item_lvl2)
        .op("Hit_Item_lvl3", &Truck_Collision::Hit_Item_lvl3)
        .op("Hit_Item_Start_lvl6", &Truck_Collision::Hit_Item_Start_lvl6)
        .op("Hit_Item_Start_lvl7", &Truck_Collision::Hit_Item_Start_lvl7)
        .op("Hit_Item_Start_lvl8", &Truck_Collision::Hit_Item_Start_lvl8)
        .op("Hit_Item_Start_lvl10", &Truck_Collision::Hit_Item_Start_lvl10)
        .op("Collision_Car_Level_1", &Truck_Collision::Collision_Car_Level_1)
        .op("Hit_Item_Lvl_4_Animal", &Truck_Collision::Hit_Item_Lvl_4_Animal)
        .op("Animal_Animation_lvl_5", &Truck_Collision::Animal_Animation_lvl_5)
        .op("Animal_Animation_lvl_6", &Truck_Collision::Animal_Animation_lvl_6)
        .op("Animal_Animation_lvl_8", &Truck_Collision::Animal_Animation_lvl_8)
        .op("Police_Car_Level_1", &Truck_Collision::Police_Car_Level_1)
        .op("Police_Car_Level_2", &Truck_Collision::Police_Car_Level_2)
        .op("Police_Car_Level_3", &Truck_Collision::Police_Car_Level_3)
        .op("Police_Car_Level_5", &Truck_Collision::Police_Car_Level_5)
        .op("Police_Car_Level_6", &Truck_Collision::Police_Car_Level_6)
        .op("Police_Car_Level_7", &Truck_Collision::Police_Car_Level_7)
        .op("Police_Car_Level_9", &Truck_Collision::Police_Car_Level_9)
        .op("Police_Car_Level_10", &Truck_Collision::Police_Car_Level_10);
}

// ---------------------------------------------------------------- trigger table

namespace {
// These name the two bool columns of the table: kHidden and kKept fill hides_volume, kSiren fills
// siren.
constexpr bool kHidden = true;
constexpr bool kKept = false;
constexpr bool kSiren = true;
}  // namespace

using TC = Truck_Collision;

// Compared in this order, and every row whose tag matches runs. A hidden
// volume is deactivated in the same call, so it fires once.
const Truck_Collision::Row Truck_Collision::kTriggerTable[38] = {
    {"_Hit11", kKept, &TC::hurdle, nullptr, false},
    {"Check_point", kKept, &TC::checkpoint, nullptr, false},
    {"path", kHidden, &TC::route_marker, nullptr, false},
    {"start", kHidden, &TC::route_start, nullptr, false},
    {"Water_hit", kKept, &TC::water, nullptr, false},
    {"Car_6", kKept, &TC::marked_car, nullptr, false},
    {"Animal_Hit", kKept, &TC::animal, nullptr, false},
    {"Waypoint_Animal_Hit", kKept, &TC::walking_animal, nullptr, false},
    {"Car_Collision_lvl_1", kHidden, nullptr, &TC::Collision_Car_Level_1, false},
    {"Police_Lvl_1", kHidden, nullptr, &TC::Police_Car_Level_1, kSiren},
    {"Hit", kHidden, nullptr, &TC::Hit_Item, false},
    {"Hit_End_lvl1", kHidden, nullptr, &TC::Hit_End_lvl1, false},
    {"Hit_Level2", kHidden, nullptr, &TC::Hit_Item_lvl2, false},
    {"Police_Lvl_2", kHidden, nullptr, &TC::Police_Car_Level_2, kSiren},
    {"Hit_End_lvl2", kHidden, nullptr, &TC::Hit_End_lvl2, false},
    {"Hit_Level3", kHidden, nullptr, &TC::Hit_Item_lvl3, false},
    {"Hit_End_lvl3", kHidden, nullptr, &TC::Hit_End_lvl3, false},
    {"Police_Lvl_3", kHidden, nullptr, &TC::Police_Car_Level_3, kSiren},
    {"Hit_End_lvl4", kHidden, nullptr, &TC::Hit_End_lvl4, false},
    {"Hit_End_LEvel_4_Animal", kHidden, nullptr, &TC::Hit_Item_Lvl_4_Animal, false},
    {"Animal_Animation_lvl_5", kHidden, nullptr, &TC::Animal_Animation_lvl_5, false},
    {"Police_Car_Level_5", kHidden, nullptr, &TC::Police_Car_Level_5, kSiren},
    {"Hit_End_lvl5", kHidden, nullptr, &TC::Hit_End_lvl5, false},
    {"Hit_Item_Start_lvl6", kHidden, nullptr, &TC::Hit_Item_Start_lvl6, false},
    {"Police_Car_Level_6", kHidden, nullptr, &TC::Police_Car_Level_6, kSiren},
    {"Animal_Animation_lvl_6", kHidden, nullptr, &TC::Animal_Animation_lvl_6, false},
    {"Hit_End_lvl6", kHidden, nullptr, &TC::Hit_End_lvl6, false},
    {"Hit_Item_Start_lvl7", kHidden, nullptr, &TC::Hit_Item_Start_lvl7, false},
    {"Hit_End_lvl7", kHidden, nullptr, &TC::Hit_End_lvl7, false},
    {"Hit_Item_Start_lvl8", kHidden, nullptr, &TC::Hit_Item_Start_lvl8, false},
    {"Hit_End_lvl8", kHidden, nullptr, &TC::Hit_End_lvl8, false},
    {"Hit_End_lvl9", kHidden, nullptr, &TC::Hit_End_lvl9, false},
    {"Police_Car_Level_9", kHidden, nullptr, &TC::Police_Car_Level_9, kSiren},
    {"Hit_Item_Start_lvl10", kHidden, nullptr, &TC::Hit_Item_Start_lvl10, false},
    {"Hit_End_lvl10", kHidden, nullptr, &TC::Hit_End_lvl10, false},
    {"Police_Car_Level_10", kHidden, nullptr, &TC::Police_Car_Level_10, kSiren},
    {"Police_Car_Level_7", kHidden, nullptr, &TC::Police_Car_Level_7, kSiren},
    {"Animal_Animation_lvl_8", kHidden, nullptr, &TC::Animal_Animation_lvl_8, false},
};

// The whole tag is compared, so "Hit" does not catch "Hit_End_lvl1". For example, "Police_Lvl_1"
// hides its volume, starts Police_Car_Level_1 and plays the siren, while "_Hit11" stays active and
// only calls hurdle.
void Truck_Collision::on_trigger_enter(Object& other) {
    for (const Row& row : kTriggerTable) {
        if (other.tag() != row.tag) continue;
        // The volume is hidden before its rule runs, so it is used up even when the rule then
        // declines to act, as route_marker does while isone is false.
        if (row.hides_volume) other.set_active(false);
        if (row.action) (this->*row.action)(other);
        if (row.sequence) start((this->*row.sequence)());
        // The siren is started here and never stopped.
        if (row.siren) gm().Police_Siren->play();
    }
}

// ---------------------------------------------------------------- lifecycle

void Truck_Collision::first_frame() {
    // isone starts out false, so route markers are ignored until this frame.
    isone = true;
    // Gates made or tagged later never open.
    Parking_Gatessss.clear();
    for (Object* gate : engine().find_with_tag("Parking_Gate"))
        Parking_Gatessss.push_back(Ref<Object>(gate, "Parking_Gatessss"));
    // Read once and kept: the finish contact uses it as the index into Camera_Truck and
    // Confetti_Pack.
    Truck = prefs().get("Car_no");
}

void Truck_Collision::update() {
    // Rebuilt every frame, so code that changes Count_Car need not touch the label. The count is
    // not capped, and a fifth penalty reads "5/4".
    Hit_Car->set_text(std::to_string(Count_Car) + "/" + std::to_string(kPenaltyLimit));
}

// "P_G" tags the volume the truck stands in, "Parking_Gate" the gates themselves. Repeated stay
// calls just set the same animator flag again.
void Truck_Collision::on_trigger_stay(Object& other) {
    if (other.tag() != "P_G") return;
    log("Open");
    open_gates(true);
}

void Truck_Collision::on_trigger_exit(Object& other) {
    if (other.tag() != "P_G") return;
    log("Close");
    // This closes the gates even if the truck still stands in a second "P_G" volume; the next stay
    // call from that one opens them again.
    open_gates(false);
}

// All gates move together, whichever volume was entered. With no gates found the loop does
// nothing, but every gate in the list needs an Animator.
void Truck_Collision::open_gates(bool open) {
    for (auto& gate : Parking_Gatessss)
        gate->require<Animator>("parking gate").set_bool("P_G_On", open);
}

// ---------------------------------------------------------------- penalties

void Truck_Collision::hurdle(Object&) {
    // One latch serves all barrier volumes. It holds for 0.5 + 3.5 = 4 s, so hits at 0, 2 and 5 s
    // count as two penalties.
    if (d) return;
    d = true;
    warn_and_count();
    start(Hurdle_1());
    tell_penalty("Barrier hit");
}

// There is no latch here and the volume stays active, so every entry counts, even while d is set.
// The warning panel and alert sound are left out.
void Truck_Collision::marked_car(Object&) {
    ++Count_Car;
    fail_at_limit();
    tell_penalty("Marked car");
}

// Only shows the panel; hiding it is up to the caller, which must also start Hurdle_1 or Warning
// or the panel stays up.
void Truck_Collision::warn_and_count() {
    gm().Warning_Panel->set_active(true);
    ++Count_Car;
    gm().Alert->play();
    fail_at_limit();
}

// Every penalty from the fourth on starts the fail path again; the outcome
// manager keeps the first outcome only.
void Truck_Collision::fail_at_limit() {
    // Must run after the count is raised: penalties one to three return here, and the fourth goes
    // on to fail the level.
    if (Count_Car < kPenaltyLimit) return;
    // The reason is handed over before the braking call; water keeps the same order.
    gm().fail_because(GameManager::kFailPenalties);
    gm().brake_down_For_Finish_End();
}

// The message comes after the rule's own work, so the rule's journal lines
// keep their order.
void Truck_Collision::tell_penalty(const char* what) {
    // Reads Count_Car as it stands, so call it after the increment: a first barrier hit gives
    // "Barrier hit: 1/4". An unset Notice drops only the message, not the penalty.
    if (Penalty_Notice* n = Notice.get_or_null()) n->show(what, Count_Car, kPenaltyLimit);
}

Routine Truck_Collision::Hurdle_1() {
    co_await wait(0.5);
    gm().Warning_Panel->set_active(false);
    // The panel is already gone during this longer wait; only the latch is still held, giving the
    // truck time to get clear of the barrier.
    co_await wait(3.5);
    d = false;
}

// Used for crashes, which set no latch and so have nothing more to clear.
Routine Truck_Collision::Warning() {
    co_await wait(0.5);
    gm().Warning_Panel->set_active(false);
}

// ---------------------------------------------------------------- other rows

void Truck_Collision::checkpoint(Object&) {
    // The volume is not hidden by its table row, so entering it again repeats the sound and the
    // GoToNextCheckPoint call.
    gm().Check_Point_Sound->play();
    instance_of(MyPathManager::instance, "MyPathManager._instance").GoToNextCheckPoint();
    // The route hides the effects as it moves on; showing them again here
    // restarts them at every checkpoint.
    gm().Spark_HIT_Particle_Truck_1->set_active(true);
    gm().Spark_HIT_Particle_Truck_2->set_active(true);
    gm().Spark_HIT_Particle_Truck_3->set_active(true);
}

void Truck_Collision::route_marker(Object&) {
    if (!isone) return;
    isone = false;
    // Raised before writing, because entry 0 belongs to route_start. From a count of 0, "start"
    // writes point 0 and the next two "path" markers write points 1 and 2. A marker ignored above
    // does not advance the count.
    ++count;
    Add_Into_Arry(count);
}

void Truck_Collision::route_start(Object&) {
    if (!isone) return;
    isone = false;
    // Writes at the current count without raising it, and shares the isone latch with the "path"
    // markers.
    Add_Into_Arry(count);
}

void Truck_Collision::water(Object&) {
    // Letting go of the target first stops the camera from following the truck into the water.
    // This failure is immediate and leaves Count_Car unchanged.
    instance_of(VehicleCamera::instance, "VehicleCamera.instance").clear_target();
    gm().fail_because(GameManager::kFailWater);
    gm().brake_down_For_Finish_End();
}

void Truck_Collision::animal(Object& volume) {
    volume.require<Animator>("Animal_Hit").set_bool("Dead", true);
}

void Truck_Collision::walking_animal(Object& volume) {
    volume.require<Animator>("Waypoint_Animal_Hit").set_bool("Dead", true);
    // Setting the animation flag does not by itself stop the waypoint script, so it is disabled as
    // well.
    volume.require<WayPointScript_3>("Waypoint_Animal_Hit").set_enabled(false);
}

// The written point is the truck's transform itself, so the part of the route
// the truck has passed folds onto the truck. The markers are re-armed first:
// a marker beyond the line's points faults, and must not keep every later
// marker from writing for the rest of the level.
void Truck_Collision::Add_Into_Arry(int x) {
    start(Delay_Line_Draw());
    // Earlier entries keep the truck too: after x has been 0, 1 and 2, the first three points all
    // sit on it.
    Line_Controller& line = instance_of(Line_Controller::Inst, "Line_Controller._Inst");
    (*line.points)[x] = Ref<Object>(&*gm().Trucks, "points");
}

// The other half of the latch cleared by route_marker and route_start. With markers entered at 0,
// 0.3 and 0.7 s, the first and third write and the second is skipped.
Routine Truck_Collision::Delay_Line_Draw() {
    co_await wait(0.5);
    isone = true;
}

// ---------------------------------------------------------------- shared

GameManager& Truck_Collision::gm() {
    // Fetched anew on each call, so the routines do not carry a GameManager reference across a
    // wait.
    return instance_of(GameManager::Instance, "GameManager.__Instance");
}

// A kinematic body ignores forces, which pins the truck in place; every hold(true) needs a later
// hold(false) before it can drive again.
void Truck_Collision::hold(bool held) {
    object().require<RigidBody>("the truck's body").set_kinematic(held);
}

// Camera, canvas and mini map switch as one set. Earlier states are not remembered, so passing
// true turns on all three, even one that was off before.
void Truck_Collision::show_driving_view(bool shown) {
    gm().Vex_Camera->set_active(shown);
    gm().Vex_Canvas->set_active(shown);
    gm().Mini_map->set_active(shown);
}

}  // namespace hl
