// A small menu scene built in code: the panels, three trucks in the garage,
// twenty level buttons, the sounds, the ad service and an empty "Gameplay"
// scene to load. Tests change the options before loading.
#pragma once

#include <string>
#include <vector>

#include "menu/Image_Color_Change_Lvl_Selection.h"
#include "menu/Level_Unlock.h"
#include "menu/Level_Unlock_1.h"
#include "menu/MM_Manager.h"
#include "menu/Vehicle_Property.h"
#include "platform/ads/ad_service.h"
#include "platform/anim/animator.h"
#include "support/harness.h"

namespace hl::test {

struct MenuOptions {
    /// Names and prices of the garage's trucks, in truck-index order.
    std::vector<std::pair<std::string, int>> trucks{
        {"Hauler", 0}, {"Tipper", 500}, {"Tanker", 900}};
    /// Level buttons listed in All_levels (20 in the game).
    int level_buttons = 20;
    /// Panels shown when the scene starts, beside the main panel.
    std::vector<std::string> also_shown;
    bool with_ads = true;
};

inline Object& panel(Engine& e, const std::string& name, Object* parent, bool shown) {
    Object& p = e.create(name, parent);
    p.set_active(shown);
    return p;
}

inline AudioSource& sound(Engine& e, Object* parent, const std::string& name) {
    return e.create(name, parent).add<AudioSource>();
}

/// A level button as the menu has them: faces as children 0 (locked) and 1
/// (open), a Button, and a highlight Animator that starts switched off.
inline Object& level_button(Engine& e, Object* parent, const std::string& name) {
    Object& b = e.create(name, parent);
    e.create("Locked", &b);
    e.create("Open", &b).set_active(false);
    b.add<Button>();
    b.add<Animator>().set_enabled(false);
    return b;
}

/// A button on `parent` that calls an operation of the menu manager, as the
/// scene binds them.
inline Button& wire(Object& o, MM_Manager& mm, std::string op, OpArg arg = {}) {
    Button& b = o.get<Button>() ? *o.get<Button>() : o.add<Button>();
    b.on_click.push_back({&mm, std::move(op), std::move(arg)});
    return b;
}

inline void build_menu(Engine& e, const MenuOptions& opt) {
    auto shown = [&](const std::string& n) {
        for (const auto& s : opt.also_shown)
            if (s == n) return true;
        return false;
    };
    Object& menu = e.create("Menu");
    if (opt.with_ads) e.create("Ads").add<AdService>();
    Object& env = panel(e, "env", nullptr, false);
    Object& canvas = e.create("Canvas");
    Object& main = panel(e, "MainMenu_Panel", &canvas, true);
    Object& exit = panel(e, "Exit_Panel", &canvas, shown("Exit_Panel"));
    Object& trucks_panel =
        panel(e, "Truck_Selection_Panel", &canvas, shown("Truck_Selection_Panel"));
    Object& buy = panel(e, "Buy_btn", &trucks_panel, true);
    Object& select = panel(e, "Select_btn", &trucks_panel, false);
    Text& price = e.create("Price", &trucks_panel).add<Text>();
    Text& coins = e.create("Coins", &trucks_panel).add<Text>();
    Object& notice = panel(e, "NotEnoughCash_Panel", &canvas, false);
    Object& mode = panel(e, "Mode_Selection_Panel", &canvas, shown("Mode_Selection_Panel"));
    Object& cargo = panel(e, "Level_Selection_Panel", &canvas, shown("Level_Selection_Panel"));
    Object& parking =
        panel(e, "Level_Selection_Panel_1", &canvas, shown("Level_Selection_Panel_1"));
    Object& loading = panel(e, "Loading_Panel", &canvas, shown("Loading_Panel"));

    Object& garage = e.create("Garage");
    Object& point = e.create("Point_Truck", &garage);
    point.set_local_position({0, 0, 5});
    Object& truck_root = e.create("Trucks", &garage);
    MM_Manager& mm = menu.add<MM_Manager>();
    for (std::size_t i = 0; i < opt.trucks.size(); ++i) {
        Object& t = e.create(opt.trucks[i].first, &truck_root);
        t.set_local_position({float(i) * 10, 0, 0});
        t.add<Vehicle_Property>().Price = opt.trucks[i].second;
        t.set_active(i == 0);
        mm.Vehicles.push_back(&t);
    }
    for (int i = 0; i < opt.level_buttons; ++i) {
        bool is_cargo = i < 10;
        // The first "Parking" button is named 0 so that it opens with a
        // "LevelsUnlocked_1" of 0; the others by their level index.
        std::string name = is_cargo ? std::to_string(i) : (i == 10 ? "0" : std::to_string(i));
        Object& b = level_button(e, is_cargo ? &cargo : &parking, name);
        if (is_cargo)
            b.add<Level_Unlock>();
        else
            b.add<Level_Unlock_1>();
        wire(b, mm, "level_Select", i);
        mm.All_levels.push_back(&b);
    }
    wire(e.create("Garage", &main), mm, "MainMenu", std::string("Garage"));
    wire(e.create("Exit", &main), mm, "MainMenu", std::string("Exit"));
    wire(e.create("Next", &trucks_panel), mm, "VehicleInventroy_explore", 1);
    wire(e.create("Previous", &trucks_panel), mm, "VehicleInventroy_explore", -1);
    wire(e.create("Back", &trucks_panel), mm, "MainMenu", std::string("Back_To_MainMenu"));
    wire(buy, mm, "BuyFun");
    wire(select, mm, "SelectFun");
    wire(e.create("Cargo", &mode), mm, "MainMenu", std::string("Cargo"));
    wire(e.create("Parking", &mode), mm, "MainMenu", std::string("Parking"));

    Object& sounds = e.create("Sounds");
    mm.MainMenu_Panel = &main;
    mm.Truck_Selection_Panel = &trucks_panel;
    mm.Level_Selection_Panel = &cargo;
    mm.Loading_Panel = &loading;
    mm.Exit_Panel = &exit;
    mm.Buy_btn = &buy;
    mm.Select_btn = &select;
    mm.Point_Truck = &point;
    mm.NotEnoughCash_Panel = &notice;
    mm.Mode_Selection_Panel = &mode;
    mm.Level_Selection_Panel_1 = &parking;
    mm.env = &env;
    mm.Edit_Price = &price;
    mm.CompleteText_Coin = &coins;
    mm.Click_Btn_Sound = &sound(e, &sounds, "Click");
    mm.Selection_btn = &sound(e, &sounds, "Arrow");
    mm.Horn_ = &sound(e, &sounds, "Horn");
}

/// A harness holding the menu scene and an empty "Gameplay" scene.
struct MenuHarness : Harness {
    explicit MenuHarness(MenuOptions o = {}, PrefMap store = {}) : opt(std::move(o)) {
        engine.prefs().replace_all(std::move(store));
        engine.register_scene("MainMenu", [this](Engine& e) { build_menu(e, opt); });
        engine.register_scene("Gameplay", [](Engine& e) { e.create("GameplayRoot"); });
    }
    /// Loads the menu and runs its first frame.
    MenuHarness& start() {
        engine.load_scene_now("MainMenu");
        frames(1);
        return *this;
    }
    MM_Manager& mm() { return *engine.find_path("/Menu")->get<MM_Manager>(); }
    Object& at(const std::string& path) {
        Object* o = engine.find_path(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool shown(const std::string& path) { return at(path).active_self(); }
    int pref(const std::string& key) { return engine.prefs().get(key); }
    int scene_loads(const std::string& name) {
        return count({"\"ev\":\"scene\"", "\"name\":\"" + name + "\""});
    }

    MenuOptions opt;
};

/// The game time `t` of a journal line.
inline double time_of(const std::string& line) {
    double t = number_of(line, "t");
    return t == t ? t : -1.0;
}

/// Checks that each step's pieces (see journal.h) are held by some journal
/// line, each after the line that matched the step before it. Returns "" or what is missing.
inline std::string in_order(const std::vector<std::string>& journal,
                            const std::vector<std::vector<std::string>>& steps) {
    std::size_t at = 0;
    for (const auto& texts : steps) {
        const std::vector<JournalPiece> parts(texts.begin(), texts.end());
        bool found = false;
        for (; at < journal.size() && !found; ++at) {
            found = holds_all(journal[at], parts);
        }
        if (!found) {
            std::string what;
            for (const auto& p : parts) what += p.text() + " ";
            return "not found in order: " + what;
        }
    }
    return "";
}

}  // namespace hl::test
