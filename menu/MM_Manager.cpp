/*
 * Runs the menu scene, where the operations registered in describe switch panels, choose a level
 * and work the garage. A chosen level is stored first, then the loading panel appears and a
 * delayed call loads the gameplay scene. The garage turns on index: stepping moves it, update
 * redraws the price, coins and buttons from it, and buying or selecting acts on the truck it
 * points at. Ownership, coins and choices are kept in prefs, so the display follows the store
 * rather than copies held here.
 */
#include "menu/MM_Manager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "level/GameManager.h"
#include "menu/Vehicle_Property.h"
#include "menu/build_links.h"
#include "platform/ads/ad_service.h"
#include "platform/anim/animator.h"
#include "platform/os/url_opener.h"

namespace hl {

namespace {
// Both modes share one run of level indices, cargo 0 to 9 and parking 10 to 19, and All_levels is
// indexed the same way. Moving a boundary here means rearranging that list too.
constexpr int kLastCargoLevel = 9;
constexpr int kLastParkingLevel = 19;
constexpr int kFirstParkingLevel = 10;
constexpr double kLoadingSeconds = 3.0;
constexpr double kNoticeSeconds = 1.0;
}  // namespace

void MM_Manager::describe(Describe<MM_Manager>& d) {
    // Vehicles needs at least one truck because the first frame marks truck 0 as owned. The names
    // must differ because each ownership key is built from one: two trucks of the same name would
    // be bought together.
    d.field("MainMenu_Panel", &MM_Manager::MainMenu_Panel)
        .field("Truck_Selection_Panel", &MM_Manager::Truck_Selection_Panel)
        .field("Level_Selection_Panel", &MM_Manager::Level_Selection_Panel)
        .field("Loading_Panel", &MM_Manager::Loading_Panel)
        .field("Exit_Panel", &MM_Manager::Exit_Panel)
        .field("Buy_btn", &MM_Manager::Buy_btn)
        .field("Select_btn", &MM_Manager::Select_btn)
        .field("Point_Truck", &MM_Manager::Point_Truck)
        .field("NotEnoughCash_Panel", &MM_Manager::NotEnoughCash_Panel)
        .field("Mode_Selection_Panel", &MM_Manager::Mode_Selection_Panel)
        .field("Level_Selection_Panel_1", &MM_Manager::Level_Selection_Panel_1)
        .field("env", &MM_Manager::env)
        .field("Vehicles", &MM_Manager::Vehicles)
        .at_least(1)
        .unique_names()
        .field("index", &MM_Manager::index)
        .field("temp", &MM_Manager::temp)
        .field("Level", &MM_Manager::Level)
        .field("Edit_Price", &MM_Manager::Edit_Price)
        .field("CompleteText_Coin", &MM_Manager::CompleteText_Coin)
        .field("Click_Btn_Sound", &MM_Manager::Click_Btn_Sound)
        .field("Selection_btn", &MM_Manager::Selection_btn)
        .field("Horn__", &MM_Manager::Horn_)
        .field("All_levels", &MM_Manager::All_levels);
    // The string "NextScene" is also the one Open_Loading schedules and NextScene cancels, so it
    // has to stay the same in all three places.
    d.op("MainMenu", &MM_Manager::MainMenu)
        .op("level_Select", &MM_Manager::level_Select)
        .op("Open_Loading", &MM_Manager::Open_Loading)
        .op("NextScene", &MM_Manager::NextScene)
        .op("RateUs", &MM_Manager::RateUs)
        .op("PP", &MM_Manager::PP)
        .op("More_Games", &MM_Manager::More_Games)
        .op("VehicleInventroy_explore", &MM_Manager::VehicleInventroy_explore)
        .op("SelectFun", &MM_Manager::SelectFun)
        .op("BuyFun", &MM_Manager::BuyFun);
}

MM_Manager::Links MM_Manager::build_links() {
    return {kUrlRateUs, kUrlPrivacy, kUrlMoreGames};
}

// ---------------------------------------------------------------- start-up

void MM_Manager::first_frame() {
    // The default is written only when the key is absent, so a truck chosen in an earlier run is
    // kept.
    if (!prefs().has("Car_no")) prefs().set("Car_no", 0);
    env->set_active(true);
    Level = prefs().get("level");
    // A value of 1 asks to go on from the level just played. return_path needs "level" as it was
    // left, since level_Select overwrites it; IsNext is then cleared so that the next visit to the
    // menu does not advance again.
    if (prefs().get("IsNext") == 1) {
        return_path(prefs().get("level"));
        prefs().set("IsNext", 0);
    }
    // Written at every start, so the first truck counts as owned even with a fresh store. The save
    // below also covers the cleared IsNext and the default Car_no.
    prefs().set(owned_key(0), 1);
    prefs().save();
    highlight_next_levels();
    if (AdService* a = ads()) a->ShowTopBanner();
}

/// Back from a completed level: straight on to the next one, or to the main
/// panel after the last level of a mode.
void MM_Manager::return_path(int L) {
    // Levels 9 and 19 end their modes: L = 4 leads to 5 and L = 10 to 11, but 9 does not run on
    // into parking's 10. Values outside 0 to 19 also end at the main panel.
    bool has_next =
        (L >= 0 && L < kLastCargoLevel) || (L >= kFirstParkingLevel && L < kLastParkingLevel);
    if (has_next) {
        temp = L + 1;
        level_Select(L + 1);
        MainMenu_Panel->set_active(false);
        return;
    }
    Level_Selection_Panel->set_active(false);
    Truck_Selection_Panel->set_active(false);
    MainMenu_Panel->set_active(true);
    // A static member keeps its value across scene changes, so the flag is put back by hand.
    GameManager::m_startTimer = false;
}

// The cargo value serves directly as a button index, and one above 9 is skipped because index 10
// is already a parking button. For parking, 0 stands for that mode's first button, index 10; other
// values are used as they are.
void MM_Manager::highlight_next_levels() {
    int u = prefs().get("LevelsUnlocked");
    if (u <= kLastCargoLevel) highlight(u, true);
    int p = prefs().get("LevelsUnlocked_1");
    if (p == 0)
        highlight(kFirstParkingLevel, false);
    else
        highlight(p, true);
}

/// Switches on the highlight animation of a level button. An index outside
/// the list (every level of the mode done) highlights nothing.
void MM_Manager::highlight(int level_index, bool log_it) {
    if (level_index < 0 || level_index >= All_levels.count()) return;
    All_levels[level_index]->require<Animator>("All_levels").set_controller_enabled(true);
    if (log_it) log(std::to_string(level_index));
}

// ---------------------------------------------------------------- buttons

namespace {

using M = MM_Manager;

/// What a main-menu button does to the panels, one row a button: each panel
/// listed is shown or hidden, in the order written.
struct PanelSwitch {
    // A pointer to member names a panel without needing an object, which lets the table be
    // constexpr; MainMenu applies it to this. Null marks an unused slot, as in the rows that list
    // two panels.
    Ref<Object> M::*panel = nullptr;
    bool shown = false;
};
struct MenuButton {
    std::string_view name;
    std::array<PanelSwitch, 3> panels;
};

constexpr PanelSwitch hide(Ref<Object> M::*panel) {
    return {panel, false};
}
constexpr PanelSwitch show(Ref<Object> M::*panel) {
    return {panel, true};
}

// Every row is compared, so a name listed twice runs both of its rows.
constexpr MenuButton kMenuButtons[] = {
    {"Exit", {hide(&M::MainMenu_Panel), show(&M::Exit_Panel)}},
    {"play", {hide(&M::MainMenu_Panel), show(&M::Truck_Selection_Panel)}},
    {"Garage", {hide(&M::MainMenu_Panel), show(&M::Truck_Selection_Panel)}},
    {"Back_To_Truck_Select", {hide(&M::Mode_Selection_Panel), show(&M::Truck_Selection_Panel)}},
    {"Back_To_Mode",
     {hide(&M::Level_Selection_Panel), hide(&M::Level_Selection_Panel_1),
      show(&M::Mode_Selection_Panel)}},
    {"Cargo", {hide(&M::Mode_Selection_Panel), show(&M::Level_Selection_Panel)}},
    {"Parking", {hide(&M::Mode_Selection_Panel), show(&M::Level_Selection_Panel_1)}},
    {"Back_To_MainMenu", {hide(&M::Truck_Selection_Panel), show(&M::MainMenu_Panel)}},
    {"Back_To_Truck_Select", {show(&M::Truck_Selection_Panel), hide(&M::Level_Selection_Panel)}},
    {"No", {hide(&M::Exit_Panel), show(&M::MainMenu_Panel)}},
};

}  // namespace

// Names are matched exactly, including case, and one found in no row changes no panel. Because the
// loop does not stop at a match, "Back_To_Truck_Select" hides both the mode panel and the cargo
// level panel.
void MM_Manager::MainMenu(const std::string& btn) {
    Click_Btn_Sound->play();
    for (const MenuButton& row : kMenuButtons) {
        if (row.name != btn) continue;
        for (const PanelSwitch& s : row.panels)
            if (s.panel) (this->*s.panel)->set_active(s.shown);
    }
    // Handled apart from the table, whose rows can only switch panels.
    if (btn == "yes") engine().quit();
}

void MM_Manager::level_Select(int x) {
    // Stored and saved before the loading starts, so the choice is settled by the time the
    // gameplay scene is loaded.
    prefs().set("level", x);
    prefs().save();
    Open_Loading();
}

void MM_Manager::Open_Loading() {
    Loading_Panel->set_active(true);
    Level_Selection_Panel->set_active(false);
    // Only schedules the load, so the calls below run at once and the ads are requested during the
    // wait.
    invoke("NextScene", kLoadingSeconds);
    if (AdService* a = ads()) a->ShowRectangleBannerBottomLeft();
    if (AdService* a = ads()) a->ShowInterstitial();
}

void MM_Manager::NextScene() {
    // A level chosen twice scheduled two loads; the first one to run is the
    // only one.
    cancel_invoke("NextScene");
    engine().load_scene("Gameplay");
}

void MM_Manager::open_link(const std::string& url) {
    open_url(engine(), url);
    Click_Btn_Sound->play();
}

void MM_Manager::RateUs() {
    open_link(links.rate_us);
}
void MM_Manager::PP() {
    open_link(links.privacy);
}
void MM_Manager::More_Games() {
    open_link(links.more_games);
}

// ---------------------------------------------------------------- garage

std::string MM_Manager::owned_key(int truck) const {
    // A truck named "Truck_2" has the key "Truck_2IsUnlock". Garage_Card builds the same string
    // itself, so the suffix must change in both places, and renaming a truck object cuts it off
    // from ownership already saved.
    return Vehicles[truck]->name() + "IsUnlock";
}

const Vehicle_Property& MM_Manager::property_of(int truck) const {
    return Vehicles[truck]->require<Vehicle_Property>("Vehicles");
}

Object& MM_Manager::shown_truck() {
    return *Vehicles[index];
}

// Reading the store each frame means that BuyFun and VehicleInventroy_explore need not touch the
// buttons or texts. Exactly one of Buy_btn and Select_btn is active at a time.
void MM_Manager::update() {
    bool owned = prefs().get(owned_key(index)) != 0;
    Buy_btn->set_active(!owned);
    Select_btn->set_active(owned);
    Edit_Price->set_text(std::to_string(property_of(index).Price) + "$");
    CompleteText_Coin->set_text(std::to_string(prefs().get("Points")));
}

void MM_Manager::VehicleInventroy_explore(int value) {
    Selection_btn->play();
    // The old truck has to be hidden before index moves, because shown_truck() looks it up through
    // index.
    shown_truck().set_active(false);
    // Summed wide, so a large step wraps instead of overflowing.
    int64_t next = static_cast<int64_t>(index) + value;
    // Passing an end lands on the opposite end, whatever the size of the step. With 5 trucks,
    // index 3 and a step of 4 give 7, which becomes 0, not 2; index 1 and a step of -3 give -2,
    // which becomes 4.
    int last = Vehicles.count() - 1;
    if (next > last)
        index = 0;
    else if (next < 0)
        index = last;
    else
        index = static_cast<int>(next);
    shown_truck().set_active(true);
    prefs().set("Car_no", index);
    log("index : " + std::to_string(index));
    // Each truck is brought to the common display point as it comes into view, so where the scene
    // placed it does not matter.
    shown_truck().set_position(Point_Truck->position());
}

void MM_Manager::SelectFun() {
    Click_Btn_Sound->play();
    // For a truck that is not owned, the click sound is the only response.
    if (prefs().get(owned_key(index)) != 1) return;
    prefs().set("Car_no", index);
    prefs().save();
    Truck_Selection_Panel->set_active(false);
    Mode_Selection_Panel->set_active(true);
}

void MM_Manager::BuyFun() {
    int32_t coins = prefs().get("Points");
    int price = property_of(index).Price;
    // Having exactly the price is enough: 500 coins buy a truck priced 500 and leave 0.
    if (coins < price) {
        Horn_->play();
        log("not enough cash");
        start(DelayCash());
        return;
    }
    prefs().set(owned_key(index), 1);
    prefs().save();
    // Wide and clamped: a negative price in the scene must not overflow.
    int64_t left = static_cast<int64_t>(prefs().get("Points")) - price;
    // With 2,000,000,000 coins and a price of -500,000,000 the result would be 2,500,000,000,
    // which is held at 2,147,483,647.
    left = std::clamp<int64_t>(left, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
    prefs().set("Points", static_cast<int32_t>(left));
    prefs().save();
}

// The coroutine gives control back at the wait, so the menu keeps running while the notice is up.
Routine MM_Manager::DelayCash() {
    NotEnoughCash_Panel->set_active(true);
    co_await wait(kNoticeSeconds);
    NotEnoughCash_Panel->set_active(false);
}

}  // namespace hl
