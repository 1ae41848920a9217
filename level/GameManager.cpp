/*
 * Setup reads the level and truck from the store, arranges the scene around those two indexes and
 * starts any opening routine; from then on update counts the time down while `m_startTimer` is
 * set. Both endings slow the truck and start a delayed routine that calls GP_Manager, which
 * decides the outcome. A failure's reason waits in `pending_fail_reason_`, is taken by the fail
 * routine, and reaches `fail_reason_` when that failure is the deciding one. The openings are
 * timed routines that hide and show scene objects between waits.
 */
#include "level/GameManager.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "level/GP_Manager.h"
#include "platform/anim/animator.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/control_set.h"

namespace hl {

// The list minimums follow the indexes used on them: 20 for lists indexed by level, 5 for lists
// indexed by truck, 3 for the accident lists whose entries 0 to 2 are used. Widening an index
// range means raising its minimum too.
void GameManager::describe(Describe<GameManager>& d) {
    d.field("m_timerLabel", &GameManager::m_timerLabel)
        .required()
        .field("Level_NO_Text_UI", &GameManager::Level_NO_Text_UI)
        .required()
        .field("s_minutes", &GameManager::s_minutes)
        .field("s_second", &GameManager::s_second)
        .field("m_startingMinutes", &GameManager::m_startingMinutes)
        .set_at_run_time()
        .field("m_seconds", &GameManager::m_seconds)
        .set_at_run_time()
        .field("m_leftTime", &GameManager::m_leftTime)
        .set_at_run_time()
        .field("Stop", &GameManager::Stop)
        .set_at_run_time()
        .field("Edit_Time_Text", &GameManager::Edit_Time_Text)
        .required()
        .field("Edit_Time_Text_Fail_Panel", &GameManager::Edit_Time_Text_Fail_Panel)
        .required()
        .field("Levelno", &GameManager::Levelno)
        .at_least(20)
        .field("Truckno", &GameManager::Truckno)
        .at_least(5)
        .field("Startingpoint", &GameManager::Startingpoint)
        .at_least(20)
        .field("Level", &GameManager::Level)
        .set_at_run_time()
        .field("Truck", &GameManager::Truck)
        .set_at_run_time()
        .field("Trucks", &GameManager::Trucks)
        .set_at_run_time()
        .field("Vex_Canvas", &GameManager::Vex_Canvas)
        .required()
        .field("Vex_Camera", &GameManager::Vex_Camera)
        .required()
        .field("Mini_map", &GameManager::Mini_map)
        .required()
        .field("Police_Cut_Scene", &GameManager::Police_Cut_Scene)
        .at_least(8)
        .field("Police_Men", &GameManager::Police_Men)
        .at_least(8)
        .field("Hit_Start_Level_Start", &GameManager::Hit_Start_Level_Start)
        .at_least(8)
        .field("Item_Load_Hit_End", &GameManager::Item_Load_Hit_End)
        .at_least(10)
        .field("WoodBox_All_ITem_Start", &GameManager::WoodBox_All_ITem_Start)
        .at_least(8)
        .field("WoodBox_All_ITem_End", &GameManager::WoodBox_All_ITem_End)
        .at_least(10)
        .field("Confetti", &GameManager::Confetti)
        .at_least(10)
        .field("Level_8_Truck_Accident_Animation", &GameManager::Level_8_Truck_Accident_Animation)
        .at_least(3)
        .field("Level_9_Truck_Accident_Animation", &GameManager::Level_9_Truck_Accident_Animation)
        .at_least(3)
        .field("Car_Destory_Level_1", &GameManager::Car_Destory_Level_1)
        .required()
        .field("Level_1_Cut_Scene", &GameManager::Level_1_Cut_Scene)
        .required()
        .field("Desert_Rock_level_4_End", &GameManager::Desert_Rock_level_4_End)
        .required()
        .field("Mini_Map", &GameManager::Mini_Map)
        .field("Spark_HIT_Particle_Truck_1", &GameManager::Spark_HIT_Particle_Truck_1)
        .required()
        .field("Spark_HIT_Particle_Truck_2", &GameManager::Spark_HIT_Particle_Truck_2)
        .required()
        .field("Spark_HIT_Particle_Truck_3", &GameManager::Spark_HIT_Particle_Truck_3)
        .required()
        .field("Envionment", &GameManager::Envionment)
        .required()
        .field("I_Shape", &GameManager::I_Shape)
        .required()
        .field("Black_Panel", &GameManager::Black_Panel)
        .required()
        .field("Security_Checking", &GameManager::Security_Checking)
        .required()
        .field("Sack_Box_Level_3_End", &GameManager::Sack_Box_Level_3_End)
        .field("Truck_Accident_Level_4", &GameManager::Truck_Accident_Level_4)
        .required()
        .field("Ending_Level_4", &GameManager::Ending_Level_4)
        .required()
        .field("Truck_Level4_End_Accident", &GameManager::Truck_Level4_End_Accident)
        .required()
        .field("Level_4_End_Animal", &GameManager::Level_4_End_Animal)
        .required()
        .field("Level_5_Start_Animal_Animation", &GameManager::Level_5_Start_Animal_Animation)
        .required()
        .field("Level_6_Start_Animal_Animation", &GameManager::Level_6_Start_Animal_Animation)
        .required()
        .field("Level_8_Start_Animal_Animation", &GameManager::Level_8_Start_Animal_Animation)
        .required()
        .field("Warning_Panel", &GameManager::Warning_Panel)
        .required()
        .field("Truck_Asset", &GameManager::Truck_Asset)
        .at_least(5)
        .field("Wood", &GameManager::Wood)
        .set_at_run_time()
        .field("Police_Siren", &GameManager::Police_Siren)
        .required()
        .field("Car_Accident", &GameManager::Car_Accident)
        .required()
        .field("Start_btn", &GameManager::Start_btn)
        .required()
        .field("Red_S", &GameManager::Red_S)
        .required()
        .field("Green_S", &GameManager::Green_S)
        .required()
        .field("count", &GameManager::count)
        .set_at_run_time()
        .field("Fail_Sound", &GameManager::Fail_Sound)
        .required()
        .field("Win_Sound", &GameManager::Win_Sound)
        .required()
        .field("Check_Point_Sound", &GameManager::Check_Point_Sound)
        .required()
        .field("Ouch_Sound", &GameManager::Ouch_Sound)
        .required()
        .field("Truck_Stone_Accident", &GameManager::Truck_Stone_Accident)
        .required()
        .field("Crane_Sound", &GameManager::Crane_Sound)
        .required()
        .field("Alert", &GameManager::Alert)
        .required()
        .field("Level_UI", &GameManager::Level_UI)
        .set_at_run_time()
        .field("Confetti_Pack", &GameManager::Confetti_Pack)
        .at_least(5)
        .field("Camera___Truck", &GameManager::Camera_Truck)
        .at_least(5)
        .field("Gp_Music", &GameManager::Gp_Music)
        .at_least(2);
    // The two panel routines are bound with trailing underscores, so callers by name must use
    // "Complete_Panel__" and "Fail_Panel__", not the method names.
    d.op("GetInitialTime", &GameManager::GetInitialTime)
        .op("GetLeftMinutes", &GameManager::GetLeftMinutes)
        .op("GetLeftSeconds", &GameManager::GetLeftSeconds)
        .op("brake_down_For_Finish", &GameManager::brake_down_For_Finish)
        .op("brake_down_For_Finish_End", &GameManager::brake_down_For_Finish_End)
        .op("Complete_Panel__", &GameManager::Complete_Panel)
        .op("Fail_Panel__", &GameManager::Fail_Panel)
        .op("Image_Change", &GameManager::Image_Change)
        .op("ChangeCont", &GameManager::ChangeCont)
        .op("Truck_Accident_Lvl_4", &GameManager::Truck_Accident_Lvl_4)
        .op("Truck_Accident_Lvl_5", &GameManager::Truck_Accident_Lvl_5)
        .op("Truck_Accident_Lvl_8", &GameManager::Truck_Accident_Lvl_8)
        .op("Truck_Accident_Lvl_9", &GameManager::Truck_Accident_Lvl_9);
}

namespace {

// Minutes and seconds must agree with kCountdownSeconds: 5 * 60 + 30 = 330.
constexpr int kStartMinutes = 5;
constexpr int kStartSeconds = 30;
constexpr float kStartTime = GameManager::kCountdownSeconds;
constexpr float kFinishDrag = 5.0f;
constexpr double kMinimapDelay = 0.5;

// At least two digits, zero-padded: 5 -> "05", 12 -> "12".
std::string two_digits(int v) {
    // An int needs at most 11 characters and the terminator, so 16 bytes hold every value.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- setup

void GameManager::first_frame() {
    if (!Instance) Instance = Ref<GameManager>(this, "__Instance");
    // Both indexes come first because the steps below use them to pick entries from the lists.
    Truck = prefs().get("Car_no");
    Level = prefs().get("level");
    Envionment->set_active(true);
    // Hides every level root, so that the one shown further down is the sole one left visible.
    for (auto& level_root : Levelno) level_root->set_active(false);
    // Must run before start_opening, which switches on pieces from `Wood`.
    collect_cargo_pieces();
    start_music_and_number();
    start_countdown();
    Levelno[Level]->set_active(true);
    Truckno[Truck]->set_active(true);
    // From here on `Trucks` is the driven truck. place_truck, hold_truck and slow_truck work
    // through it, so it is set before any of them can run.
    Trucks = Ref<Object>(Truckno[Truck].get_or_null(), "Trucks");
    // The truck is moved to its start point before the setup activates it through `Trucks`.
    place_truck();
    Trucks->set_active(true);
    start_opening();
    start(Minimap_Follow());
}

void GameManager::collect_cargo_pieces() {
    Object& holder = *Truck_Asset[Truck];
    // Emptied first so that a second run would not append to old entries. Other code picks pieces
    // by position, such as `Wood[6]` or `Wood[Level - 10]`, so the order of the children matters,
    // and level 19 needs a holder with ten of them.
    Wood.clear();
    for (Object* piece : holder.children()) Wood.push_back(Ref<Object>(piece, "Wood"));
}

void GameManager::start_music_and_number() {
    // Both groups are numbered from 1 for the player: index 9 shows 10, and index 10 shows 10 - 9
    // = 1.
    if (Level <= 9) {
        Gp_Music[0]->play();
        Level_UI = Level + 1;
        Level_NO_Text_UI->set_text(std::to_string(Level_UI));
    }
    if (Level > 9) {
        Gp_Music[1]->play();
        Level_UI = Level - 9;
        Level_NO_Text_UI->set_text(std::to_string(Level_UI));
        I_Shape->set_active(false);
        Mini_map->set_active(false);
    }
}

void GameManager::start_countdown() {
    // Arms the time-out; update clears it when the time-out fails the level.
    Stop = true;
    m_startingMinutes = kStartMinutes;
    m_seconds = kStartSeconds;
    // This is the value that counts. update works out minutes and seconds from it again on every
    // counted frame.
    m_leftTime = kStartTime;
    m_startTimer = true;
}

void GameManager::place_truck() {
    Object& start_point = *Startingpoint[Level];
    Trucks->set_position(start_point.position());
    Trucks->set_rotation(start_point.rotation());
}

void GameManager::start_opening() {
    // Level indexes start at 0 while the routine names count from 1, so index 3 starts the routine
    // ending in 4.
    if (Level == 3) {
        start(Truck_Accident_Lvl_4());
        Truck_Level4_End_Accident->set_active(false);
        Ending_Level_4->set_active(false);
    }
    if (Level == 4) start(Truck_Accident_Lvl_5());
    if (Level == 7) start(Truck_Accident_Lvl_8());
    if (Level == 8) start(Truck_Accident_Lvl_9());
    // The "Parking" levels 10 to 19 carry cargo pieces 0 to 9.
    if (Level >= 10) Wood[Level - 10]->set_active(true);
}

// Half a second into the level the scene's minimaps follow the truck. They
// are the minimap pack's, found wherever the scene put them.
Routine GameManager::Minimap_Follow() {
    // The minimaps are collected before the wait, and each reference is tested after it, since an
    // object may be gone by then.
    std::vector<Ref<Minimap>> maps;
    engine().for_each_object([&](Object& o) {
        for (Minimap* m : o.get_all<Minimap>()) maps.push_back(Ref<Minimap>(m, "minimap"));
    });
    co_await wait(kMinimapDelay);
    for (const Ref<Minimap>& map : maps)
        if (map) map->follow(&Trucks.get());
}

// ---------------------------------------------------------------- countdown

void GameManager::update() {
    // A pause or a decided level clears the flag, and the time left then stays as it is.
    if (!m_startTimer) return;
    if (!(m_leftTime > 0.0f)) {
        m_timerLabel->set_text("00 : 00");
        m_startTimer = false;
        // The time-out fails the level once, even if the countdown runs again.
        if (Stop) {
            // Cleared before the failure starts, so this branch cannot start a second one.
            Stop = false;
            // The reason has to be in place before the next call, whose fail routine picks it up.
            fail_because(kFailTime);
            brake_down_For_Finish_End();
        }
        return;
    }
    m_leftTime -= delta_time();
    m_startingMinutes = GetLeftMinutes();
    m_seconds = GetLeftSeconds();
    // The step can carry the time past zero: 0.01 s left minus a 0.02 s frame is -0.01, which
    // rounds down to -1 minutes and -1 seconds. Skipping the labels keeps "-1:-1" off the screen;
    // the next counted frame takes the time-out branch.
    if (m_leftTime > 0.0f) show_time_left();
}

void GameManager::show_time_left() {
    // With 65.4 s left this gives "01:05".
    const std::string text = two_digits(m_startingMinutes) + ":" + two_digits(m_seconds);
    m_timerLabel->set_text(text);
    Edit_Time_Text->set_text(text);
    Edit_Time_Text_Fail_Panel->set_text(text);
}

// The fraction is lost: at 125.7 s left the fields hold 2 and 5, and the result is 125.
float GameManager::GetInitialTime() {
    return static_cast<float>(m_startingMinutes * 60 + m_seconds);
}

int GameManager::GetLeftMinutes() {
    return static_cast<int>(std::floor(m_leftTime / 60.0f));
}

int GameManager::GetLeftSeconds() {
    // fmod keeps the part beyond whole minutes: 125.7 leaves 5.7, which becomes 5.
    return static_cast<int>(std::floor(std::fmod(m_leftTime, 60.0f)));
}

// ---------------------------------------------------------------- level end

void GameManager::brake_down_For_Finish() {
    // The outcome is not settled yet. GP_Manager decides when the wait ends, so a failure begun
    // half a second after this call gets there first, at 2.5 s against 3 s.
    slow_truck();
    start(Complete_Panel());
}

void GameManager::brake_down_For_Finish_End() {
    slow_truck();
    start(Fail_Panel());
}

// Gives linear and angular drag the same value and does not restore the earlier ones.
void GameManager::slow_truck() {
    RigidBody& body = Trucks->require<RigidBody>("Trucks");
    body.set_drag(kFinishDrag);
    body.set_angular_drag(kFinishDrag);
}

Routine GameManager::Complete_Panel() {
    co_await wait(3);
    GP_Manager::Instance->Complete();
}

Routine GameManager::Fail_Panel() {
    // Takes the reason and leaves the pending one empty, so a later failure that gives no reason
    // does not inherit this one.
    const std::string why = std::exchange(pending_fail_reason_, {});
    Fail_Sound->play();
    co_await wait(2);
    // Only the failure that decides the level gives the panel its reason.
    const GP_Manager* outcome = GP_Manager::Instance.get_or_null();
    // Set before Fail, which reads it for the panel. If two failures start one second apart, the
    // first writes its reason and decides the level; the second wakes to find `is_fail` true and
    // leaves the reason alone.
    if (outcome && !outcome->is_fail() && !outcome->is_complete()) fail_reason_ = why;
    GP_Manager::Instance->Fail();
}

// ---------------------------------------------------------------- buttons

void GameManager::Image_Change() {
    // `count` starts at 0, so the first press shows green and sets 1; the next shows red and sets
    // 0.
    if (count == 1) {
        Start_btn->require<Image>("Start_btn").set_sprite(Red_S);
        count = 0;
    } else if (count == 0) {
        Start_btn->require<Image>("Start_btn").set_sprite(Green_S);
        count = 1;
    }
}

void GameManager::ChangeCont() {
    // A stored 0 applies the buttons and stores 1; the next press applies the steering wheel and
    // stores 0. Any other non-zero value also counts as the steering wheel.
    const int stored = prefs().get("ChangeControl");
    const int scheme =
        stored != 0 ? VehicleControlSet::kSteeringWheel : VehicleControlSet::kButtons;
    Object* canvas = Vex_Canvas.get_or_null();
    VehicleControlSet* controls =
        canvas ? canvas->get_in_children<VehicleControlSet>(true) : nullptr;
    // A missing control set is reported; the press still stores the scheme
    // for the next press.
    if (controls)
        controls->set_control_scheme(scheme);
    else
        engine().report_fault(this, "ChangeCont", "no on-screen control set under 'Vex_Canvas'");
    prefs().set("ChangeControl", stored == 0 ? 1 : 0);
}

// ---------------------------------------------------------------- openings

void GameManager::hold_truck(bool hold) {
    // A kinematic body is not moved by forces or gravity, so the truck stays put until this is
    // called with false.
    Trucks->require<RigidBody>("Trucks").set_kinematic(hold);
}

// Camera and controls switch together, so the player has no driving controls while the driving
// camera is off.
void GameManager::show_driving_view(bool show) {
    Vex_Camera->set_active(show);
    Vex_Canvas->set_active(show);
}

// The driving view returns after 0.5 + 2 + 4 = 6.5 s. None of the openings stops the countdown,
// which setup has already started.
Routine GameManager::Truck_Accident_Lvl_4() {
    Black_Panel->set_active(true);
    // start_opening hides these two as well, so the result is the same whichever runs first.
    Ending_Level_4->set_active(false);
    Truck_Level4_End_Accident->set_active(false);
    co_await wait(0.5);

    // The views are swapped while the black panel is still up, then the panel goes.
    show_driving_view(false);
    Mini_map->set_active(false);
    Black_Panel->set_active(false);
    Truck_Accident_Level_4->set_active(true);
    co_await wait(2);

    // The crash sound comes 2 s into the accident scene, which stays up for another 4 s.
    Car_Accident->play();
    co_await wait(4);

    Truck_Accident_Level_4->set_active(false);
    // The wreck takes the place of the accident scene in the same step, with no wait between.
    Truck_Level4_End_Accident->set_active(true);
    Black_Panel->set_active(false);
    show_driving_view(true);
    Mini_map->set_active(true);
    Ending_Level_4->set_active(true);
}

Routine GameManager::Truck_Accident_Lvl_5() {
    Black_Panel->set_active(true);
    // This opening leaves the driving camera and controls on, so holding the body is what keeps
    // the truck at the loading point. The hold lasts 0.5 + 1 + 0.5 + 2 = 4 s.
    hold_truck(true);
    co_await wait(0.5);

    Hit_Start_Level_Start[3]
        ->require<Animator>("Hit_Start_Level_Start")
        .set_controller_enabled(true);
    Black_Panel->set_active(false);
    co_await wait(1);

    // The panel goes back up so that the cargo changes place unseen: the waiting load is hidden
    // and the piece on the truck appears.
    Black_Panel->set_active(true);
    co_await wait(0.5);

    WoodBox_All_ITem_Start[3]->set_active(false);
    Wood[6]->set_active(true);
    co_await wait(2);

    Black_Panel->set_active(false);
    // Released last, once the cargo is on the truck.
    hold_truck(false);
}

Routine GameManager::Truck_Accident_Lvl_8() {
    // A reference, so the list is not copied and the entries switched are the scene's own.
    auto& scene = Level_8_Truck_Accident_Animation;
    Black_Panel->set_active(true);
    show_driving_view(false);
    // Entries 1 and 2 stay hidden while entry 0 plays, and swap with it at the end.
    scene[1]->set_active(false);
    scene[2]->set_active(false);
    co_await wait(0.5);

    Mini_map->set_active(false);
    scene[0]->set_active(true);
    co_await wait(4);

    // The impact sound starts 4.5 s into the routine; the two waits after it add another 4.5 s, so
    // the view returns at 9 s.
    Truck_Stone_Accident->play();
    co_await wait(4);

    co_await wait(0.5);

    Black_Panel->set_active(false);
    scene[1]->set_active(true);
    scene[2]->set_active(true);
    scene[0]->set_active(false);
    show_driving_view(true);
    Mini_map->set_active(true);
}

// Follows the same plan as the opening before it, but also holds the truck while it is being
// loaded. The whole sequence takes 0.5 + 10 + 0.5 = 11 s.
Routine GameManager::Truck_Accident_Lvl_9() {
    auto& scene = Level_9_Truck_Accident_Animation;
    Black_Panel->set_active(true);
    show_driving_view(false);
    scene[1]->set_active(false);
    scene[2]->set_active(false);
    hold_truck(true);
    co_await wait(0.5);

    Mini_map->set_active(false);
    scene[0]->set_active(true);
    Crane_Sound->play();
    co_await wait(10);

    co_await wait(0.5);

    // There is no wait from here to the end, so the cargo, the scene objects and the driving view
    // change in one step.
    Black_Panel->set_active(false);
    Wood[5]->set_active(true);
    scene[1]->set_active(true);
    scene[2]->set_active(true);
    scene[0]->set_active(false);
    // Let go before the controls return, so the truck can respond as soon as they are shown.
    hold_truck(false);
    show_driving_view(true);
    Mini_map->set_active(false);
    Crane_Sound->set_mute(false);
    Mini_map->set_active(true);
}

}  // namespace hl
