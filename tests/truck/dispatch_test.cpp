// The truck's trigger table: which volumes vanish, which count a penalty,
// the hurdle latch, route markers, checkpoints, water, animals and parking
// gates.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/anim/animator.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_camera.h"
#include "route/Line_Controller.h"
#include "route/MyPathManager.h"
#include "route/WayPointScript_3.h"

namespace hl {
namespace {

using test::shown_line;
using test::TruckRun;

// Volumes whose rows reach components of the volume itself get them.
Object& tagged_volume(TruckRun& run, const std::string& tag) {
    // The box already takes part in the scene when it comes back from the helper, so the
    // components below are added before any callback is run on it. Tags without a special need
    // come back as plain trigger boxes.
    Object& v = run.volume(tag);
    // Both animal tags make the truck look for an Animator on the volume itself. Without one the
    // entry ends in a fault, which would break the zero fault count asserted for each row below.
    if (tag == "Animal_Hit" || tag == "Waypoint_Animal_Hit") v.add<Animator>();
    if (tag == "Waypoint_Animal_Hit") v.add<WayPointScript_3>();
    return v;
}

// Each row gets a fresh run, so a latch, a penalty or a hold left by one tag cannot colour the
// next. The volume is entered once by calling the truck's handler directly. Hiding, penalty, hold
// and siren are checked before another frame runs, which pins them to the entry itself.
TEST(TruckDispatch, EachTagRowHidesItsVolumeCountsPenaltiesAndHoldsTheTruckAsItsTableSays) {
    struct Case {
        const char* tag;
        bool hidden;
        int penalty;
        bool holds;  // a sequence started and holds the truck
        bool siren;
    };
    const Case cases[] = {
        {"_Hit11", false, 1, false, false},
        {"Check_point", false, 0, false, false},
        {"path", true, 0, false, false},
        {"start", true, 0, false, false},
        {"Water_hit", false, 0, false, false},
        {"Car_6", false, 1, false, false},
        {"Animal_Hit", false, 0, false, false},
        {"Waypoint_Animal_Hit", false, 0, false, false},
        {"Car_Collision_lvl_1", true, 0, true, false},
        {"Police_Lvl_1", true, 0, true, true},
        {"Hit", true, 0, true, false},
        {"Hit_End_lvl1", true, 0, true, false},
        {"Hit_Level2", true, 0, true, false},
        {"Police_Lvl_2", true, 0, true, true},
        {"Hit_End_lvl2", true, 0, true, false},
        {"Hit_Level3", true, 0, true, false},
        {"Hit_End_lvl3", true, 0, true, false},
        {"Police_Lvl_3", true, 0, true, true},
        {"Hit_End_lvl4", true, 0, true, false},
        {"Hit_End_LEvel_4_Animal", true, 0, true, false},
        {"Animal_Animation_lvl_5", true, 0, true, false},
        {"Police_Car_Level_5", true, 0, true, true},
        {"Hit_End_lvl5", true, 0, true, false},
        {"Hit_Item_Start_lvl6", true, 0, true, false},
        {"Police_Car_Level_6", true, 0, true, true},
        {"Animal_Animation_lvl_6", true, 0, true, false},
        {"Hit_End_lvl6", true, 0, true, false},
        {"Hit_Item_Start_lvl7", true, 0, true, false},
        {"Hit_End_lvl7", true, 0, true, false},
        {"Hit_Item_Start_lvl8", true, 0, true, false},
        {"Hit_End_lvl8", true, 0, true, false},
        {"Hit_End_lvl9", true, 0, true, false},
        {"Police_Car_Level_9", true, 0, true, true},
        {"Hit_Item_Start_lvl10", true, 0, true, false},
        {"Hit_End_lvl10", true, 0, true, false},
        {"Police_Car_Level_10", true, 0, true, true},
        {"Police_Car_Level_7", true, 0, true, true},
        {"Animal_Animation_lvl_8", true, 0, true, false},
        // Tags are compared exactly, case included.
        {"Hit_End_Level_4_Animal", false, 0, false, false},
        {"hit_end_lvl1", false, 0, false, false},
        {"P_G", false, 0, false, false},
    };
    // The cases above cover 38 table rows plus three tags that must match nothing. Pinning the
    // size makes a row added to or removed from the truck's table fail here until the cases are
    // brought in line with it.
    ASSERT_EQ(std::size(Truck_Collision::kTriggerTable), 38u);
    for (const Case& c : cases) {
        TruckRun run;
        run.run_to(1.0);  // the route line holds its points from 0.4 s on
        Object& v = tagged_volume(run, c.tag);
        run.enter(v);
        EXPECT_EQ(v.active_self(), !c.hidden) << c.tag;
        EXPECT_EQ(run.truck().Count_Car, c.penalty) << c.tag;
        EXPECT_EQ(run.held(), c.holds) << c.tag;
        // The journal was emptied after the scene was built, so the count covers this run alone. A
        // siren is expected for the police rows and for no others.
        EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Siren", "\"play\""}), c.siren ? 1 : 0)
            << c.tag;
        // The label is text on the canvas and is compared after a frame, while Count_Car above is
        // compared straight after the entry.
        run.step();
        EXPECT_EQ(run.label(), std::to_string(c.penalty) + "/4") << c.tag;
        // A fault inside a callback is reported by the engine rather than thrown into the test, so
        // without this check a row that reaches a missing object could pass unnoticed.
        EXPECT_EQ(run.h.engine.fault_count(), 0u) << c.tag;
    }
}

