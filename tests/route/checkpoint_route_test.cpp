/*
 * Drives MyPathManager through small scenes and checks which child of the level's group is active,
 * which checkpoint GoToNextCheckPoint hands back and whether the three spark objects get hidden.
 * Most cases build a RouteScene, add the groups under its root, call born() and only then create a
 * manager, so the groups and the game manager are awake before the manager's set-up runs. The
 * stored "level" value is the index into the manager's group list. The last case builds its scene
 * by hand, because a RouteScene would bring a game manager with it.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "route/MyPathManager.h"

namespace hl {
namespace {

using test::shown;
using Names = std::vector<std::string>;

// Members initialise in declaration order: the harness comes first because `e` refers into it, and
// `gm` and `groups` are created through `e`.
struct RouteScene {
    test::Harness h;
    Engine& e = h.engine;
    GameManager& gm = test::add_game_manager(e);
    Object& groups = e.create("Checkpoints");

    /// A manager over `levels` groups, created (awake) at once.
    MyPathManager& manager(const std::string& name, const std::vector<Object*>& levels) {
        Object& o = e.create(name);
        auto& m = o.add<MyPathManager>();
        // The list has to be filled before the object is born, since the tests expect the first
        // checkpoint to be shown as soon as this method returns.
        for (Object* g : levels) m.CheckPointManage.push_back(Ref<Object>(g));
        e.born(o);
        return m;
    }
    // To be called once the groups hang under `groups`, and before manager().
    void born() {
        e.born(gm.object());
        e.born(groups);
    }
    std::vector<Object*> sparks() const {
        return {&*gm.Spark_HIT_Particle_Truck_1, &*gm.Spark_HIT_Particle_Truck_2,
                &*gm.Spark_HIT_Particle_Truck_3};
    }
    // True needs all three to be active, so false says that at least one is off, not that all are.
    bool sparks_active() const {
        for (Object* s : sparks())
            if (!s->active_self()) return false;
        return true;
    }
    void show_sparks() {
        for (Object* s : sparks()) s->set_active(true);
    }
};

TEST(CheckpointRoute, ThreeCheckpointsShowOneAtATimeAndTheLastStays) {
    RouteScene s;
    s.e.prefs().set("level", 1);
    // Names run against child order, so only the order can set the route.
    Object& other = test::add_group(s.e, "Level_0", &s.groups, {"X"});
    Object& level = test::add_group(s.e, "Level_1", &s.groups, {"Zeta", "Alpha", "Mid"});
    s.born();
    MyPathManager& m = s.manager("Route", {&other, &level});

    // Level 1 picks index 1 of the list, `level`, which has three children: hence 1 and 3.
    EXPECT_EQ(m.count2, 1);
    EXPECT_EQ(m.count1, 3);
    EXPECT_EQ(shown(level), Names{"Zeta"});
    EXPECT_EQ(m.Target->name(), "Zeta");
    EXPECT_EQ(shown(other), Names{"X"}) << "other levels' groups are not touched";

    struct Call {
        const char* returns;
        bool hides_sparks;
    };
    const Call calls[] = {
        {"Alpha", true},
        {"Mid", true},
        {"Mid", false},  // last checkpoint: nothing changes, effects untouched
        {"Mid", false},
    };
    for (const Call& c : calls) {
        // Switched on again before each call, so that a hidden spark can only come from the call
        // just made.
        s.show_sparks();
        Ref<Object> t = m.GoToNextCheckPoint();
        EXPECT_EQ(t->name(), c.returns);
        EXPECT_EQ(m.Target->name(), c.returns);
        EXPECT_EQ(shown(level), Names{c.returns});
        EXPECT_EQ(s.sparks_active(), !c.hides_sparks) << "after the call returning " << c.returns;
    }
    // Two of the four calls advanced, taking the index from 0 to 2, the last of three checkpoints.
    EXPECT_EQ(m.count, 2);
    EXPECT_EQ(s.e.fault_count(), 0u);
}

TEST(CheckpointRoute, SingleCheckpointStaysShownAndLeavesEffectsAlone) {
    RouteScene s;
    Object& level = test::add_group(s.e, "Level_0", &s.groups, {"Only"});
    s.born();
    MyPathManager& m = s.manager("Route", {&level});
    // The only checkpoint is also the last, so even the first call returns it again and the index
    // stays 0.
    EXPECT_EQ(m.GoToNextCheckPoint()->name(), "Only");
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(shown(level), Names{"Only"});
    EXPECT_TRUE(s.sparks_active());
}

TEST(CheckpointRoute, SecondManagerKeepsTheFirstInstanceButStillResetsTheGroup) {
    RouteScene s;
    Object& level = test::add_group(s.e, "Level_0", &s.groups, {"A", "B", "C"});
    s.born();
    MyPathManager& first = s.manager("Route", {&level});
    // Moves off "A", so that the second manager's reset to "A" shows up as a change.
    MyPathManager::instance->GoToNextCheckPoint();
    EXPECT_EQ(shown(level), Names{"B"});

    MyPathManager& second = s.manager("Route_2", {&level});
    EXPECT_EQ(MyPathManager::instance.get_or_null(), &first);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(shown(level), Names{"A"}) << "the second manager's set-up hides and shows the group";

    s.e.destroy(first.object());
    // The frame lets the destruction take effect before the class-wide reference is read.
    s.h.frames(1);
    EXPECT_FALSE(MyPathManager::instance) << "a destroyed manager reads as empty";
    MyPathManager& third = s.manager("Route_3", {&level});
    EXPECT_EQ(MyPathManager::instance.get_or_null(), &third);
}

TEST(CheckpointRoute, MissingOrEmptyGroupLogsOnceAndDoesNothing) {
    struct Case {
        const char* why;
        int level;
        const char* log;
    };
    // The list built below has an empty group at index 0 and an empty reference at index 1, so
    // level 5 lies past its end.
    const Case cases[] = {
        {"level beyond the group list", 5,
         "MyPathManager on /Route: no checkpoint group for level 5"},
        {"empty entry in the list", 1, "MyPathManager on /Route: no checkpoint group for level 1"},
        {"group without children", 0,
         "MyPathManager on /Route: checkpoint group of level 0 is empty"},
    };
    for (const Case& c : cases) {
        RouteScene s;
        s.e.prefs().set("level", c.level);
        Object& empty = test::add_group(s.e, "Level_0", &s.groups, {});
        s.born();
        Object& o = s.e.create("Route");
        auto& m = o.add<MyPathManager>();
        m.CheckPointManage = {Ref<Object>(&empty), Ref<Object>()};
        s.e.born(o);
        // Three calls and three frames follow the set-up, so a message repeated by either would
        // raise the counts below above 1.
        for (int i = 0; i < 3; ++i) m.GoToNextCheckPoint();
        s.h.frames(3);
        EXPECT_EQ(s.h.count({"\"log\"", c.log}), 1) << c.why;
        // Matches log entries of any text, which shows that the expected message was the only one.
        EXPECT_EQ(s.h.count({"\"log\""}), 1) << c.why;
        EXPECT_EQ(s.e.fault_count(), 0u) << c.why;
        EXPECT_FALSE(m.Target) << c.why;
        EXPECT_TRUE(s.sparks_active()) << c.why;
    }
}

TEST(CheckpointRoute, AdvanceHappensBeforeTheEffectsAreReached) {
    // Without a game manager the advance still happens; reaching the effects
    // then faults, and the engine reports it at the call.
    test::Harness h;
    Object& level = test::add_group(h.engine, "Level_0", nullptr, {"A", "B"});
    h.engine.born(level);
    Object& o = h.engine.create("Route");
    auto& m = o.add<MyPathManager>();
    m.CheckPointManage = {Ref<Object>(&level)};
    h.engine.born(o);
    // Called by name through the engine, which still returns true here and journals the fault for
    // the last check to find.
    EXPECT_TRUE(h.engine.call(m, "GoToNextCheckPoint", {}));
    EXPECT_EQ(shown(level), Names{"B"});
    EXPECT_EQ(h.count({"\"fault\"", "GameManager.__Instance"}), 1);
}

}  // namespace
}  // namespace hl
