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
// driving view is back 5 s + the check length after the start. A stop whose
// overlay is lifted for the check (level 7's) fades once more after it, so its
// driving view is back half a second later.
Routine Truck_Collision::police_stop(PoliceStopPlace p) {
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

    if (p.overlay_lifted_for_check) gm().Black_Panel->set_active(false);
    gm().Police_Men[p.entry]->set_active(true);
    gm().Security_Checking->set_active(true);
    co_await wait(p.check_seconds);

    if (p.overlay_lifted_for_check) {
        gm().Black_Panel->set_active(true);
        co_await wait(0.5);
    }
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
    return police_stop(police_stop_of_level(1));
}
Routine Truck_Collision::Police_Car_Level_2() {
    return police_stop(police_stop_of_level(2));
}
Routine Truck_Collision::Police_Car_Level_3() {
    return police_stop(police_stop_of_level(3));
}
Routine Truck_Collision::Police_Car_Level_5() {
    return police_stop(police_stop_of_level(5));
}
Routine Truck_Collision::Police_Car_Level_6() {
    return police_stop(police_stop_of_level(6));
}
Routine Truck_Collision::Police_Car_Level_10() {
    return police_stop(police_stop_of_level(10));
}
Routine Truck_Collision::Police_Car_Level_9() {
    return police_stop(police_stop_of_level(9));
}
Routine Truck_Collision::Police_Car_Level_7() {
    return police_stop(police_stop_of_level(7));
}

}  // namespace hl
