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

    Ref<Text> m_timerLabel;
    Ref<Text> Level_NO_Text_UI;
    List<int> s_minutes;
    List<int> s_second;

private:
    int m_startingMinutes = 1;
    int m_seconds = 0;
    float m_leftTime = 0.0f;
    bool Stop = false;

public:
    Ref<Text> Edit_Time_Text;
    Ref<Text> Edit_Time_Text_Fail_Panel;
    List<Ref<Object>> Levelno;
    List<Ref<Object>> Truckno;
    List<Ref<Object>> Startingpoint;
    int Level = 0;
    int Truck = 0;
    Ref<Object> Trucks;
    Ref<Object> Vex_Canvas;
    Ref<Object> Vex_Camera;
    Ref<Object> Mini_map;
    List<Ref<Object>> Police_Cut_Scene;
    List<Ref<Object>> Police_Men;
    List<Ref<Object>> Hit_Start_Level_Start;
    List<Ref<Object>> Item_Load_Hit_End;
    List<Ref<Object>> WoodBox_All_ITem_Start;
    List<Ref<Object>> WoodBox_All_ITem_End;
    List<Ref<Object>> Confetti;
    List<Ref<Object>> Level_8_Truck_Accident_Animation;
    List<Ref<Object>> Level_9_Truck_Accident_Animation;
    Ref<Object> Car_Destory_Level_1;
    Ref<Object> Level_1_Cut_Scene;
    Ref<Object> Desert_Rock_level_4_End;
    Ref<Object> Mini_Map;
    Ref<Object> Spark_HIT_Particle_Truck_1;
    Ref<Object> Spark_HIT_Particle_Truck_2;
    Ref<Object> Spark_HIT_Particle_Truck_3;
    Ref<Object> Envionment;
    Ref<Object> I_Shape;
    Ref<Object> Black_Panel;
    Ref<Object> Security_Checking;
    Ref<Object> Sack_Box_Level_3_End;
    Ref<Object> Truck_Accident_Level_4;
    Ref<Object> Ending_Level_4;
    Ref<Object> Truck_Level4_End_Accident;
    Ref<Object> Level_4_End_Animal;
    Ref<Object> Level_5_Start_Animal_Animation;
    Ref<Object> Level_6_Start_Animal_Animation;
    Ref<Object> Level_8_Start_Animal_Animation;
    Ref<Object> Warning_Panel;
    List<Ref<Object>> Truck_Asset;
    /// The chosen truck's cargo pieces, in child order (filled at setup).
    List<Ref<Object>> Wood;
    Ref<AudioSource> Police_Siren;
    Ref<AudioSource> Car_Accident;
    Ref<Object> Start_btn;
    Sprite Red_S;
    Sprite Green_S;

private:
    int count = 0;

public:
    Ref<AudioSource> Fail_Sound;
    Ref<AudioSource> Win_Sound;
    Ref<AudioSource> Check_Point_Sound;
    Ref<AudioSource> Ouch_Sound;
    Ref<AudioSource> Truck_Stone_Accident;
    Ref<AudioSource> Crane_Sound;
    Ref<AudioSource> Alert;

private:
    int Level_UI = 0;

public:
    List<Ref<Object>> Confetti_Pack;
    List<Ref<Object>> Camera_Truck;  // "Camera___Truck"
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
