// The script on the player's truck. It turns the tagged trigger volumes of a
// level into game events by a fixed table (penalties, checkpoints, route
// markers, animals, water, and the level's timed sequences: finishes, cargo
// loadings, cut scenes and police stops), opens parking gates while the truck
// stands in their volume, and handles the truck's solid contacts (finish,
// crash, pedestrian). Every object, sound and panel it touches belongs to the
// level's GameManager, reached through GameManager::Instance.
#pragma once

#include <string>

#include "platform/core/script.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"
#include "truck/Penalty_Notice.h"
#include "truck/police_stops.h"

namespace hl {

class GameManager;

class Truck_Collision : public Script {
  public:
    static constexpr const char* kTypeName = "Truck_Collision";
    static void describe(Describe<Truck_Collision>& d);

    /// Penalties that fail the level.
    static constexpr int kPenaltyLimit = 4;

    /// Every object tagged "Parking_Gate" at the truck's first frame.
    List<Ref<Object>> Parking_Gatessss;
    /// Penalty count of the level; it has no upper bound.
    int Count_Car = 0;
    /// Shows the penalty count as "n/4".
    Ref<Text> Hit_Car;
    /// A route marker may write the route line now.
    bool isone = false;
    /// Route-line point written by the last "path" marker.
    int count = 0;
    /// Template of the marker a crash leaves on the road ("_PArticle_1").
    Ref<Object> PArticle_1;
    /// Bobbing rate and height of crash markers.
    float positionSpeed = 5.0f;
    float heightRange = 0.2f;
    /// Clock shared by every spinning crash marker, restarted by each crash.
    float elapsedTime = 0.0f;
    /// Truck index, read from the store at the first frame.
    int Truck = 0;
    /// Hurdle latch: hurdle volumes are ignored while it is set.
    bool d = false;
    /// Tells the player what each penalty was for; may be left unset.
    Ref<Penalty_Notice> Notice;

    void first_frame() override;
    void update() override;
    void on_trigger_enter(Object& other) override;
    void on_trigger_stay(Object& other) override;
    void on_trigger_exit(Object& other) override;
    void on_collision_enter(const Collision& c) override;

    /// Makes the level's truck entry `x` of the route line's points, so that
    /// point follows the truck; route markers may write again 0.5 s later.
    void Add_Into_Arry(int x);
    /// Waits 0.5 s, then lets route markers write again.
    Routine Delay_Line_Draw();
    /// "Hurdle__1": hides the warning after 0.5 s and clears the hurdle latch
    /// 3.5 s after that.
    Routine Hurdle_1();
    /// Hides the warning panel after 0.5 s.
    Routine Warning();
    /// Spins and bobs a crash marker on the shared clock `elapsedTime` and
    /// hides it once that clock reaches 15 s.
    Routine RotateObjectCoroutine(Ref<Object> obj);

    // Finish sequences: unload the cargo at the delivery point and complete
    // the level.
    Routine Hit_End_lvl1();
    Routine Hit_End_lvl2();
    Routine Hit_End_lvl3();
    Routine Hit_End_lvl4();
    Routine Hit_End_lvl5();
    Routine Hit_End_lvl6();
    Routine Hit_End_lvl7();
    Routine Hit_End_lvl8();
    Routine Hit_End_lvl9();
    Routine Hit_End_lvl10();

    // Cargo loadings: the waiting cargo becomes the truck's load.
    Routine Hit_Item();
    Routine Hit_Item_lvl2();
    Routine Hit_Item_lvl3();
    Routine Hit_Item_Start_lvl6();
    Routine Hit_Item_Start_lvl7();
    Routine Hit_Item_Start_lvl8();
    Routine Hit_Item_Start_lvl10();

    // Cut scenes: an event on the road replaces the driving view for a while.
    Routine Collision_Car_Level_1();
    Routine Hit_Item_Lvl_4_Animal();
    Routine Animal_Animation_lvl_5();
    Routine Animal_Animation_lvl_6();
    Routine Animal_Animation_lvl_8();

    // Police stops: the truck is pulled over at a fixed place and checked.
    Routine Police_Car_Level_1();
    Routine Police_Car_Level_2();
    Routine Police_Car_Level_3();
    Routine Police_Car_Level_5();
    Routine Police_Car_Level_6();
    Routine Police_Car_Level_7();
    Routine Police_Car_Level_9();
    Routine Police_Car_Level_10();

    /// One row of the trigger table: the volume's tag, whether the volume is
    /// hidden on entry, and what runs.
    struct Row {
        const char* tag;
        bool hides_volume;
        void (Truck_Collision::*action)(Object& volume);
        Routine (Truck_Collision::*sequence)();
        bool siren;
    };
    /// The trigger table, in the order its tags are compared.
    static const Row kTriggerTable[38];

  private:
    // Trigger rows that do more than start a sequence.
    void hurdle(Object& volume);
    void checkpoint(Object& volume);
    void route_marker(Object& volume);
    void route_start(Object& volume);
    void water(Object& volume);
    void marked_car(Object& volume);
    void animal(Object& volume);
    void walking_animal(Object& volume);
    void open_gates(bool open);

    // Contact rules.
    void finish_contact();
    void crash_contact(Object& other);
    float marker_height(const Object& other);
    void pedestrian_contact(Object& other);

    // Penalties.
    void warn_and_count();
    void tell_penalty(const char* what);
    void fail_at_limit();

    // Shared steps of the sequences.
    struct FinishEntries {
        int confetti, cargo, wood, unload;
    };
    struct CargoEntries {
        int loading, wood;
    };
    Routine finish_sequence(FinishEntries n);
    Routine cargo_loading(CargoEntries n);
    Routine cut_scene(Ref<Object> GameManager::*scene, double seconds);
    Routine police_stop(PoliceStopPlace p);
    void end_finish();
    void end_police_stop(int entry);
    void hold(bool held);
    void show_driving_view(bool shown);

    static GameManager& gm();
};

}  // namespace hl
