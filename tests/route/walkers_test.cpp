/*
 * Runs the two waypoint walkers, Player_AI and WayPointScript_3, over the same kinds of route and
 * compares index, position, facing and animator flags frame by frame. A WalkScene creates and
 * wakes the waypoints first; walker() then fills in route, speed and radius before waking the
 * walker, and the harness's frames do the moving. Both walkers share the stepping rule of at most
 * one waypoint a frame. They differ at the end: WayPointScript_3 starts over on a route of exactly
 * four waypoints and otherwise stays on the last, while Player_AI walks once and raises "Go".
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "route/Player_AI.h"
#include "route/WayPointScript_3.h"

namespace hl {
namespace {

struct WalkScene {
    test::Harness h;
    Engine& e = h.engine;
    Object& waypoints = e.create("Waypoints");
    std::vector<Object*> points;

    explicit WalkScene(const std::vector<Vec3>& at) {
        for (std::size_t i = 0; i < at.size(); ++i) {
            Object& p = e.create("W" + std::to_string(i), &waypoints);
            p.set_local_position(at[i]);
            // Kept in creation order, so an index here is the same as the index in a walker's
            // route.
            points.push_back(&p);
        }
        e.born(waypoints);
    }
    // Builds a new list at each call, so every walker is given its own.
    List<Ref<Object>> route() const {
        List<Ref<Object>> l;
        for (Object* p : points) l.push_back(Ref<Object>(p));
        return l;
    }
    // The radius takes the type of the walker's own Distance field. W cannot be deduced from the
    // arguments, so callers name it.
    template <class W>
    W& walker(const std::string& name, float speed, decltype(W::Distance) radius, Vec3 start = {}) {
        Object& o = e.create(name);
        o.set_local_position(start);
        // Only Player_AI gets an Animator, the one whose "Walk" and "Go" flags the tests read.
        if constexpr (std::is_same_v<W, Player_AI>) o.add<Animator>();
        auto& w = o.add<W>();
        w.MoveToW = route();
        w.speed = speed;
        w.Distance = radius;
        e.born(o);
        return w;
    }
    /// Index of the waypoint `o` stands exactly on, or -1.
    int standing_on(const Object& o) const {
        // The comparison is exact, and the first match wins if two waypoints share a position.
        for (std::size_t i = 0; i < points.size(); ++i)
            if (o.position() == points[i]->position()) return static_cast<int>(i);
        return -1;
    }
};

// Allows 1e-4 of distance for rounding in computed positions and unit vectors.
void expect_near(Vec3 a, Vec3 b, const char* what) {
    EXPECT_LT(distance(a, b), 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

TEST(Walkers, WaypointsWithinReachArePassedOnePerFrame) {
    // Five waypoints, the first four within the radius of a walker that does
    // not move; the count still rises by at most one a frame, and stops at
    // the first waypoint out of reach.
    const std::vector<Vec3> at = {
        {0, 0, 0.1f}, {0, 0, 0.2f}, {0, 0, 0.3f}, {0, 0, 0.4f}, {0, 0, 10}};
    WalkScene s(at);
    // At speed 0 the walker stays at the origin, so only the radius of 1 can move the index on.
    auto& ai = s.walker<Player_AI>("Player", 0, 1.0f);
    auto& way = s.walker<WayPointScript_3>("Animal", 0, 1);
    for (int frame = 0; frame < 7; ++frame) {
        s.h.frames(1);
        // Gives 1, 2, 3, 4 and then 4 again: the waypoint at index 4 is 10 units away, beyond the
        // radius.
        int expect = std::min(frame + 1, 4);
        EXPECT_EQ(ai.count, expect) << "Player_AI after frame " << frame;
        EXPECT_EQ(way.count, expect) << "WayPointScript_3 after frame " << frame;
    }
}

TEST(Walkers, OnlyAFourWaypointRouteLoops) {
    // Every waypoint is reached within one frame's step, so each frame the
    // walker stands on the waypoint it walked to.
    struct Case {
        std::vector<Vec3> route;
        std::vector<int> stands_on;
    };
    // Three waypoints end on index 2 and five on index 4; with four, index 3 is followed by 0. The
    // walker starts at the origin, which is waypoint 0, so the first frame leaves it there.
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {0, 1, 2, 2, 2, 2, 2, 2, 2}},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 2}}, {0, 1, 2, 3, 4, 4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        WalkScene s(c.route);
        // With radius 0 a waypoint is passed only when the walker stands on it.
        auto& w = s.walker<WayPointScript_3>("Animal", 600, 0);
        std::vector<int> seen;
        for (std::size_t f = 0; f < c.stands_on.size(); ++f) {
            s.h.frames(1);
            seen.push_back(s.standing_on(w.object()));
        }
        EXPECT_EQ(seen, c.stands_on) << c.route.size() << " waypoints";
    }
}

TEST(Walkers, BothFaceTheWaypointTheyWalkTo) {
    const std::vector<Vec3> at = {{4, 0, 0}, {4, 3, 4}};
    WalkScene s(at);
    auto& ai = s.walker<Player_AI>("Player", 1, 0.0f);
    auto& way = s.walker<WayPointScript_3>("Animal", 1, 0);
    s.h.frames(10);
    expect_near(ai.object().forward(), {1, 0, 0}, "Player_AI on its first leg");
    expect_near(way.object().forward(), {1, 0, 0}, "WayPointScript_3 on its first leg");
    // At speed 1 this covers 5 units on top of the first ten frames. The first leg is 4 long and
    // the second is 5 (a rise of 3 over 4), so both walkers are now partway up the second.
    s.h.run_for(5.0);
    // The second leg climbs; facing is in three dimensions.
    expect_near(ai.object().forward(), normalize(Vec3{0, 3, 4}), "Player_AI on its second leg");
    expect_near(way.object().forward(), normalize(Vec3{0, 3, 4}),
                "WayPointScript_3 on its second leg");
}

TEST(Walkers, PlayerWalksOnceThenFacesTheFirstWaypointAndGoes) {
    struct Case {
        const char* why;
        std::vector<Vec3> route;
        // Direction from the last waypoint to the first: {0, 0, 2} minus {2, 0, 4} is {-2, 0, -2}.
        // With one waypoint that difference is zero, and the facing from the walk, {0, 0, 1},
        // remains.
        Vec3 final_forward;
    };
    const Case cases[] = {
        {"one waypoint: it faces the waypoint it stands on", {{0, 0, 5}}, {0, 0, 1}},
        {"three waypoints: it turns back toward the first",
         {{0, 0, 2}, {2, 0, 2}, {2, 0, 4}},
         normalize(Vec3{-2, 0, -2})},
    };
    for (const Case& c : cases) {
        WalkScene s(c.route);
        auto& ai = s.walker<Player_AI>("Player", 60, 0.5f);
        Animator& anim = *ai.object().get<Animator>();
        int frames = 0;
        // The limit of 200 frames ends the loop if "Go" never comes; the assertion after it then
        // reports that.
        while (!anim.get_bool("Go") && frames < 200) {
            s.h.frames(1);
            ++frames;
            // Asked again because the frame just run may have raised "Go", and "Walk" is expected
            // to be down by the end of such a frame.
            if (!anim.get_bool("Go")) {
                EXPECT_TRUE(anim.get_bool("Walk")) << c.why;
            }
        }
        ASSERT_TRUE(anim.get_bool("Go")) << c.why;
        // The index stops at the last waypoint instead of running past the route.
        EXPECT_EQ(ai.count, static_cast<int>(c.route.size()) - 1) << c.why;
        // The radius is 0.5, yet the walker is expected on the last waypoint itself, not merely
        // near it.
        expect_near(ai.object().position(), c.route.back(), c.why);

        // Arrived, it still steps, raises "Walk" and lowers it again each frame;
        // "Go" stays raised, and a flag set to the value it holds is not journaled.
        s.h.journal.clear();
        // The journal was emptied just before, so the counts below cover these three frames alone.
        s.h.frames(3);
        EXPECT_EQ(s.h.count({"\"anim\"", "/Player", "\"Walk\"", "true"}), 3) << c.why;
        EXPECT_EQ(s.h.count({"\"anim\"", "/Player", "\"Walk\"", "false"}), 3) << c.why;
        EXPECT_EQ(s.h.count({"\"anim\"", "/Player", "\"Go\""}), 0) << c.why;
        EXPECT_TRUE(anim.get_bool("Go")) << c.why;
        EXPECT_FALSE(anim.get_bool("Walk")) << c.why;
        expect_near(ai.object().forward(), c.final_forward, c.why);
    }
}

TEST(Walkers, PrisnorMoveOnlyRaisesItsFlag) {
    const std::vector<Vec3> at = {{0, 0, 3}, {3, 0, 3}};
    WalkScene s(at);
    // The control: same route, speed, radius and start as `called`, but without the PrisnorMove
    // call.
    auto& plain = s.walker<Player_AI>("Plain", 2, 0.1f);
    auto& called = s.walker<Player_AI>("Called", 2, 0.1f);
    EXPECT_TRUE(s.e.call(called, "PrisnorMove", {}));
    EXPECT_TRUE(called.MoveTowords);
    for (int f = 0; f < 150; ++f) {
        s.h.frames(1);
        // Exact equality is meant, since both should take identical steps; asserting stops at the
        // first frame where they part.
        ASSERT_EQ(plain.object().position(), called.object().position()) << "frame " << f;
        ASSERT_EQ(plain.count, called.count) << "frame " << f;
    }
}

TEST(Walkers, EmptyRouteStandsStillAndLogsOnce) {
    WalkScene s({});
    // Both walkers start away from the origin, so a jump to {0, 0, 0} would be noticed as well as
    // a step.
    auto& ai = s.walker<Player_AI>("Player", 5, 1.0f, {1, 2, 3});
    auto& way = s.walker<WayPointScript_3>("Animal", 5, 1, {4, 5, 6});
    s.h.frames(20);
    EXPECT_EQ(s.h.count({"\"log\"", "Player_AI on /Player: no waypoints to walk"}), 1);
    EXPECT_EQ(s.h.count({"\"log\"", "WayPointScript_3 on /Animal: no waypoints to walk"}), 1);
    // No flag is touched at all, so "Walk" is not raised even for a moment.
    EXPECT_EQ(s.h.count({"\"anim\""}), 0);
    EXPECT_EQ(s.e.fault_count(), 0u);
    EXPECT_EQ(ai.object().position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(way.object().position(), (Vec3{4, 5, 6}));
}

TEST(Walkers, FirstWalkerOfEachKindKeepsTheClassWideField) {
    WalkScene s({{0, 0, 1}});
    auto& ai1 = s.walker<Player_AI>("P1", 1, 0.1f);
    auto& way1 = s.walker<WayPointScript_3>("A1", 1, 0);
    // Gives the first pair a frame of its own before the second pair exists, which settles who
    // came first.
    s.h.frames(1);
    s.walker<Player_AI>("P2", 1, 0.1f);
    s.walker<WayPointScript_3>("A2", 1, 0);
    s.h.frames(1);
    EXPECT_EQ(Player_AI::instance.get_or_null(), &ai1);
    EXPECT_EQ(WayPointScript_3::instance12.get_or_null(), &way1);
}

}  // namespace
}  // namespace hl
