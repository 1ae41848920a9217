/*
 * Follows waypoints from the Lr_Testing feeder through Line_Controller to the points of a
 * LineDrawer. The feeder takes the group at the stored level's index and hands its list of
 * waypoints to the controller, and the drawer ends up with their world positions. The point count
 * appears after 0.4 s of game time and the positions after 0.5 s, so most cases call
 * start_drawing() before they look at single points. Feeder and controller hold the same list, and
 * a change made through one is expected to show in the other.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "route/Line_Controller.h"
#include "route/Lr_Testing.h"

namespace hl {
namespace {

// None of these is the zero vector, so all_zero() can tell written points from unwritten ones.
const std::vector<Vec3> kLevel1 = {{10, 0, 0}, {20, 0, 5}, {30, 1, 10}};

struct LineScene {
    test::Harness h;
    Engine& e = h.engine;
    Object& line_obj = e.create("Line");
    LineDrawer& drawer = line_obj.add<LineDrawer>();
    Line_Controller& line = line_obj.add<Line_Controller>();
    Object& groups = e.create("Waypoints");
    Object& level0 = test::add_group(e, "Level_0", &groups, {"P"}, {{1, 1, 1}});
    Object& level1 = test::add_group(e, "Level_1", &groups, {"A", "B", "C"}, kLevel1);
    Object& feeder_obj = e.create("Feeder");
    Lr_Testing& feeder = feeder_obj.add<Lr_Testing>();

    // Stores the level and fills the feeder's fields before anything is born, so the scripts find
    // them in place when they wake.
    explicit LineScene(int level = 1) {
        e.prefs().set("level", level);
        feeder.points = {Ref<Object>(&level0), Ref<Object>(&level1)};
        feeder.Line = Ref<Line_Controller>(&line);
        for (Object* o : {&line_obj, &groups, &feeder_obj}) e.born(*o);
    }
    /// Runs until the line is being written (0.5 s and one frame).
    void start_drawing() { h.run_for(0.55); }
    Vec3 waypoint(int i) const { return level1.child(i).position(); }
};

// Also true for a drawer without points, so the first write is noticed only once there is a point
// and it has left zero.
bool all_zero(const LineDrawer& d) {
    for (Vec3 p : d.points())
        if (!(p == Vec3{})) return false;
    return true;
}

TEST(RouteLine, CountFromPointFourSecondsPositionsFromHalfASecondInGameTime) {
    struct Case {
        double time_scale;
        const char* why;
    };
    const Case cases[] = {{1.0, "normal speed"},
                          {0.5, "half speed: the delays stretch in real time"}};
    for (const Case& c : cases) {
        LineScene s;
        s.e.clock().set_time_scale(c.time_scale);
        // -1 stands for "not seen yet"; if the event never comes, the lower bound below fails on
        // it.
        double first_count = -1, first_write = -1;
        for (int f = 0; f < 120; ++f) {
            s.h.frames(1);
            // Measured in game time, so the same limits serve both cases: at half speed 0.4 s of
            // game time takes 0.8 s of real time.
            double t = to_s(s.e.clock().game_us());
            if (first_count < 0 && s.drawer.position_count() > 0) first_count = t;
            if (first_write < 0 && !all_zero(s.drawer)) first_write = t;
        }
        // The upper limits allow two frames of this length after each delay.
        const double frame = to_s(s.e.clock().game_dt_us());
        EXPECT_GT(first_count, 0.4) << c.why;
        EXPECT_LE(first_count, 0.4 + 2 * frame) << c.why;
        EXPECT_GT(first_write, 0.5) << c.why << ": no positions written during the first 0.5 s";
        EXPECT_LE(first_write, 0.5 + 2 * frame) << c.why;
        ASSERT_EQ(s.drawer.position_count(), 3) << c.why;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.drawer.position(i), kLevel1[i]) << c.why;
    }
}

TEST(RouteLine, MovedWaypointMovesItsPointOnTheNextFrame) {
    LineScene s;
    s.start_drawing();
    s.level1.child(1).set_position({-4, 2, 8});
    // No frame has run since the move, so the drawer still holds the old position.
    EXPECT_EQ(s.drawer.position(1), kLevel1[1]);
    s.h.frames(1);
    EXPECT_EQ(s.drawer.position(1), (Vec3{-4, 2, 8}));
    // World positions: moving the group moves every point.
    s.level1.set_position({0, 100, 0});
    s.h.frames(1);
    EXPECT_EQ(s.drawer.position(0), (Vec3{10, 100, 0}));
}

TEST(RouteLine, EntryReplacedInTheDrawerStaysReplacedAcrossHandOvers) {
    LineScene s;
    Object& truck = s.e.create("Truck");
    truck.set_position({5, 0, 5});
    s.e.born(truck);
    s.start_drawing();

    ASSERT_EQ(Line_Controller::Inst.get_or_null(), &s.line);
    // Checked before going on, because the entry is replaced through one holder and read back
    // through the other.
    ASSERT_EQ(Line_Controller::Inst->points, s.feeder.Waypoints) << "one list, two holders";
    (*Line_Controller::Inst->points)[0] = Ref<Object>(&truck);
    // Three frames give three hand-overs; a list rebuilt from the group would put {10, 0, 0} back
    // at index 0.
    for (Vec3 at : {Vec3{5, 0, 5}, Vec3{6, 0, 7}, Vec3{9, 0, 12}}) {
        truck.set_position(at);
        s.h.frames(1);  // the feeder hands its list over again in this frame
        EXPECT_EQ(s.drawer.position(0), at);
        EXPECT_EQ((*s.feeder.Waypoints)[0].get_or_null(), &truck);
        EXPECT_EQ(s.drawer.position(1), kLevel1[1]);
    }
}

TEST(RouteLine, FeedingEdgeCases) {
    {
        SCOPED_TRACE("a group without children gives a line of no points");
        LineScene s(0);
        // Detaches the group's only child before the first frame, so the feeder finds the group
        // itself but nothing in it.
        s.level0.child(0).set_parent(nullptr);
        s.h.frames(1);
        s.start_drawing();
        EXPECT_EQ(s.drawer.position_count(), 0);
        EXPECT_EQ(
            s.h.count({"\"log\"", "Lr_Testing on /Feeder: waypoint group of level 0 is empty"}), 1);
        EXPECT_EQ(s.e.fault_count(), 0u);
    }
    {
        SCOPED_TRACE("a level without a group logs once and feeds nothing");
        // The feeder has two groups, at indexes 0 and 1, so level 7 matches neither.
        LineScene s(7);
        s.start_drawing();
        // Keeps running well past the first message, so that one logged every frame would be
        // counted more than once.
        s.h.frames(30);
        EXPECT_EQ(s.drawer.position_count(), 0);
        EXPECT_EQ(s.h.count({"\"log\"", "Lr_Testing on /Feeder: no waypoint group for level 7"}),
                  1);
        EXPECT_EQ(s.e.fault_count(), 0u);
    }
    {
        SCOPED_TRACE("a feeder without a drawer does nothing");
        LineScene s;
        // Cleared before the first frame runs; unlike the two cases above, this one is expected to
        // stay silent.
        s.feeder.Line.reset();
        s.start_drawing();
        EXPECT_EQ(s.drawer.position_count(), 0);
        EXPECT_EQ(s.h.count({"\"log\""}), 0);
        EXPECT_EQ(s.e.fault_count(), 0u);
    }
}

TEST(RouteLine, PointsBoundFromTheSceneAreDrawnBeforeAnyHandOver) {
    test::Harness h;
    Object& a = h.engine.create("A");
    a.set_position({3, 0, 4});
    Object& o = h.engine.create("Line");
    LineDrawer& drawer = o.add<LineDrawer>();
    auto& line = o.add<Line_Controller>();
    // Bind the list field as a scene file does, through the class description.
    const FieldInfo* f = line.info().field("points");
    ASSERT_NE(f, nullptr);
    // The list needs its one element before element 0 can be addressed and assigned.
    f->resize(f->member(line), 1);
    *static_cast<Ref<Object>*>(f->element(f->member(line), 0)) = Ref<Object>(&a);
    // There is no feeder in this scene, so the test sets the point count itself.
    drawer.set_position_count(1);
    h.engine.born(a);
    h.engine.born(o);
    h.run_for(0.55);
    EXPECT_EQ(drawer.position(0), (Vec3{3, 0, 4}));
}

}  // namespace
}  // namespace hl