// One step is needed because the scene's first frame runs with it. isone starts true, which lets
// the very first route marker write into the line.
TEST(TruckDispatch, AFreshLevelShowsNoPenalties) {
    TruckRun run;
    run.step();
    EXPECT_EQ(run.label(), "0/4");
    EXPECT_TRUE(run.truck().isone);
}

// With the first hurdle at 1.0 s the warning must still show at 1.49 and be gone at 1.5, and the
// latch must hold at 4.99 and be open at 5.0. Frames last 10 ms, so each pair checks the two
// neighbouring frames around a limit.
TEST(TruckDispatch, HurdlesCountOnceInFourSecondsAndWarnForHalfASecond) {
    TruckRun run;
    run.run_to(1.0);
    Object& hurdle = run.volume("_Hit11");
    run.enter(hurdle);
    EXPECT_TRUE(run.shown("/Canvas/Warning_Panel"));
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Alert", "\"play\""}), 1);
    run.run_to(1.49);
    EXPECT_TRUE(run.shown("/Canvas/Warning_Panel"));
    run.run_to(1.5);
    EXPECT_FALSE(run.shown("/Canvas/Warning_Panel"));

    // Latched until 4 s after the first hurdle.
    run.run_to(4.99);
    // The callback is called directly, so the same volume can be entered again without the truck
    // leaving it first.
    run.enter(hurdle);
    run.step();
    EXPECT_EQ(run.label(), "1/4");
    // Journal counts add up over the whole run. A count still at 1 therefore means that the
    // latched entry neither sounded the alert nor showed the panel again.
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Alert"}), 1);
    EXPECT_EQ(run.h.count({"\"active\"", shown_line("/Canvas/Warning_Panel", true)}), 1);

    run.run_to(5.0);
    EXPECT_FALSE(run.truck().d);
    run.enter(hurdle);
    run.step();
    EXPECT_EQ(run.label(), "2/4");
    EXPECT_TRUE(run.truck().d);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Alert"}), 2);
}

// Three sources feed one counter: the hurdle makes 1, the marked car 2 and the solid contact 3,
// still without a fail sound. The second entry of the marked car makes 4 and fails. Unlike the
// hurdle, Car_6 has no latch, so the same volume counts on each entry.
TEST(TruckDispatch, TheFourthPenaltyOfAnyKindFailsAndEveryLaterOneStartsTheFailPathAgain) {
    TruckRun run;
    run.run_to(1.0);
    Object& hurdle = run.volume("_Hit11");
    Object& marked = run.volume("Car_6");
    Object& crash = run.solid("_Hit", {4, 0, 30});
    run.enter(hurdle);
    run.enter(marked);
    run.touch(crash);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Fail"}), 0);
    run.enter(marked);
    run.step();
    EXPECT_EQ(run.label(), "4/4");
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Fail"}), 1);
    EXPECT_EQ(run.h.count({"\"body\"", "/Trucks/Truck_0", "\"drag\"", "\"value\":5"}), 1);

    run.enter(marked);
    run.step();
    EXPECT_EQ(run.label(), "5/4");
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Fail"}), 2);

    run.run_for(3);
    EXPECT_TRUE(run.shown("/Canvas/Fail_Panel"));
    // Two fail paths were started one frame apart, and three seconds cover the wait of both, yet
    // the panel may be switched on only once.
    EXPECT_EQ(run.h.count({"\"active\"", shown_line("/Canvas/Fail_Panel", true)}), 1);
    EXPECT_EQ(run.h.engine.fault_count(), 0u);
}

