// The garage: display, browsing with wrap-around, buying and selecting.
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace hl::test {
namespace {

// Covers the garage with a truck list chosen by each test: what it displays, how stepping picks a
// truck, and what buying and selecting store. Ownership is kept under the truck's name followed by
// "IsUnlock", coins under "Points" and the current truck under "Car_no". Stepping writes "Car_no"
// without saving, while buying and selecting save. Prices, coins and the buy and select buttons
// are refreshed by a frame, so tests run one before they check them.
const std::string kGarageTrucks = "/Garage/Trucks/";

// Each pair is a name and a price, in index order; the first truck is the one active at the start.
// The main panel stays shown beside the garage panel.
MenuOptions in_garage(std::vector<std::pair<std::string, int>> trucks) {
    MenuOptions o;
    o.trucks = std::move(trucks);
    o.also_shown = {"Truck_Selection_Panel"};
    return o;
}

TEST(Garage, DisplayShowsPriceCoinsAndBuyOrSelectEveryFrame) {
    // 40 coins cannot pay for a truck priced 250, so the select button below can only come from
    // ownership given at start-up.
    MenuHarness h(in_garage({{"Hauler", 250}}), {{"Points", 40}});
    h.start();
    EXPECT_EQ(h.mm().Edit_Price->text(), "250$");
    EXPECT_EQ(h.mm().CompleteText_Coin->text(), "40");
    EXPECT_FALSE(h.shown("/Canvas/Truck_Selection_Panel/Buy_btn"))
        << "the first truck is owned at start-up";
    EXPECT_TRUE(h.shown("/Canvas/Truck_Selection_Panel/Select_btn"));
    // Coins paid elsewhere show on the next frame; a non-zero key counts as owned.
    h.engine.prefs().set("Points", 1040);
    // Taking ownership away brings the buy button back, which shows that the display reads the key
    // again rather than remembering it.
    h.engine.prefs().set("HaulerIsUnlock", 0);
    h.frames(1);
    EXPECT_EQ(h.mm().CompleteText_Coin->text(), "1040");
    EXPECT_TRUE(h.shown("/Canvas/Truck_Selection_Panel/Buy_btn"));
    EXPECT_FALSE(h.shown("/Canvas/Truck_Selection_Panel/Select_btn"));
    // A 2, not a 1, so that a check for exactly 1 would fail here.
    h.engine.prefs().set("HaulerIsUnlock", 2);
    h.frames(1);
    EXPECT_TRUE(h.shown("/Canvas/Truck_Selection_Panel/Select_btn"));
}

TEST(Garage, BrowsingWrapsToTheOtherEnd) {
    struct Case {
        const char* why;
        int trucks;
        // Paired with `shown` by position, so both lists need the same length. Each step goes on
        // from the index the previous one left.
        std::vector<int> steps;
        std::vector<int> shown;  // index after each step
    };
    // With three trucks, a step of 5 from 0 gives 0, where modulo would give 2; a step of -7 from
    // 2 gives 2, where modulo would give 1. In the last row, 1 + 2147483647 does not fit an int,
    // yet the step must still land on 0. The lowest int is written as a subtraction because
    // 2147483648 is not an int literal.
    const std::vector<Case> cases = {
        {"one truck: both arrows keep it", 1, {1, -1, 1}, {0, 0, 0}},
        {"several: forward, past the end, back past the start", 3, {1, 1, 1, -1}, {1, 2, 0, 2}},
        {"a large step wraps to the other end, not by modulo", 3, {5, -1, -7}, {0, 2, 2}},
        {"an extreme step does not overflow", 3, {1, 2147483647, -2147483647 - 1}, {1, 0, 2}},
    };
    const std::vector<std::string> names = {"Hauler", "Tipper", "Tanker"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::pair<std::string, int>> trucks;
        for (int i = 0; i < c.trucks; ++i) trucks.push_back({names[i], 100 * i});
        MenuHarness h(in_garage(trucks));
        h.start();
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            // Cleared for each step, so the order and the save count below belong to that step
            // alone.
            h.journal.clear();
            h.mm().VehicleInventroy_explore(c.steps[s]);
            int i = c.shown[s];
            EXPECT_EQ(h.mm().index, i);
            // Exactly one truck may be active after a step, including when a lone truck is stepped
            // onto itself.
            for (int t = 0; t < c.trucks; ++t)
                EXPECT_EQ(h.shown(kGarageTrucks + names[t]), t == i) << names[t];
            EXPECT_EQ(h.pref("Car_no"), i);
            // [0,0,5] is where the fixture puts Point_Truck. The trucks are built 10 apart along
            // x, so the chosen one has to be moved there.
            EXPECT_EQ(
                in_order(h.journal, {{"/Sounds/Arrow", "\"op\":\"play\""},
                                     {"\"key\":\"Car_no\"", "\"value\":" + std::to_string(i)},
                                     {"\"msg\":\"index : " + std::to_string(i) + "\""},
                                     {"\"ev\":\"move\"", kGarageTrucks + names[i], "[0,0,5]"}}),
                "");
            EXPECT_EQ(h.count({"\"op\":\"save\""}), 0) << "browsing does not save";
        }
        EXPECT_EQ(h.engine.fault_count(), 0u);
    }
}

TEST(Garage, SelectGoesOnOnlyWithAnOwnedTruck) {
    MenuHarness h(in_garage({{"Hauler", 0}, {"Tipper", 500}}));
    h.start();
    h.mm().VehicleInventroy_explore(1);
    // Browsing has just written "Car_no"; without this clear the check for no preference lines
    // would fail.
    h.journal.clear();
    h.mm().SelectFun();
    EXPECT_EQ(h.count({"/Sounds/Click"}), 1);
    EXPECT_EQ(h.count({"\"ev\":\"pref\""}), 0);
    EXPECT_TRUE(h.shown("/Canvas/Truck_Selection_Panel"));
    EXPECT_FALSE(h.shown("/Canvas/Mode_Selection_Panel"));
    EXPECT_EQ(h.pref("Car_no"), 1) << "browsing already wrote it, unsaved";

    // With two trucks, one step on from index 1 wraps to the Hauler at 0, which is owned from
    // start-up.
    h.mm().VehicleInventroy_explore(1);
    h.journal.clear();
    h.mm().SelectFun();
    // The choice is stored and saved before the panels change.
    EXPECT_EQ(in_order(h.journal, {{"/Sounds/Click"},
                                   {"\"key\":\"Car_no\"", "\"value\":0"},
                                   {"\"op\":\"save\""},
                                   {"/Canvas/Truck_Selection_Panel", "\"value\":false"},
                                   {"/Canvas/Mode_Selection_Panel", "\"value\":true"}}),
              "");
}

// Coins equal to the price are enough: 500 buys a truck at 500 and leaves 0, while 499 does not.
TEST(Garage, PurchaseAtPriceAtPriceMinusOneAndForFree) {
    struct Case {
        const char* why;
        int price, coins;
        bool bought;
    };
    const std::vector<Case> cases = {
        {"coins equal to the price", 500, 500, true},
        {"one coin short", 500, 499, false},
        {"a free truck with no coins", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MenuHarness h(in_garage({{"Hauler", 0}, {"Tipper", c.price}}), {{"Points", c.coins}});
        h.start();
        h.mm().VehicleInventroy_explore(1);
        // This frame brings up the buy button for the Tipper; after start-up the owned Hauler had
        // it hidden.
        h.frames(1);
        h.journal.clear();
        h.mm().BuyFun();
        EXPECT_EQ(h.count({"/Sounds/Click"}), 0) << "buying plays no click";
        if (c.bought) {
            EXPECT_EQ(h.pref("TipperIsUnlock"), 1);
            EXPECT_EQ(h.pref("Points"), c.coins - c.price);
            // The unlock is stored and saved before the coins are taken, and the new coin total
            // gets a save of its own.
            EXPECT_EQ(in_order(h.journal, {{"\"key\":\"TipperIsUnlock\"", "\"value\":1"},
                                           {"\"op\":\"save\""},
                                           {"\"key\":\"Points\"",
                                            "\"value\":" + std::to_string(c.coins - c.price)},
                                           {"\"op\":\"save\""}}),
                      "");
            // Browsing set this index; the purchase does not change it.
            EXPECT_EQ(h.pref("Car_no"), 1);
            EXPECT_TRUE(h.shown("/Canvas/Truck_Selection_Panel")) << "buying does not select";
            EXPECT_TRUE(h.shown("/Canvas/Truck_Selection_Panel/Buy_btn")) << "until the next frame";
            h.frames(1);
            EXPECT_FALSE(h.shown("/Canvas/Truck_Selection_Panel/Buy_btn"));
            EXPECT_TRUE(h.shown("/Canvas/Truck_Selection_Panel/Select_btn"));
            EXPECT_EQ(h.mm().Edit_Price->text(), std::to_string(c.price) + "$");
        } else {
            EXPECT_EQ(h.count({"\"ev\":\"pref\""}), 0) << "nothing stored";
            EXPECT_EQ(in_order(h.journal, {{"/Sounds/Horn", "\"op\":\"play\""},
                                           {"\"msg\":\"not enough cash\""},
                                           {"/Canvas/NotEnoughCash_Panel", "\"value\":true"}}),
                      "");
            // Times from the first tap: the second tap comes at 0.5 s, the notice is still up at
            // 0.95 s and gone at 1.05 s. The second tap sounds the horn again but does not extend
            // the notice to 1.5 s.
            h.run_for(0.5);
            h.mm().BuyFun();  // a second tap while the notice shows
            EXPECT_EQ(h.count({"/Sounds/Horn"}), 2);
            h.run_for(0.45);
            EXPECT_TRUE(h.shown("/Canvas/NotEnoughCash_Panel"));
            h.run_for(0.1);
            EXPECT_FALSE(h.shown("/Canvas/NotEnoughCash_Panel"))
                << "one second after the first tap";
            // Runs to 2.05 s, past the 1.5 s at which a hide timed from the second tap would come,
            // so a count of one rules it out.
            h.run_for(1.0);
            EXPECT_EQ(h.count({"/Canvas/NotEnoughCash_Panel", "\"value\":false"}), 1);
            EXPECT_EQ(h.pref("Points"), c.coins);
        }
    }
}

TEST(Garage, ATruckWithoutPriceTagIsASceneFaultNotACrash) {
    MenuHarness h(in_garage({{"Hauler", 0}, {"Tipper", 10}}));
    // Registers "MainMenu" again, which has to happen before start() loads it. The usual scene is
    // built first, then the Tipper loses its Vehicle_Property.
    h.engine.register_scene("MainMenu", [&h](Engine& e) {
        build_menu(e, h.opt);
        Object* t = e.find_path("/Garage/Trucks/Tipper");
        e.destroy(*t->get<Vehicle_Property>());
    });
    h.start();
    // Goes through engine.call rather than a direct call on the manager, as the test expects the
    // failure as a fault line in the journal.
    h.engine.call(h.mm(), "VehicleInventroy_explore", 1);
    h.engine.call(h.mm(), "BuyFun", {});
    h.frames(1);
    // A lower bound, so further faults naming the missing component do not break the test.
    EXPECT_GE(h.count({"\"ev\":\"fault\"", "Vehicle_Property"}), 2);
    EXPECT_EQ(h.pref("TipperIsUnlock"), 0);
}

}  // namespace
}  // namespace hl::test
