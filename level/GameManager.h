// The gameplay scene's hub. On its first frame it sets up the chosen level and
// truck, then counts the level's time down every frame; it holds the scene
// objects, sounds and panels that every event sequence of a level uses, and
// offers the two entry points that end a level.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class GameManager : public Script {
  public:
    static constexpr const char* kTypeName = "GameManager";
    static void describe(Describe<GameManager>& d);

    /// The scene's hub ("__Instance"): the first live GameManager.
    static inline Ref<GameManager> Instance;
    /// The countdown runs while this is set; shared by every scene.
    static inline bool m_startTimer = false;
    /// Seconds every level's countdown starts from (5:30).
    static constexpr float kCountdownSeconds = 330.0f;

    /// The countdown on the driving screen.
    Ref<Text> m_timerLabel;
    /// The level number shown to the player.
    Ref<Text> Level_NO_Text_UI;
    /// Declared for the scene; no code reads or writes it.
    List<int> s_minutes;
    /// Declared for the scene; no code reads or writes it.
    List<int> s_second;

  private:
    /// Whole minutes left (5 at setup).
    int m_startingMinutes = 1;
    /// Seconds part of the time left (30 at setup).
    int m_seconds = 0;
    /// Seconds left (330 at setup).
    float m_leftTime = 0.0f;
    /// Set while the time-out has yet to fail the level.
    bool Stop = false;

  public:
    /// A second label that mirrors the countdown.
    Ref<Text> Edit_Time_Text;
    /// The countdown label on the fail panel.
    Ref<Text> Edit_Time_Text_Fail_Panel;
    /// One root object per level index (20); the setup shows the played one.
    List<Ref<Object>> Levelno;
    /// One truck per truck index, in garage order.
    List<Ref<Object>> Truckno;
    /// One start point per level index; the truck takes its position and rotation.
    List<Ref<Object>> Startingpoint;
    /// The level index being played (setup).
    int Level = 0;
    /// The truck index being driven (setup).
    int Truck = 0;
    /// The truck being driven, entry `Truck` of `Truckno` (setup).
    Ref<Object> Trucks;
    /// The vehicle kit's on-screen driving controls, hidden during cut scenes.
    Ref<Object> Vex_Canvas;
    /// The vehicle kit's follow camera, hidden during cut scenes.
    Ref<Object> Vex_Camera;
    /// The minimap display, hidden during cut scenes and in "Parking" levels (not `Mini_Map`).
    Ref<Object> Mini_map;
    /// One police cut scene per stop, by the stop's entry number (8).
    List<Ref<Object>> Police_Cut_Scene;
    /// The policemen of each stop, by the same entry number (8).
    List<Ref<Object>> Police_Men;
    /// Loading animations, started by enabling an entry's animation controller.
    List<Ref<Object>> Hit_Start_Level_Start;
    /// Unloading animations at the delivery points, started the same way.
    List<Ref<Object>> Item_Load_Hit_End;
    /// The cargo waiting at each loading point.
    List<Ref<Object>> WoodBox_All_ITem_Start;
    /// The unloaded cargo at each delivery point.
    List<Ref<Object>> WoodBox_All_ITem_End;
    /// Each delivery point's confetti.
    List<Ref<Object>> Confetti;
    /// Opening accident of level index 7: entry 0 the animation, entries 1 and 2 objects hidden
    /// during it.
    List<Ref<Object>> Level_8_Truck_Accident_Animation;
    /// The same for level index 8.
    List<Ref<Object>> Level_9_Truck_Accident_Animation;
    /// The wrecked car shown after level 1's cut scene.
    Ref<Object> Car_Destory_Level_1;
    /// The cut scene of the car crash in level 1.
    Ref<Object> Level_1_Cut_Scene;
    /// Rocks at the delivery of level index 3, hidden by its finish.
    Ref<Object> Desert_Rock_level_4_End;
    /// Declared for the scene (the minimap's frame); no code reads or writes it. The display the
    /// scripts show and hide is `Mini_map`.
    Ref<Object> Mini_Map;
    /// Checkpoint effects: shown when a checkpoint is reached, hidden when the route moves on.
    Ref<Object> Spark_HIT_Particle_Truck_1;
    Ref<Object> Spark_HIT_Particle_Truck_2;
    Ref<Object> Spark_HIT_Particle_Truck_3;
    /// The surroundings shared by all levels; shown at setup.
    Ref<Object> Envionment;
    /// Shown in "Cargo" levels, hidden at setup in "Parking" levels.
    Ref<Object> I_Shape;
    /// The screen transition overlay shown over the cuts of event sequences.
    Ref<Object> Black_Panel;
    /// The police stop's security-check panel.
    Ref<Object> Security_Checking;
    /// Declared for the scene; no code reads or writes it.
    Ref<Object> Sack_Box_Level_3_End;
    /// The opening accident of level index 3.
    Ref<Object> Truck_Accident_Level_4;
    /// The end area of level index 3, hidden until its opening accident is over.
    Ref<Object> Ending_Level_4;
    /// The wreck left after that accident.
    Ref<Object> Truck_Level4_End_Accident;
    /// The animal cut scene near the end of level index 3.
    Ref<Object> Level_4_End_Animal;
    /// Animal cut scenes at the loading points of levels 5, 6 and 8.
    Ref<Object> Level_5_Start_Animal_Animation;
    Ref<Object> Level_6_Start_Animal_Animation;
    Ref<Object> Level_8_Start_Animal_Animation;
    /// The warning shown after a crash or a hurdle.
    Ref<Object> Warning_Panel;
    /// Per truck index, the object whose children are that truck's cargo pieces.
    List<Ref<Object>> Truck_Asset;
    /// The chosen truck's cargo pieces, in child order (filled at setup).
    List<Ref<Object>> Wood;
    /// Played when the truck reaches a police stop that sounds the siren.
    Ref<AudioSource> Police_Siren;
    /// The crash in level index 3's opening.
    Ref<AudioSource> Car_Accident;
    /// The button whose picture `Image_Change` switches.
    Ref<Object> Start_btn;
    /// The two pictures of `Start_btn`.
    Sprite Red_S;
    Sprite Green_S;

  private:
    /// Which picture `Start_btn` shows next.
    int count = 0;

  public:
    /// Played when a level fails.
    Ref<AudioSource> Fail_Sound;
    /// Played at a delivery and at the finish.
    Ref<AudioSource> Win_Sound;
    /// Played when a checkpoint is reached.
    Ref<AudioSource> Check_Point_Sound;
    /// Played when the truck hits a pedestrian.
    Ref<AudioSource> Ouch_Sound;
    /// The truck into the rocks in an opening accident.
    Ref<AudioSource> Truck_Stone_Accident;
    /// The crane of the opening of level index 8.
    Ref<AudioSource> Crane_Sound;
    /// Played with `Warning_Panel` after a crash or a hurdle.
    Ref<AudioSource> Alert;

  private:
    /// The level number shown (setup).
    int Level_UI = 0;

  public:
    /// Per truck index, the finish celebration.
    List<Ref<Object>> Confetti_Pack;
    /// Per truck index, the finish camera ("Camera___Truck" in scenes).
    List<Ref<Object>> Camera_Truck;
    /// Entry 0 the "Cargo" music, entry 1 the "Parking" music.
    List<Ref<AudioSource>> Gp_Music;

    /// Sets up the level and truck read from the store and starts the countdown.
    void first_frame() override;
    /// Counts the level's time down and fails the level once at zero.
    void update() override;

    /// Whole minutes and seconds of the countdown, as seconds.
    float GetInitialTime();
    /// Whole minutes left, rounded toward minus infinity.
    int GetLeftMinutes();
    /// Seconds part of the time left, rounded toward minus infinity.
    int GetLeftSeconds();

    /// Ends the level as a success: slows the truck, completes 3 s later.
    void brake_down_For_Finish();
    /// Ends the level as a failure: slows the truck, plays the fail sound and
    /// fails 2 s later.
    void brake_down_For_Finish_End();
    /// Why the level fails, as the fail panel says it.
    static constexpr const char* kFailTime = "Time ran out";
    static constexpr const char* kFailPenalties = "Fourth penalty";
    static constexpr const char* kFailWater = "The truck drove into the water";
    static constexpr const char* kFailLoad = "The load touched something";
    /// Says why the next brake_down_For_Finish_End fails the level. Its fail
    /// routine carries the reason to the outcome manager, so the reason shown
    /// is the one of the failure that decides the level.
    void fail_because(const char* why) { pending_fail_reason_ = why; }
    /// The reason of the failure that decided the level (empty while none
    /// has, or when it was given none).
    const std::string& fail_reason() const { return fail_reason_; }

    /// "Complete_Panel__": waits 3 s, then completes the level.
    Routine Complete_Panel();
    /// "Fail_Panel__": plays the fail sound, waits 2 s, then fails the level.
    Routine Fail_Panel();

    /// Waits 0.5 s, then makes the scene's minimaps (those there at setup)
    /// follow `Trucks`.
    Routine Minimap_Follow();

    /// Switches the picture of `Start_btn` between green and red.
    void Image_Change();
    /// Applies the stored control scheme (steering wheel or buttons) and
    /// stores the other one for the next press.
    void ChangeCont();

    // Openings of the four levels that start with a scripted scene.
    Routine Truck_Accident_Lvl_4();
    Routine Truck_Accident_Lvl_5();
    Routine Truck_Accident_Lvl_8();
    Routine Truck_Accident_Lvl_9();

    /// Seconds left on the countdown (read-only view for other code and tests).
    float left_time() const { return m_leftTime; }
    /// Whether the time-out has yet to fail the level.
    bool stop_pending() const { return Stop; }

  private:
    void collect_cargo_pieces();
    void start_music_and_number();
    void start_countdown();
    void place_truck();
    void start_opening();
    void show_time_left();
    void slow_truck();
    void hold_truck(bool hold);
    void show_driving_view(bool show);

    std::string pending_fail_reason_;
    std::string fail_reason_;
};

}  // namespace hl