// Each failure carries its reason; the one that reaches the outcome manager
// first (the first started: every fail path waits 2 s) is the one shown.
TEST(TruckDispatch, TheFailPanelGivesTheReasonOfTheFailureThatDecides) {
    struct Case {
        bool water_first;
        const char* shown;
    } cases[] = {{false, GameManager::kFailPenalties}, {true, GameManager::kFailWater}};
    for (const Case& c : cases) {
        TruckRun run;
        run.run_to(1.0);
        Object& marked = run.volume("Car_6");
        Object& water = run.volume("Water_hit");
        // In this case water and the four penalties start in the same frame, so only their order
        // within it separates them. In the other case the penalties start at 1.0 s and water at
        // 1.5 s, so they are due at 3.0 and 3.5 s.
        if (c.water_first) run.enter(water);
        for (int i = 0; i < Truck_Collision::kPenaltyLimit; ++i) run.enter(marked);
        run.run_for(0.5);
        if (!c.water_first) run.enter(water);
        EXPECT_TRUE(run.gm().fail_reason().empty()) << "nothing is said before the panel";
        run.run_for(3);
        EXPECT_TRUE(run.shown("/Canvas/Fail_Panel"));
        EXPECT_EQ(run.gm().fail_reason(), c.shown);
    }
}

TEST(TruckDispatch, WaterFailsAtOnceAndTheFollowCameraStopsFollowing) {
    TruckRun run;
    run.run_to(1.0);
    auto* camera = run.obj("/View/Vex_Camera").get<VehicleCamera>();
    // The camera must be following the truck beforehand, or the null check after the water would
    // prove nothing.
    ASSERT_EQ(camera->following(), &run.truck_object());
    Object& water = run.volume("Water_hit");
    run.enter(water);
    EXPECT_EQ(camera->following(), nullptr);
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Fail"}), 1);
    EXPECT_TRUE(water.active_self());
    // The entry was at 1.0 s, so this stops on the frame at 3.0 s, exactly when the two second
    // wait ends.
    run.run_for(2.0);
    EXPECT_TRUE(run.shown("/Canvas/Fail_Panel"));
    EXPECT_EQ(run.label(), "0/4");
}

TEST(TruckDispatch, RouteMarkersWriteTheTruckIntoTheLineOnlyOutsideTheHalfSecondWindow) {
    TruckRun run;
    run.run_to(1.0);
    Line_Controller& line = *Line_Controller::Inst;
    Object& truck = *run.gm().Trucks;
    // Compares identity, not position: a written entry holds the truck object itself in place of
    // its waypoint.
    auto point_is_truck = [&](int i) { return (*line.points)[i] == &truck; };
    ASSERT_EQ(line.points->count(), 4);

    // The marker first moves count to 1 and then writes the point with that number, so path
    // markers leave point 0 alone.
    run.enter(run.volume("path"));
    EXPECT_EQ(run.truck().count, 1);
    EXPECT_TRUE(point_is_truck(1));
    EXPECT_FALSE(run.truck().isone);

    // Inside the half second: hidden, nothing written.
    run.run_for(0.49);
    Object& early = run.volume("path");
    run.enter(early);
    EXPECT_FALSE(early.active_self());
    EXPECT_EQ(run.truck().count, 1);
    EXPECT_FALSE(point_is_truck(2));

    // Exactly half a second after the first marker, isone is true again and the next marker
    // counts.
    run.run_to(1.5);
    EXPECT_TRUE(run.truck().isone);
    run.enter(run.volume("path"));
    EXPECT_EQ(run.truck().count, 2);
    EXPECT_TRUE(point_is_truck(2));

    // The start marker writes the point the last path marker wrote.
    run.run_for(0.5);
    (*line.points)[2] = Ref<Object>(&run.obj("/Waypoints/Level_0/W_2"));
    // Point 2 was just put back to its own waypoint, so finding the truck there again can only be
    // the work of this marker. It leaves count at 2.
    run.enter(run.volume("start"));
    EXPECT_EQ(run.truck().count, 2);
    EXPECT_TRUE(point_is_truck(2));
    EXPECT_FALSE(point_is_truck(0));

    // The written points follow the truck.
    truck.set_position({7, 0, 70});
    run.step();
    EXPECT_EQ(line.lr->position(2), (Vec3{7, 0, 70}));
    EXPECT_EQ(line.lr->position(1), (Vec3{7, 0, 70}));
    // Points 1 and 2 both hold the truck and share its place, while point 3 is still the last
    // waypoint, at 50 * 3 = 150.
    EXPECT_EQ(line.lr->position(3), (Vec3{0, 0, 150}));
    EXPECT_EQ(run.h.engine.fault_count(), 0u);
}

TEST(TruckDispatch, AMarkerBeyondTheLinesPointsFaultsAndTheMarkersStillReArm) {
    TruckRun run;
    run.run_to(1.0);
    // The next path marker raises count to 4, one past the last point, and the write faults.
    run.truck().count = 3;  // the fixture's line has points 0 to 3
    run.enter(run.volume("path"));
    EXPECT_EQ(run.h.count({"\"fault\"", "points"}), 1);
    // The fault ends the callback, but the half second window still runs its course: closed at
    // 0.49 s, open at 0.5 s.
    run.run_for(0.49);
    EXPECT_FALSE(run.truck().isone);
    run.run_for(0.01);
    EXPECT_TRUE(run.truck().isone);
}

