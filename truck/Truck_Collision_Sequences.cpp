// The timed sequences of the truck: level finishes, cargo loadings, cut
// scenes and police stops. Each holds the truck while it plays; the list
// entries they show and hide are constants of each sequence, not derived from
// the level index. Sequences can overlap and share the overlay, the driving
// view and the truck hold: the last step to run decides what is visible.
#include "level/GameManager.h"
#include "platform/anim/animator.h"
#include "truck/Truck_Collision.h"

namespace hl {

namespace {

void start_animation(Object& o, const char* use) {
    o.require<Animator>(use).set_controller_enabled(true);
}

}  // namespace

// ---------------------------------------------------------------- finishes

// The truck stops where it entered the volume; the complete panel follows
// 3 s after the last step (the game manager's success path).
Routine Truck_Collision::finish_sequence(FinishEntries n) {
    gm().Black_Panel->set_active(true);
    hold(true);
    co_await wait(0.5);

    gm().Confetti[n.confetti]->set_active(true);
    gm().WoodBox_All_ITem_End[n.cargo]->set_active(true);
    gm().Wood[n.wood]->set_active(false);
    co_await wait(1);

    start_animation(*gm().Item_Load_Hit_End[n.unload], "Item_Load_Hit_End");
    gm().Win_Sound->play();
    co_await wait(2);

    end_finish();
}

void Truck_Collision::end_finish() {
    gm().brake_down_For_Finish();
    gm().Black_Panel->set_active(false);
    hold(false);
}

Routine Truck_Collision::Hit_End_lvl1() {
    return finish_sequence({.confetti = 0, .cargo = 0, .wood = 0, .unload = 0});
}
Routine Truck_Collision::Hit_End_lvl2() {
    return finish_sequence({.confetti = 1, .cargo = 1, .wood = 2, .unload = 1});
}
Routine Truck_Collision::Hit_End_lvl3() {
    return finish_sequence({.confetti = 2, .cargo = 2, .wood = 13, .unload = 2});
}

// Level 4 unloads without an animation and clears the desert rock.
Routine Truck_Collision::Hit_End_lvl4() {
    gm().Black_Panel->set_active(true);
    hold(true);
    co_await wait(0.5);

    gm().Confetti[3]->set_active(true);
    gm().WoodBox_All_ITem_End[3]->set_active(true);
    gm().Desert_Rock_level_4_End->set_active(false);
    gm().Wood[6]->set_active(false);
    gm().Win_Sound->play();
    co_await wait(2);

    end_finish();
}

Routine Truck_Collision::Hit_End_lvl5() {
    return finish_sequence({.confetti = 4, .cargo = 4, .wood = 6, .unload = 4});
}
Routine Truck_Collision::Hit_End_lvl6() {
    return finish_sequence({.confetti = 5, .cargo = 5, .wood = 4, .unload = 5});
}
Routine Truck_Collision::Hit_End_lvl7() {
    return finish_sequence({.confetti = 6, .cargo = 6, .wood = 7, .unload = 6});
}
// Level 8 unloads its own load (cargo piece 5, put on the truck by its
// loading sequence) with its own confetti, unloaded cargo and animation.
Routine Truck_Collision::Hit_End_lvl8() {
    return finish_sequence({.confetti = 7, .cargo = 7, .wood = 5, .unload = 7});
}
Routine Truck_Collision::Hit_End_lvl9() {
    return finish_sequence({.confetti = 8, .cargo = 8, .wood = 5, .unload = 8});
}
Routine Truck_Collision::Hit_End_lvl10() {
    return finish_sequence({.confetti = 9, .cargo = 9, .wood = 9, .unload = 9});
}

// ---------------------------------------------------------------- cargo loadings

// The loading animation plays for 1 s before the overlay; the truck is held
// for 3.5 s in all.
Routine Truck_Collision::cargo_loading(CargoEntries n) {
    start_animation(*gm().Hit_Start_Level_Start[n.loading], "Hit_Start_Level_Start");
    hold(true);
    co_await wait(1);

    gm().Black_Panel->set_active(true);
    co_await wait(0.5);

    gm().WoodBox_All_ITem_Start[n.loading]->set_active(false);
    gm().Wood[n.wood]->set_active(true);
    co_await wait(2);

    gm().Black_Panel->set_active(false);
    hold(false);
}

Routine Truck_Collision::Hit_Item() {
    return cargo_loading({.loading = 0, .wood = 0});
}
Routine Truck_Collision::Hit_Item_lvl2() {
    return cargo_loading({.loading = 1, .wood = 2});
}
Routine Truck_Collision::Hit_Item_lvl3() {
    return cargo_loading({.loading = 2, .wood = 13});
}
// Entry 3 belongs to level 5's opening sequence.
Routine Truck_Collision::Hit_Item_Start_lvl6() {
    return cargo_loading({.loading = 4, .wood = 4});
}
Routine Truck_Collision::Hit_Item_Start_lvl7() {
    return cargo_loading({.loading = 5, .wood = 7});
}
Routine Truck_Collision::Hit_Item_Start_lvl8() {
    return cargo_loading({.loading = 6, .wood = 5});
}
Routine Truck_Collision::Hit_Item_Start_lvl10() {
    return cargo_loading({.loading = 7, .wood = 9});
}

// ---------------------------------------------------------------- cut scenes

// The cut-scene object brings its own camera; the driving view is back
// 0.5 s + `seconds` after the start.
Routine Truck_Collision::cut_scene(Ref<Object> GameManager::*scene, double seconds) {
    hold(true);
    gm().Black_Panel->set_active(true);
    co_await wait(0.5);

    show_driving_view(false);
    (gm().*scene)->set_active(true);
    gm().Black_Panel->set_active(false);
    co_await wait(seconds);

    (gm().*scene)->set_active(false);
    hold(false);
    gm().Black_Panel->set_active(false);
    show_driving_view(true);
}

// Level 1's crash keeps the overlay through the crash and leaves the wrecked
// car on the road for the rest of the level.
Routine Truck_Collision::Collision_Car_Level_1() {
    hold(true);
    gm().Black_Panel->set_active(true);
    co_await wait(0.5);

    show_driving_view(false);
    gm().Level_1_Cut_Scene->set_active(true);
    co_await wait(10);

    gm().Car_Destory_Level_1->set_active(true);
    gm().Level_1_Cut_Scene->set_active(false);
    hold(false);
    gm().Black_Panel->set_active(false);
    show_driving_view(true);
}

Routine Truck_Collision::Hit_Item_Lvl_4_Animal() {
    return cut_scene(&GameManager::Level_4_End_Animal, 6);
}
Routine Truck_Collision::Animal_Animation_lvl_5() {
    return cut_scene(&GameManager::Level_5_Start_Animal_Animation, 12);
}
Routine Truck_Collision::Animal_Animation_lvl_6() {
    return cut_scene(&GameManager::Level_6_Start_Animal_Animation, 8);
}
Routine Truck_Collision::Animal_Animation_lvl_8() {
    return cut_scene(&GameManager::Level_8_Start_Animal_Animation, 8);
}

// ---------------------------------------------------------------- police stops

// The truck is put at the stopping place with its heading unchanged; the
// driving view is back 5 s + the check length after the start.
Routine Truck_Collision::police_stop(PoliceStop p) {
    hold(true);
    gm().Black_Panel->set_active(true);
    co_await wait(0.5);

    object().set_position(p.place);
    show_driving_view(false);
    gm().Police_Cut_Scene[p.entry]->set_active(true);
    gm().Black_Panel->set_active(false);
    co_await wait(4);

    gm().Black_Panel->set_active(true);
    co_await wait(0.5);

    gm().Police_Men[p.entry]->set_active(true);
    gm().Security_Checking->set_active(true);
    co_await wait(p.check_seconds);

    end_police_stop(p.entry);
}

void Truck_Collision::end_police_stop(int entry) {
    gm().Security_Checking->set_active(false);
    gm().Police_Men[entry]->set_active(false);
    gm().Police_Cut_Scene[entry]->set_active(false);
    hold(false);
    gm().Black_Panel->set_active(false);
    show_driving_view(true);
}

Routine Truck_Collision::Police_Car_Level_1() {
    return police_stop(
        {.entry = 0, .place = {-668.4881f, 2.142418f, 18.04909f}, .check_seconds = 10});
}
Routine Truck_Collision::Police_Car_Level_2() {
    return police_stop(
        {.entry = 1, .place = {-685.1283f, 2.142521f, -157.2642f}, .check_seconds = 5.5});
}
Routine Truck_Collision::Police_Car_Level_3() {
    return police_stop({.entry = 2, .place = {-760.19f, 1.97f, -573.44f}, .check_seconds = 5.5});
}
Routine Truck_Collision::Police_Car_Level_5() {
    return police_stop({.entry = 3, .place = {-1260.32f, 1.77f, -133.13f}, .check_seconds = 5});
}
Routine Truck_Collision::Police_Car_Level_6() {
    return police_stop(
        {.entry = 4, .place = {-1354.41f, 16.62582f, -458.72f}, .check_seconds = 5.5});
}
Routine Truck_Collision::Police_Car_Level_10() {
    return police_stop(
        {.entry = 5, .place = {-1405.47f, 20.61356f, -493.3191f}, .check_seconds = 5.5});
}
Routine Truck_Collision::Police_Car_Level_9() {
    return police_stop({.entry = 7, .place = {-1284.81f, 5.21f, -615.52f}, .check_seconds = 5.5});
}

// Level 7's stop lifts the overlay while the police check the truck and
// fades once more before the driving view comes back, 5.5 s + the check
// length after the start.
Routine Truck_Collision::Police_Car_Level_7() {
    constexpr int kEntry = 6;
    constexpr Vec3 kPlace{-1125.0f, 19.36f, -881.84f};
    constexpr double kCheckSeconds = 5.5;

    hold(true);
    gm().Black_Panel->set_active(true);
    co_await wait(0.5);

    object().set_position(kPlace);
    show_driving_view(false);
    gm().Police_Cut_Scene[kEntry]->set_active(true);
    gm().Black_Panel->set_active(false);
    co_await wait(4);

    gm().Black_Panel->set_active(true);
    co_await wait(0.5);

    gm().Black_Panel->set_active(false);
    gm().Police_Men[kEntry]->set_active(true);
    gm().Security_Checking->set_active(true);
    co_await wait(kCheckSeconds);

    gm().Black_Panel->set_active(true);
    co_await wait(0.5);

    end_police_stop(kEntry);
}

}  // namespace hl
