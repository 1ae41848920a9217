// A taxi shift in the gameplay scene, when the menu's "Taxi" card asked for
// one (store key "TaxiShift" = 1). The car starts at the rank; one passenger
// at a time waits at a ride's pick-up bay, and the route line leads there,
// then to that ride's drop bay. The stops, boarding, the ride and the wreck
// are the stop control's and the passenger's own (TaxiControls, PassangerAI,
// CarCollision): the shift only puts out passengers and bays around them,
// follows what happened by what those scripts show, pays the fares into
// "Points" and keeps the HUD. It ends after `Shift_Seconds` of unpaused
// play, or when the car is wrecked, with a result panel; the best shift's
// fares are kept under "TaxiBest".
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/script.h"
#include "platform/ui/ui.h"
#include "route/Line_Controller.h"

namespace hl {

class CarCollision;

class Taxi_Shift : public Script {
  public:
    static constexpr const char* kTypeName = "Taxi_Shift";
    static void describe(Describe<Taxi_Shift>& d);

    /// The store key of the best shift's fares.
    static constexpr const char* kBestKey = "TaxiBest";
    /// Game time from a wreck to the result panel: the passenger gets out.
    static constexpr double kWreckToResult = 5.0;

    /// The shift of this scene, while one runs or has ended.
    static inline Ref<Taxi_Shift> Instance;

    enum class Stage { Off, Waiting, Boarding, Riding, Dropped, Wrecked, Over };

    // Where the car starts and the route from there to the first pick-up.
    Ref<Object> Rank;
    Ref<Object> Rank_Route;
    // Per ride, in the order they are served (round and round): the
    // pick-up and drop bays, the passenger put out for it (copied), and the
    // routes from the previous ride's drop bay and to its own drop bay.
    List<Ref<Object>> Picks;
    List<Ref<Object>> Drops;
    List<Ref<Object>> Passengers;
    List<Ref<Object>> To_Pick;
    List<Ref<Object>> To_Drop;
    /// Shown in levels only: the level's own HUD pieces, its route feeder,
    /// the taxi district's single ride.
    List<Ref<Object>> Hide_In_Shift;
    Ref<Object> Taxi_HUD;
    /// The driving screen's HUD (pause included), hidden under the result.
    Ref<Object> Driving_HUD;
    Ref<Text> Clock_Text;
    Ref<Text> Fare_Text;
    Ref<Text> Health_Text;
    Ref<Text> Rides_Text;
    Ref<Text> Hint_Text;
    Ref<Object> Result_Panel;
    Ref<Text> Result_Title;
    Ref<Text> Result_Rides;
    Ref<Text> Result_Fares;
    Ref<Text> Result_Damage;
    Ref<Text> Result_Best;
    Ref<Object> New_Best;
    /// The pause panel's time, which shows the shift's time while paused.
    Ref<Text> Pause_Time;
    Ref<AudioSource> Fare_Sound;
    float Shift_Seconds = 300.0f;
    int Fare_Base = 100;
    float Fare_Per_Metre = 0.5f;

    /// A ride's fare: the base plus the distance part, less the damage
    /// taken on the ride; never below 0.
    static int fare(int base, float per_metre, float metres, int damage);

    /// Sets up the shift when one was asked for; otherwise does nothing.
    void first_frame() override;
    void update() override;

    Stage stage() const { return stage_; }
    bool running() const { return stage_ != Stage::Off && stage_ != Stage::Over; }
    /// Counts the routes handed out; a new leg has a new number.
    int leg() const { return leg_; }
    /// World positions of the current leg's route, in order.
    std::vector<Vec3> leg_route() const;
    int rides() const { return rides_; }
    int fares() const { return fares_; }
    float time_left() const { return left_; }

  private:
    bool scene_is_complete();
    void begin();
    void arrange_scene();
    void put_out_passenger();
    void set_leg(const Ref<Object>& route);
    void follow_ride();
    bool level_failed();
    void picked_up();
    void aboard();
    void dropped();
    void wrecked();
    void finish();
    void pay(int amount);
    void show_result();
    void tick_clock();
    void show_hud();
    void feed_route_line();
    int current_bay() const;
    int ride_damage() const;
    int health() const;
    Object& car() const;
    CarCollision& damage() const;
    void set_hint(const std::string& text);

    Stage stage_ = Stage::Off;
    int ride_ = 0;   // rides put out so far, the current one included
    int rides_ = 0;  // rides paid
    int fares_ = 0;
    int leg_ = 0;
    float left_ = 0;
    int start_health_ = 0;
    int pick_health_ = 0;
    float ride_metres_ = 0;
    double wrecked_at_ = 0;
    bool wrecked_ = false;
    Ref<Object> passenger_;
    Ref<Object> route_;
    SharedTransforms line_;
};

}  // namespace hl
