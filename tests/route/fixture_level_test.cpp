// A small gameplay level built the way a scene file builds one: every route
// script in place, the saved level chosen in the store, and the checkpoint
// calls made by name as a scenario makes them.
#include <gtest/gtest.h>

#include "fixture.h"
#include "route/Line_Controller.h"
#include "route/Lr_Testing.h"
#include "route/MyPathManager.h"
#include "route/Player_AI.h"
#include "route/WayPointScript_3.h"

namespace hl {
namespace {

List<Ref<Object>> children_of(const Object& o) {
    List<Ref<Object>> l;
    for (Object* c : o.children()) l.push_back(Ref<Object>(c));
    return l;
}

void build_level(Engine& e) {
    // Scripts come first in the scene, as they often do; they run their
    // set-up before the groups they reach are born.
    Object& route = e.create("Route");
    auto& manager = route.add<MyPathManager>();
    Object& line = e.create("Line");
    line.add<LineDrawer>();
    auto& controller = line.add<Line_Controller>();
    auto& feeder = e.create("Feeder").add<Lr_Testing>();
    test::add_game_manager(e);

    Object& checkpoints = e.create("Checkpoints");
    Object& cp0 = test::add_group(e, "Level_0", &checkpoints, {"CP_A"});
    Object& cp1 = test::add_group(e, "Level_1", &checkpoints, {"CP_1", "CP_2", "CP_3"});
    manager.CheckPointManage = {Ref<Object>(&cp0), Ref<Object>(&cp1)};

    Object& paths = e.create("Paths");
    Object& wp0 = test::add_group(e, "Level_0", &paths, {"P"}, {{0, 0, 0}});
    Object& wp1 = test::add_group(e, "Level_1", &paths, {"P1", "P2", "P3"},
                                  {{0, 0, 10}, {10, 0, 20}, {20, 0, 20}});
    feeder.points = {Ref<Object>(&wp0), Ref<Object>(&wp1)};
    feeder.Line = Ref<Line_Controller>(&controller);

    Object& pen = e.create("Pen");
    Object& corners = test::add_group(e, "Corners", &pen, {"C0", "C1", "C2", "C3"},
                                      {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}});
    Object& cow = e.create("Cow", &pen);
    auto& walk = cow.add<WayPointScript_3>();
    walk.MoveToW = children_of(corners);
    walk.speed = 4;
    walk.Distance = 0;

    Object& guide = e.create("Guide");
    Object& stops = test::add_group(e, "Stops", &guide, {"S0", "S1"}, {{0, 0, 3}, {3, 0, 3}});
    Object& man = e.create("Man", &guide);
    man.add<Animator>();
    auto& ai = man.add<Player_AI>();
    ai.MoveToW = children_of(stops);
    ai.speed = 3;
    ai.Distance = 0.25f;
}

TEST(FixtureLevel, CheckpointsShowOneAtATimeTheLineFollowsAndTheWalkersWalk) {
    test::Harness h;
    Engine& e = h.engine;
    e.prefs().set("level", 1);
    e.register_scene("Gameplay", build_level);
    e.load_scene_now("Gameplay");
    h.frames(1);

    auto shown_checkpoints = [&] { return test::shown(*e.find_path("/Checkpoints/Level_1")); };
    using Names = std::vector<std::string>;
    EXPECT_EQ(shown_checkpoints(), Names{"CP_1"});
    EXPECT_TRUE(e.find_path("/Checkpoints/Level_0/CP_A")->active_self());

    Component& manager = *MyPathManager::instance;
    const Names expected[] = {{"CP_2"}, {"CP_3"}, {"CP_3"}};
    for (const Names& after : expected) {
        h.run_for(1.0);
        // The truck's checkpoint handling shows the hit effects around each call.
        for (const char* spark :
             {"/GameManager/Spark_1", "/GameManager/Spark_2", "/GameManager/Spark_3"})
            e.find_path(spark)->set_active(true);
        h.journal.clear();
        ASSERT_TRUE(e.call(manager, "GoToNextCheckPoint", {}));
        EXPECT_EQ(shown_checkpoints(), after);
        bool advanced = h.count({"\"active\"", "/Checkpoints/Level_1/"}) == 2;
        EXPECT_EQ(h.count({"\"active\"", "/GameManager/Spark_", "false"}), advanced ? 3 : 0);
    }

    // The line has its three points on the level's waypoints, and follows one
    // that moves.
    auto* drawer = e.find_path("/Line")->get<LineDrawer>();
    ASSERT_EQ(drawer->position_count(), 3);
    EXPECT_EQ(drawer->position(2), (Vec3{20, 0, 20}));
    e.find_path("/Paths/Level_1/P3")->set_position({25, 0, 30});
    h.frames(1);
    EXPECT_EQ(drawer->position(2), (Vec3{25, 0, 30}));

    // After about 3 s the cow has gone round its four-corner pen more than
    // once; the guide has reached his last stop and plays "Go".
    Object& cow = *e.find_path("/Pen/Cow");
    EXPECT_LT(cow.position().x, 2.001f);
    EXPECT_LT(cow.position().z, 2.001f);
    auto* guide = e.find_path("/Guide/Man");
    EXPECT_LT(distance(guide->position(), Vec3{3, 0, 3}), 1e-4f);
    EXPECT_TRUE(guide->get<Animator>()->get_bool("Go"));
    EXPECT_EQ(e.fault_count(), 0u);
}

}  // namespace
}  // namespace hl