TEST(TruckDispatch, CheckpointsAdvanceTheRouteAndRestartTheEffectsOnEveryEntry) {
    TruckRun run;
    run.run_to(1.0);
    Object& cp = run.volume("Check_point");
    for (int n = 1; n <= 3; ++n) {
        run.enter(cp);
        // The fixture gives the level three checkpoints, so the index runs 1, 2 and then stays at
        // 2, the last one.
        EXPECT_EQ(MyPathManager::instance->count, std::min(n, 2)) << n;
        for (const char* spark : {"/Events/Spark_1", "/Events/Spark_2", "/Events/Spark_3"})
            EXPECT_TRUE(run.shown(spark)) << spark << " " << n;
    }
    EXPECT_TRUE(cp.active_self());
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Check_Point", "\"play\""}), 3);
    EXPECT_TRUE(run.shown("/Checkpoints/Level_0/CP_2"));
    // Hidden by the route as it moved on and shown again by the truck; the
    // last checkpoint only shows them.
    auto spark = run.h.lines_with({"\"active\"", "/Events/Spark_1"});
    // The first entry writes true, the second false and then true, and the third adds no line
    // because the effects are already on.
    ASSERT_EQ(spark.size(), 3u);
    EXPECT_NE(spark[0].find("true"), std::string::npos);
    EXPECT_NE(spark[1].find("false"), std::string::npos);
    EXPECT_NE(spark[2].find("true"), std::string::npos);
}

TEST(TruckDispatch, AnimalsFallAndAWalkingAnimalStopsWalking) {
    TruckRun run;
    run.run_to(1.0);
    Object& cow = tagged_volume(run, "Animal_Hit");
    Object& deer = tagged_volume(run, "Waypoint_Animal_Hit");
    run.enter(cow);
    run.enter(deer);
    EXPECT_TRUE(cow.get<Animator>()->get_bool("Dead"));
    EXPECT_TRUE(deer.get<Animator>()->get_bool("Dead"));
    EXPECT_FALSE(deer.get<WayPointScript_3>()->enabled());
    EXPECT_TRUE(cow.active_self());
    EXPECT_TRUE(deer.active_self());

    // An animal volume without an animation controller is a scene fault.
    Object& bare = run.volume("Animal_Hit");
    // The fault is caught and journaled by the engine, so the test carries on and can count it.
    run.enter(bare);
    EXPECT_EQ(run.h.count({"\"fault\"", "has no Animator"}), 1);
}

TEST(TruckDispatch, ParkingGatesOpenWhileTheTruckStaysAndCloseWhenItLeaves) {
    TruckRun run;
    Engine& e = run.h.engine;
    std::vector<Object*> gates;
    for (const char* name : {"Gate_A", "Gate_B"}) {
        Object& g = e.create(name);
        g.set_tag("Parking_Gate");
        g.add<Animator>();
        e.born(g);
        gates.push_back(&g);
    }
    run.step();  // the truck's first frame collects the gates
    // Created after the gates were collected, this one has the right tag and an Animator but must
    // stay shut.
    Object& late = e.create("Gate_Late");
    late.set_tag("Parking_Gate");
    late.add<Animator>();
    e.born(late);

    Object& pg = run.volume("P_G");
    run.enter(pg);
    // Entering alone logs nothing; the gates are opened by the stay callback, which logs once per
    // call.
    EXPECT_EQ(run.h.count({"\"log\""}), 0);
    for (int i = 0; i < 3; ++i) run.stay(pg);
    EXPECT_EQ(run.h.count({"\"log\"", "\"Open\""}), 3);
    EXPECT_TRUE(gates[0]->get<Animator>()->get_bool("P_G_On"));
    EXPECT_TRUE(gates[1]->get<Animator>()->get_bool("P_G_On"));
    EXPECT_FALSE(late.get<Animator>()->get_bool("P_G_On"));
    auto opened = run.h.lines_with({"\"anim\"", "P_G_On", "true"});
    // Only the first two lines matter here. They show that gates open in the order they were
    // created.
    ASSERT_GE(opened.size(), 2u);
    EXPECT_NE(opened[0].find("/Gate_A"), std::string::npos);
    EXPECT_NE(opened[1].find("/Gate_B"), std::string::npos);

    run.exit(pg);
    EXPECT_EQ(run.h.count({"\"log\"", "\"Close\""}), 1);
    EXPECT_FALSE(gates[0]->get<Animator>()->get_bool("P_G_On"));
    EXPECT_FALSE(gates[1]->get<Animator>()->get_bool("P_G_On"));
    EXPECT_TRUE(pg.active_self());
}

}  // namespace
}  // namespace hl
