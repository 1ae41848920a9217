// The menu scene: its panels, the return from a completed level, the level
// choice and the loading of the gameplay scene, the three link buttons, and
// the garage where trucks are browsed, bought and chosen.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class Vehicle_Property;

class MM_Manager : public Script {
  public:
    static constexpr const char* kTypeName = "MM_Manager";
    static void describe(Describe<MM_Manager>& d);

    Ref<Object> MainMenu_Panel;
    Ref<Object> Truck_Selection_Panel;
    Ref<Object> Level_Selection_Panel;
    Ref<Object> Loading_Panel;
    Ref<Object> Exit_Panel;
    Ref<Object> Buy_btn;
    Ref<Object> Select_btn;
    Ref<Object> Point_Truck;
    Ref<Object> NotEnoughCash_Panel;
    Ref<Object> Mode_Selection_Panel;
    Ref<Object> Level_Selection_Panel_1;
    Ref<Object> env;
    /// The garage's trucks in truck-index order.
    List<Ref<Object>> Vehicles;
    /// Truck index shown in the garage.
    int index = 0;
    /// Level index chosen by the return path.
    int temp = 0;
    /// "level" as read at start-up.
    int Level = 0;
    Ref<Text> Edit_Price;
    Ref<Text> CompleteText_Coin;
    Ref<AudioSource> Click_Btn_Sound;
    Ref<AudioSource> Selection_btn;
    Ref<AudioSource> Horn_;
    /// Level buttons of both modes by level index; each has a switched-off
    /// Animator that plays its highlight.
    List<Ref<Object>> All_levels;

    /// Addresses of the link buttons; the build's settings unless changed.
    struct Links {
        std::string rate_us, privacy, more_games;
    };
    Links links = build_links();
    static Links build_links();

    void first_frame() override;
    /// The garage display, every frame.
    void update() override;

    /// A menu button by name; every row whose name matches runs, in order.
    void MainMenu(const std::string& btn);
    /// Stores level index `x`, saves and starts the loading.
    void level_Select(int x);
    /// Shows the loading panel and loads the gameplay scene 3 s later.
    void Open_Loading();
    void NextScene();
    void RateUs();
    void PP();
    void More_Games();

    /// Steps through the garage by `value`, wrapping to the other end.
    void VehicleInventroy_explore(int value);
    /// Chooses the shown truck when it is owned and moves on to the modes.
    void SelectFun();
    /// Buys the shown truck when the coins suffice.
    void BuyFun();

  private:
    void return_path(int L);
    void highlight_next_levels();
    void highlight(int level_index, bool log_it);
    void open_link(const std::string& url);
    Object& shown_truck();
    std::string owned_key(int truck) const;
    const Vehicle_Property& property_of(int truck) const;
    Routine DelayCash();
};

}  // namespace hl
