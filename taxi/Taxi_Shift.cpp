/*
 * Runs a timed series of taxi rides inside a level's scene. first_frame checks the store and the
 * scene, begin arranges everything, and update then runs the clock, the ride, the HUD and the
 * route line until finish shows the result. A stage value takes each ride from Waiting through
 * Boarding, Riding and Dropped, and then the next passenger is put out. The stop and passenger
 * scripts are not called from here: their progress is read from volumes, the passenger's parent
 * and the car's body. A wreck ends the shift after a delay, while lost time or a failed level ends
 * it at once.
 */
#include "taxi/Taxi_Shift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "level/Coins.h"
#include "level/GP_Manager.h"
#include "level/GameManager.h"
#include "taxi/CarCollision.h"
#include "taxi/TaxiControls.h"
#include "taxi/Taxi_Mode.h"

namespace hl {

void Taxi_Shift::describe(Describe<Taxi_Shift>& d) {
    d.field("Rank", &Taxi_Shift::Rank)
        .field("Rank_Route", &Taxi_Shift::Rank_Route)
        .field("Picks", &Taxi_Shift::Picks)
        .field("Drops", &Taxi_Shift::Drops)
        .field("Passengers", &Taxi_Shift::Passengers)
        .field("To_Pick", &Taxi_Shift::To_Pick)
        .field("To_Drop", &Taxi_Shift::To_Drop)
        .field("Hide_In_Shift", &Taxi_Shift::Hide_In_Shift)
        .field("Taxi_HUD", &Taxi_Shift::Taxi_HUD)
        .field("Driving_HUD", &Taxi_Shift::Driving_HUD)
        .field("Clock_Text", &Taxi_Shift::Clock_Text)
        .field("Fare_Text", &Taxi_Shift::Fare_Text)
        .field("Health_Text", &Taxi_Shift::Health_Text)
        .field("Rides_Text", &Taxi_Shift::Rides_Text)
        .field("Hint_Text", &Taxi_Shift::Hint_Text)
        .field("Result_Panel", &Taxi_Shift::Result_Panel)
        .field("Result_Title", &Taxi_Shift::Result_Title)
        .field("Result_Rides", &Taxi_Shift::Result_Rides)
        .field("Result_Fares", &Taxi_Shift::Result_Fares)
        .field("Result_Damage", &Taxi_Shift::Result_Damage)
        .field("Result_Best", &Taxi_Shift::Result_Best)
        .field("New_Best", &Taxi_Shift::New_Best)
        .field("Pause_Time", &Taxi_Shift::Pause_Time)
        .field("Fare_Sound", &Taxi_Shift::Fare_Sound)
        .field("Shift_Seconds", &Taxi_Shift::Shift_Seconds)
        .field("Fare_Base", &Taxi_Shift::Fare_Base)
        .field("Fare_Per_Metre", &Taxi_Shift::Fare_Per_Metre);
}

namespace {

// "04:07" for 247.9 s; whole seconds, rounded down as the level's countdown is.
std::string clock_text(float seconds) {
    // Negative time shows as 00:00. Minutes are not split into hours, so 3661 s gives "61:01".
    const int s = std::max(0, static_cast<int>(std::floor(seconds)));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
    return buf;
}

// Length of the line through the children of `route`, in metres.
float route_length(const Object& route) {
    // Each child is paired with the one before it, so a route with fewer than two children has
    // length 0.
    float metres = 0;
    for (int k = 1; k < route.child_count(); ++k)
        metres += distance(route.child(k - 1).position(), route.child(k).position());
    return metres;
}

float flat_distance(Vec3 a, Vec3 b) {
    // Height is left out, so a waypoint above or below the car's level is not taken for a distant
    // one.
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

int Taxi_Shift::fare(int base, float per_metre, float metres, int damage) {
    // Rounds first and deducts damage afterwards. Base 50 with 0.5 per metre over 301 m is 200.5,
    // rounded to 201; 30 damage leaves 171, and 300 damage would give -99, which the clamp turns
    // into 0.
    const long earned = std::lround(static_cast<double>(base) + per_metre * metres) - damage;
    return static_cast<int>(std::clamp<long>(earned, 0, std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------- setup

void Taxi_Shift::first_frame() {
    if (prefs().get(Taxi_Mode::kShiftKey) != 1) return;
    if (!scene_is_complete()) return;
    begin();
}

// Runs before anything is changed, so a refused shift leaves the level as it was. Equal counts let
// one bay number index all five lists, and at least one ride keeps the modulo by Picks.count()
// valid.
bool Taxi_Shift::scene_is_complete() {
    const int rides = Picks.count();
    const bool lists_match = rides > 0 && Drops.count() == rides && Passengers.count() == rides &&
                             To_Pick.count() == rides && To_Drop.count() == rides;
    if (!lists_match) {
        engine().report_fault(
            this, "first_frame",
            "Picks, Drops, Passengers, To_Pick and To_Drop must list the same rides, at "
            "least one; no shift is set up");
        return false;
    }
    if (!GameManager::Instance || !GameManager::Instance->Trucks) {
        engine().report_fault(this, "first_frame",
                              "no GameManager with a truck before the shift; no shift");
        return false;
    }
    return true;
}

void Taxi_Shift::begin() {
    if (!Instance) Instance = Ref<Taxi_Shift>(this, "Instance");
    arrange_scene();
    // The baseline for the damage total on the result panel; pick_health_ is the separate baseline
    // for a single ride.
    start_health_ = health();
    left_ = Shift_Seconds;
    put_out_passenger();
    // Comes last because it prints the time, health and stage set by the lines before it.
    show_hud();
}

// The level the hub set up makes way for the shift: its objects, its HUD
// pieces and its route line go, the minimap stays, the car goes to the rank.
void Taxi_Shift::arrange_scene() {
    for (const Ref<Object>& o : Hide_In_Shift) o->set_active(false);
    GameManager& gm = *GameManager::Instance;
    // A level index outside the list is passed over, as the shift can run without hiding a level
    // object.
    if (gm.Level >= 0 && gm.Level < gm.Levelno.count()) gm.Levelno[gm.Level]->set_active(false);
    gm.Mini_map->set_active(true);
    car().set_position(Rank->position());
    car().set_rotation(Rank->rotation());
    Taxi_HUD->set_active(true);
}

// ---------------------------------------------------------------- rides

// Only the current passenger carries the tag the stop control looks for;
// the last one stays where they got out.
void Taxi_Shift::put_out_passenger() {
    // Here ride_ still counts the passengers put out earlier. With three bays, the values 0, 1 and
    // 2 use bays 0, 1 and 2, and 3 starts again at bay 0.
    const int bay = ride_ % Picks.count();
    if (Object* last = passenger_.get_or_null()) last->set_tag("Untagged");
    const Object& original = *Passengers[bay];
    // A copy goes out, so the listed passenger remains as the pattern when its bay comes round
    // again.
    Object& p = engine().copy(original, original.position(), original.rotation());
    p.set_name("Passenger_" + std::to_string(ride_ + 1));
    p.set_tag("Passenger");
    p.set_active(true);
    passenger_ = Ref<Object>(&p, "passenger");
    Picks[bay]->set_active(true);
    // Only the very first ride starts at the rank; a later return to bay 0 uses To_Pick like the
    // others.
    set_leg(ride_ == 0 ? Rank_Route : To_Pick[bay]);
    ++ride_;
    stage_ = Stage::Waiting;
    set_hint("Drive to the waiting passenger");
}

void Taxi_Shift::set_leg(const Ref<Object>& route) {
    route_ = route;
    ++leg_;
}

std::vector<Vec3> Taxi_Shift::leg_route() const {
    // Stays empty when no leg is set, as after a wreck or the end of the shift.
    std::vector<Vec3> out;
    if (const Object* r = route_.get_or_null())
        for (const Object* wp : r->children()) out.push_back(wp->position());
    return out;
}

int Taxi_Shift::current_bay() const {
    // put_out_passenger has already raised ride_, hence the minus one: with three bays and ride_
    // at 4, the bay is 0. Valid only once a passenger has been put out.
    return (ride_ - 1) % Picks.count();
}

// Each stage ends on what the taxi scripts show: a stop volume switched off,
// the passenger riding as a child of the car, the car let go, the wreck.
void Taxi_Shift::follow_ride() {
    // Failure and wreck are tested before the stages, so either can cut a ride short at any point.
    // The wrecked_ flag lets the wreck be entered only once, although isdead stays up.
    if (level_failed()) {
        finish();
        return;
    }
    if (!wrecked_ && damage().isdead) {
        wrecked();
        return;
    }
    const int bay = current_bay();
    switch (stage_) {
        case Stage::Waiting:
            if (!Picks[bay]->active_self()) picked_up();
            break;
        case Stage::Boarding:
            if (passenger_ && passenger_->parent()) aboard();
            break;
        case Stage::Riding:
            if (!Drops[bay]->active_self()) dropped();
            break;
        case Stage::Dropped:
            // TaxiControls lets the car go 10.5 s of game time after a drop, so that hold is also
            // the pause between two rides.
            if (!root_body(car()).is_kinematic()) put_out_passenger();
            break;
        case Stage::Wrecked:
            // The shift's own clock stands still after a wreck, so this wait is measured on the
            // game clock.
            if (to_s(clock().game_us()) - wrecked_at_ >= kWreckToResult) finish();
            break;
        case Stage::Off:
        case Stage::Over:
            break;
    }
}

// Driving into the water still fails the level the shift was set up on.
// In a shift that ends the shift, whose result panel takes the place of the
// level's fail panel.
bool Taxi_Shift::level_failed() {
    GP_Manager* gp = GP_Manager::Instance.get_or_null();
    if (!gp || !gp->is_fail()) return false;
    // More than a test: a failed level also has its panel hidden here, before the caller ends the
    // shift.
    gp->Fail_Panel->set_active(false);
    return true;
}

void Taxi_Shift::picked_up() {
    stage_ = Stage::Boarding;
    // Damage taken on the way to the passenger is left out of this ride's fare.
    pick_health_ = health();
    // The fare rests on the length of the drop route, not on the way driven, so a detour does not
    // raise it.
    ride_metres_ = route_length(*To_Drop[current_bay()]);
    set_hint("Your passenger is getting in");
}

void Taxi_Shift::aboard() {
    // Has to be on before the stage becomes Riding, since that stage takes a switched-off drop
    // volume as the finished ride.
    Drops[current_bay()]->set_active(true);
    set_leg(To_Drop[current_bay()]);
    stage_ = Stage::Riding;
    set_hint("Take them to the marked stop");
}

void Taxi_Shift::dropped() {
    const int paid = fare(Fare_Base, Fare_Per_Metre, ride_metres_, ride_damage());
    // Paid and saved at each drop, so a later wreck does not take back earlier fares.
    pay(paid);
    ++rides_;
    fares_ = add_coins(fares_, paid);
    Fare_Sound->play();
    Fare_Text->set_text(std::to_string(paid));
    stage_ = Stage::Dropped;
    set_hint("Fare paid: " + std::to_string(paid) + " coins");
}

void Taxi_Shift::pay(int amount) {
    prefs().set("Points", add_coins(prefs().get("Points"), amount));
    prefs().save();
}

void Taxi_Shift::wrecked() {
    wrecked_ = true;
    wrecked_at_ = to_s(clock().game_us());
    const int bay = current_bay();
    // With both volumes off, no stop can be made while the result is pending.
    Picks[bay]->set_active(false);
    Drops[bay]->set_active(false);
    route_.reset();
    stage_ = Stage::Wrecked;
    Fare_Text->set_text("0");
    set_hint("The car is wrecked: no fare for this ride");
}

// ---------------------------------------------------------------- the end

void Taxi_Shift::finish() {
    // Set before the rest, so the later checks in the same update see that the shift has ended.
    stage_ = Stage::Over;
    GameManager::m_startTimer = false;
    RigidBody& body = root_body(car());
    if (!body.is_kinematic()) body.set_kinematic(true);
    const int bay = current_bay();
    Picks[bay]->set_active(false);
    Drops[bay]->set_active(false);
    route_.reset();
    Taxi_HUD->set_active(false);
    Driving_HUD->set_active(false);
    show_result();
}

void Taxi_Shift::show_result() {
    const int best = prefs().get(kBestKey);
    // Compared with the old best before it is overwritten. Equalling it is not a new best: 120
    // against 120 leaves the store and the badge unchanged.
    const bool new_best = fares_ > best;
    if (new_best) prefs().set(kBestKey, fares_);
    prefs().save();
    Result_Title->set_text(wrecked_ ? "CAR WRECKED" : "SHIFT OVER");
    Result_Rides->set_text(std::to_string(rides_));
    Result_Fares->set_text(std::to_string(fares_));
    Result_Damage->set_text(std::to_string(std::max(0, start_health_ - health())));
    Result_Best->set_text(std::to_string(std::max(best, fares_)));
    New_Best->set_active(new_best);
    Result_Panel->set_active(true);
}

// ---------------------------------------------------------------- frames

void Taxi_Shift::update() {
    if (!running()) return;
    tick_clock();
    // The clock may just have ended the shift, so running() is asked again before each step. The
    // route line is fed regardless, which empties it in the very frame the shift ends.
    if (running()) follow_ride();
    if (running()) show_hud();
    feed_route_line();
}

// The shift's clock runs with the level's countdown: the pause panel halts
// both, and while it shows, it shows the shift's time.
void Taxi_Shift::tick_clock() {
    // Keeps time from running out during the delay between a wreck and its result.
    if (stage_ == Stage::Wrecked) return;
    if (GameManager::m_startTimer) {
        left_ = std::max(0.0f, left_ - delta_time());
        if (left_ <= 0.0f) {
            finish();
            return;
        }
    }
    const GP_Manager* gp = GP_Manager::Instance.get_or_null();
    const Object* paused = gp ? gp->Paused_Panel.get_or_null() : nullptr;
    if (paused && paused->active_self()) Pause_Time->set_text(clock_text(left_));
}

void Taxi_Shift::show_hud() {
    Clock_Text->set_text(clock_text(left_));
    Health_Text->set_text(std::to_string(std::max(0, health())));
    Rides_Text->set_text(std::to_string(rides_));
    // Nothing is written in the Dropped and Wrecked stages, so the fare or the "0" set on entering
    // them stays on show.
    if (stage_ == Stage::Waiting) Fare_Text->set_text("--");
    if (stage_ == Stage::Boarding || stage_ == Stage::Riding)
        Fare_Text->set_text(
            std::to_string(fare(Fare_Base, Fare_Per_Metre, ride_metres_, ride_damage())));
}

// The route line runs from the car to the leg's next waypoint and on along
// the leg to its end.
void Taxi_Shift::feed_route_line() {
    Line_Controller* line = Line_Controller::Inst.get_or_null();
    if (!line) return;
    // The list is created once and refilled each frame.
    if (!line_) line_ = std::make_shared<List<Ref<Object>>>();
    line_->clear();
    if (const Object* r = route_.get_or_null(); r && running()) {
        const Vec3 at = car().position();
        // The waypoint nearest to the car counts as reached and the line goes on from the one
        // after it. With five waypoints and nearest at 2, it runs from the car to 3 and 4; at 4,
        // the min keeps the last one as the target.
        int nearest = 0;
        for (int k = 1; k < r->child_count(); ++k)
            if (flat_distance(r->child(k).position(), at) <
                flat_distance(r->child(nearest).position(), at))
                nearest = k;
        line_->push_back(Ref<Object>(&car(), "car"));
        for (int k = std::min(nearest + 1, r->child_count() - 1); k < r->child_count(); ++k)
            line_->push_back(Ref<Object>(&r->child(k), "waypoint"));
    }
    line->SetUpLine(line_);
}

// ---------------------------------------------------------------- the car and the HUD

int Taxi_Shift::ride_damage() const {
    // Health gained since the pick-up counts as no damage, so it cannot raise the fare.
    return std::max(0, pick_health_ - health());
}

int Taxi_Shift::health() const {
    return damage().Health;
}

Object& Taxi_Shift::car() const {
    // Relies on scene_is_complete having found the manager and its truck before the shift began.
    return *GameManager::Instance->Trucks;
}

CarCollision& Taxi_Shift::damage() const {
    return car().require<CarCollision>("the car's damage");
}

void Taxi_Shift::set_hint(const std::string& text) {
    Hint_Text->set_text(text);
}

}  // namespace hl
