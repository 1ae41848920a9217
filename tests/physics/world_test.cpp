/*
 * Exercises the physics World directly, without engine or objects: bodies are described by a
 * BodyDesc, added for an id, and advanced by step(), which returns the events of that step. The
 * tests cover rest, holding, drag, trigger volumes, contacts, repeatability, ground shapes and
 * refused descriptions. Each builds its own World, so no state passes between them. Expected
 * values are worked out by hand from a 10 ms step, and tables of cases carry a sentence that is
 * printed when a check fails. Helpers such as ground(), dynamic_box() and run() supply the common
 * setup.
 */
#include "platform/physics/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

namespace hl::phys {
namespace {

// The tests' own copy of the step length. It is not handed to World, so it has to agree with the
// step that World takes.
constexpr float kDt = 0.01f;

// Shape::box takes half extents, so the slab is 1 m thick and its centre lies 0.5 below the wanted
// top. The motion is left at its default, which is static.
BodyId ground(World& w, float top = 0.0f) {
    BodyDesc d;
    d.shape = Shape::box({50, 0.5f, 50});
    d.position = {0, top - 0.5f, 0};
    return w.add(d);
}

// The extents are halves: the default is a 1 m cube, which rests with its centre at y = 0.5.
BodyDesc dynamic_box(Vec3 at, Vec3 half = {0.5f, 0.5f, 0.5f}) {
    BodyDesc d;
    d.shape = Shape::box(half);
    d.motion = Motion::Dynamic;
    d.mass = 10;
    d.position = at;
    return d;
}

// Drops the events of each step; tests that need them call step() themselves.
void run(World& w, int steps) {
    for (int i = 0; i < steps; ++i) w.step();
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(PhysicsWorld, ABoxFallsAndComesToRestOnTheGround) {
    World w;
    ground(w);
    BodyId box = w.add(dynamic_box({0, 3, 0}));
    // Half a second of falling covers about 1.2 m, so the box is still in the air for the first
    // check.
    run(w, 50);
    EXPECT_LT(w.position(box).y, 3.0f) << "gravity pulls it down";
    run(w, 250);
    EXPECT_NEAR(w.position(box).y, 0.5f, 0.02f);
    EXPECT_LT(length(w.velocity(box)), 0.01f);
}

TEST(PhysicsWorld, AHeldBodyStopsDeadStaysAndIsReleasedFromRest) {
    World w;
    ground(w);
    BodyDesc d = dynamic_box({0, 5, 0});
    d.use_gravity = true;
    BodyId box = w.add(d);
    w.set_velocity(box, {12, 3, 0});
    run(w, 10);

    w.set_kinematic(box, true);
    // Read after the hold begins, and compared exactly below, so the slightest drift over 200
    // steps fails the test.
    Vec3 held_at = w.position(box);
    EXPECT_EQ(w.velocity(box), Vec3{});
    // On 10 kg this would add 1000 m/s in a single step. The checks after the release also show
    // that it was not stored up for later.
    w.add_force(box, {1e6f, 0, 0});  // a held body ignores pushes
    run(w, 200);
    EXPECT_EQ(w.position(box), held_at) << "a held body does not drift, not even under gravity";

    w.set_kinematic(box, false);
    EXPECT_EQ(w.velocity(box), Vec3{}) << "released from rest";
    // A single step, so that the speed is exactly what gravity adds from rest: 9.81 * 0.01 =
    // 0.0981 m/s downwards.
    w.step();
    EXPECT_NEAR(w.velocity(box).x, 0.0f, 1e-6f);
    EXPECT_NEAR(w.velocity(box).y, -9.81f * kDt, 1e-4f) << "then gravity takes over";
    run(w, 300);
    EXPECT_NEAR(w.position(box).y, 0.5f, 0.02f);
    EXPECT_NEAR(w.position(box).x, held_at.x, 0.01f)
        << "no sideways speed was kept from before the hold";
}

TEST(PhysicsWorld, ThousandHoldReleaseCyclesStayFinite) {
    World w;
    ground(w);
    BodyId box = w.add(dynamic_box({0, 2, 0}));
    w.set_velocity(box, {3, 0, 1});
    // Each push adds 500 / 10 * 0.01 = 0.5 m/s, and the next hold wipes it out, so speed never
    // builds up. What is tested is that a thousand switches leave no broken numbers behind.
    for (int i = 0; i < 1000; ++i) {
        w.set_kinematic(box, true);
        w.step();
        w.set_kinematic(box, false);
        w.add_force(box, {500, 0, 0});
        w.step();
    }
    EXPECT_TRUE(finite(w.position(box)));
    EXPECT_TRUE(finite(w.velocity(box)));
    EXPECT_GT(w.position(box).y, 0.3f) << "never fell through the ground";
}

TEST(PhysicsWorld, DragFollowsOurFormulaEveryStep) {
    struct Case {
        const char* why;
        float drag;
        int steps;
        float expect;  // speed left of 10 m/s
    };
    // Each step multiplies the speed by 1 - drag * dt, but by no less than 0. Drag 5 gives 1 -
    // 0.05 = 0.95, so 10 becomes 9.5 after one step and about 0.06 after a hundred. Drag 150 would
    // give -0.5 and turn the body round, hence the floor at 0.
    const Case cases[] = {
        {"no drag keeps the speed", 0.0f, 100, 10.0f},
        {"one step of drag 5 takes 5%", 5.0f, 1, 9.5f},
        {"drag 5 slows hard: under 1% after a second", 5.0f, 100, 10.0f * std::pow(0.95f, 100.0f)},
        {"drag at or above 1/dt stops within one step", 150.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        World w;
        BodyDesc d = dynamic_box({0, 10, 0});
        // With gravity on, the fall would mix with the drag.
        d.use_gravity = false;
        d.drag = c.drag;
        BodyId b = w.add(d);
        w.set_velocity(b, {10, 0, 0});
        run(w, c.steps);
        EXPECT_NEAR(w.velocity(b).x, c.expect, 1e-3f) << c.why;
    }
}

TEST(PhysicsWorld, AngularDragSlowsSpinTheSameWay) {
    World w;
    BodyDesc d = dynamic_box({0, 10, 0});
    d.use_gravity = false;
    d.angular_drag = 5.0f;
    BodyId b = w.add(d);
    w.set_angular_velocity(b, {0, 4, 0});
    run(w, 1);
    // The same factor as for linear drag: 4 * 0.95 = 3.8.
    EXPECT_NEAR(w.angular_velocity(b).y, 3.8f, 1e-3f);
}

TEST(PhysicsWorld, FrozenRotationIgnoresOffCentrePushes) {
    World w;
    BodyDesc d = dynamic_box({0, 10, 0});
    d.use_gravity = false;
    d.freeze_rotation = true;
    BodyId b = w.add(d);
    for (int i = 0; i < 50; ++i) {
        // Applied half a metre to the side of the centre and half a metre above it, so a body free
        // to turn would spin.
        w.add_force_at(b, {0, 0, 500}, {0.5f, 10.5f, 0});
        w.step();
    }
    // The push still moves the body as a whole; only turning is frozen.
    EXPECT_GT(w.velocity(b).z, 1.0f);
    EXPECT_LT(angle_deg(w.rotation(b), Quat{}), 1e-3f);
}

// Trigger volumes: a 2 m box volume at the origin, and a 1 m box that slides
// through it along +X at 5 m/s without gravity.
struct TriggerScene {
    World w;
    BodyId volume, mover;
    // Read with operator[], which gives 0 for a kind that never came; that is why enters(),
    // stays() and exits() cannot be const.
    std::map<EventKind, int> counts;
    std::vector<Event> log;

    explicit TriggerScene(Motion mover_motion = Motion::Dynamic, bool mover_enabled = true) {
        BodyDesc v;
        v.shape = Shape::box({1, 1, 1});
        v.trigger = true;
        volume = w.add(v);
        BodyDesc m = dynamic_box({-3, 0, 0});
        m.motion = mover_motion;
        m.use_gravity = false;
        m.enabled = mover_enabled;
        mover = w.add(m);
        // Only a dynamic mover slides. A kinematic one stays where the test puts it.
        if (mover_motion == Motion::Dynamic) w.set_velocity(mover, {5, 0, 0});
    }
    // Steps the world and keeps the trigger events. The hook is called while the step's events are
    // still being walked, after the event was counted, and may change the world, as the case that
    // disables the volume does.
    void steps(int n, const std::function<void(const Event&)>& on_event = {}) {
        for (int i = 0; i < n; ++i)
            for (const Event& e : w.step()) {
                // Contact starts are left out, so the counts and the log hold trigger events only.
                if (e.kind == EventKind::ContactStart) continue;
                ++counts[e.kind];
                log.push_back(e);
                if (on_event) on_event(e);
            }
    }
    int enters() { return counts[EventKind::TriggerEnter]; }
    int stays() { return counts[EventKind::TriggerStay]; }
    int exits() { return counts[EventKind::TriggerExit]; }
};

TEST(TriggerVolumes, EnterStayExitCounts) {
    struct Case {
        const char* why;
        std::function<void(TriggerScene&)> play;
        int enters, stays, exits;  // stays -1: counted in the next test
    };
    // The step that brings the enter brings no stay, so n steps inside give 1 enter and n - 1
    // stays: 10 steps give 9. With the volume switched off and on again, two runs of 5 steps give
    // 2 enters and 4 + 4 = 8 stays.
    const Case cases[] = {
        {"passing through: one enter, a stay every further step inside, one exit",
         [](TriggerScene& s) { s.steps(200); }, 1, -1, 1},
        {"a volume disabled right after its enter reports nothing more",
         [](TriggerScene& s) {
             // The volume goes off while its enter is being handled. The mover travels on and out,
             // yet no stay or exit follows.
             s.steps(200, [&](const Event& e) {
                 if (e.kind == EventKind::TriggerEnter) s.w.set_enabled(s.volume, false);
             });
         },
         1, 0, 0},
        {"a body enabled later inside the volume enters then",
         [](TriggerScene& s) {
             s.w.set_transform(s.mover, {0, 0, 0}, {});
             // A disabled body reports nothing, though it sits at the centre of the volume for 30
             // steps.
             s.steps(30);
             s.w.set_enabled(s.mover, true);
             // Even at 5 m/s the mover covers only 0.5 m in these steps, short of the 1.5 m at
             // which it would leave.
             s.steps(10);
         },
         1, 9, 0},
        {"re-enabling a volume around a body gives a fresh enter, no exit in between",
         [](TriggerScene& s) {
             s.w.set_transform(s.mover, {0, 0, 0}, {});
             s.w.set_velocity(s.mover, {});
             s.steps(5);
             s.w.set_enabled(s.volume, false);
             s.steps(5);
             s.w.set_enabled(s.volume, true);
             s.steps(5);
         },
         2, 8, 0},
        {"a held (kinematic) body inside still counts",
         [](TriggerScene& s) {
             s.w.set_transform(s.mover, {0.5f, 0, 0}, {});
             s.steps(10);
         },
         1, 9, 0},
    };
    for (const Case& c : cases) {
        // The setup is chosen by words in the case's description. Rewording "enabled later" or
        // "kinematic" there would change the scene that is built, not just the message.
        bool starts_disabled = std::string(c.why).find("enabled later") != std::string::npos;
        bool kinematic = std::string(c.why).find("kinematic") != std::string::npos;
        TriggerScene s(kinematic ? Motion::Kinematic : Motion::Dynamic, !starts_disabled);
        c.play(s);
        EXPECT_EQ(s.enters(), c.enters) << c.why;
        EXPECT_EQ(s.exits(), c.exits) << c.why;
        // A case with -1 leaves the number of stays unchecked here.
        if (c.stays >= 0) {
            EXPECT_EQ(s.stays(), c.stays) << c.why;
        }
    }
}

TEST(TriggerVolumes, StaysFillTheTimeInsideAndEventsNameVolumeThenBody) {
    TriggerScene s;
    s.steps(200);
    // The 1 m box overlaps the 2 m volume while its centre is within 1.5 m of
    // the origin: 3 m at 5 cm a step, about 60 steps.
    EXPECT_NEAR(s.stays(), 59, 2);
    // Stops the test on an empty log, as front() and back() need at least one event.
    ASSERT_FALSE(s.log.empty());
    EXPECT_EQ(s.log.front().a, s.volume);
    EXPECT_EQ(s.log.front().b, s.mover);
    EXPECT_EQ(s.log.front().kind, EventKind::TriggerEnter);
    EXPECT_EQ(s.log.back().kind, EventKind::TriggerExit);
}

TEST(TriggerVolumes, StaticBodiesAndOtherVolumesAreNotSeen) {
    World w;
    BodyDesc v;
    v.shape = Shape::box({2, 2, 2});
    v.trigger = true;
    w.add(v);
    // Adding the same description again makes a second, separate body.
    w.add(v);  // a second volume on top of the first
    // Static by default and placed inside both volumes, so any sight of it would show at once.
    BodyDesc wall;
    wall.shape = Shape::box({0.5f, 0.5f, 0.5f});
    w.add(wall);
    // No event of any kind may come, contact starts included.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(w.step().empty());
}

TEST(TriggerVolumes, VolumesDoNotBlockBodiesOrRays) {
    World w;
    ground(w);
    BodyDesc v;
    v.shape = Shape::box({2, 2, 2});
    v.position = {0, 2, 0};
    v.trigger = true;
    BodyId volume = w.add(v);
    // Starts above the volume, which spans y from 0 to 4, so it has to pass through its full
    // height to reach the ground.
    BodyId box = w.add(dynamic_box({0, 6, 0}));
    run(w, 300);
    EXPECT_NEAR(w.position(box).y, 0.5f, 0.02f) << "fell through the volume onto the ground";
    RayHit hit = w.raycast({0.0f, 10.0f, 3.0f}, {0.0f, -1.0f, 3.0f});
    ASSERT_TRUE(hit);
    EXPECT_NE(hit.body, volume);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
}

TEST(Contacts, OneEventPerTouch) {
    struct Case {
        const char* why;
        Vec3 start, velocity;
        int expect;
    };
    // The sliding box covers at most 18 m, so it never runs off the 50 m half-width of the ground.
    // The one thrown up at 15 m/s is still at about 20 + 45 - 44 = 21 m when the 3 s are over.
    const Case cases[] = {
        {"dropped and resting", {0, 2, 0}, {0, 0, 0}, 1},
        {"sliding along the floor", {0, 0.5f, 0}, {6, 0, 0}, 1},
        {"never touching", {0, 20, 0}, {0, 15, 0}, 0},
    };
    for (const Case& c : cases) {
        World w;
        ground(w);
        BodyId box = w.add(dynamic_box(c.start));
        w.set_velocity(box, c.velocity);
        // Counted over the whole run, so a touch reported again while the box rests or slides
        // would show up as 2 or more.
        int starts = 0;
        for (int i = 0; i < 300; ++i)
            for (const Event& e : w.step()) starts += e.kind == EventKind::ContactStart;
        EXPECT_EQ(starts, c.expect) << c.why;
    }
}

TEST(Contacts, ReportPointAndNormalFromBTowardA) {
    World w;
    BodyId floor = ground(w);
    BodyId box = w.add(dynamic_box({2, 1.5f, -1}));
    // An upper limit: the test returns at the first contact, and the failure below is reached only
    // if none came.
    for (int i = 0; i < 200; ++i)
        for (const Event& e : w.step()) {
            if (e.kind != EventKind::ContactStart) continue;
            // Here a is the floor and b the box, so the normal from b toward a points down. The
            // box's script in the system tests sees the opposite sign, pointing up out of the
            // floor.
            EXPECT_EQ(e.a, floor);
            EXPECT_EQ(e.b, box);
            EXPECT_NEAR(e.normal.y, -1.0f, 1e-3f) << "from the box down into the floor";
            EXPECT_NEAR(e.point.y, 0.0f, 0.05f);
            // The point may lie anywhere on the box's underside, which reaches 0.5 m to either
            // side of x = 2.
            EXPECT_NEAR(e.point.x, 2.0f, 0.6f);
            EXPECT_GT(e.impulse, 0.0f);
            return;
        }
    FAIL() << "no contact reported";
}

TEST(Contacts, ARemovedAndReAddedBodyTouchesAgain) {
    World w;
    ground(w);
    BodyId box = w.add(dynamic_box({0, 0.5f, 0}));
    int starts = 0;
    // Adds to starts across calls, so the checks below see running totals.
    auto count = [&](int n) {
        for (int i = 0; i < n; ++i)
            for (const Event& e : w.step()) starts += e.kind == EventKind::ContactStart;
    };
    count(20);
    w.set_enabled(box, false);
    count(20);
    // The box touched once before it was disabled, and lying disabled on the ground added nothing.
    EXPECT_EQ(starts, 1);
    w.set_enabled(box, true);
    count(20);
    // Disabling forgets the touch, so the same resting place counts as a new one.
    EXPECT_EQ(starts, 2);
}

/// A busy scene: a stack, spheres, capsules, a hull, triggers, drag and a held body.
std::uint64_t busy_run(int steps, float nudge = 0.0f) {
    World w;
    ground(w);
    // Unit boxes set 1.01 m apart leave gaps of 1 cm, and each is shifted 5 cm further along X, so
    // the stack lands leaning. The nudge shifts all six.
    for (int i = 0; i < 6; ++i)
        w.add(dynamic_box({0.05f * static_cast<float>(i) + nudge, 0.5f + 1.01f * i, 0}));
    for (int i = 0; i < 5; ++i) {
        BodyDesc s;
        // Odd numbers make spheres and even ones capsules: two of the first, three of the second.
        s.shape = i % 2 ? Shape::sphere(0.4f) : Shape::capsule(0.3f, 1.4f, {0, 0.2f, 0});
        s.motion = Motion::Dynamic;
        s.mass = 3;
        s.position = {4.0f + static_cast<float>(i), 3.0f + static_cast<float>(i),
                      0.3f * static_cast<float>(i)};
        // From 0 for the first body to 0.4 for the last, so the undamped case is in the mix too.
        s.drag = 0.1f * static_cast<float>(i);
        BodyId id = w.add(s);
        // Sent along -X, toward the stack.
        w.set_velocity(id, {-2, 0, 1});
    }
    BodyDesc hull;
    hull.shape = Shape::convex_hull({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
    hull.motion = Motion::Dynamic;
    hull.position = {-3, 4, 1};
    BodyId held = w.add(hull);
    BodyDesc v;
    v.shape = Shape::box({3, 3, 3});
    v.trigger = true;
    w.add(v);
    // The hull is held from step 300 to step 600, so a run must be longer than 600 steps to cover
    // both the hold and the release.
    for (int i = 0; i < steps; ++i) {
        if (i == 300) w.set_kinematic(held, true);
        if (i == 600) w.set_kinematic(held, false);
        w.step();
    }
    return w.state_hash();
}

TEST(Determinism, TheSameRunTwiceMatchesBitForBit) {
    // 100 s of simulated time, long enough for a tiny difference between runs to grow. The hashes
    // are compared with each other, not with a stored value.
    std::uint64_t first = busy_run(10000);
    EXPECT_EQ(first, busy_run(10000));
    // Guards the check above, which a hash that ignored the state would also pass.
    EXPECT_NE(first, busy_run(10000, 1e-3f)) << "the hash sees a small change";
}

TEST(Shapes, BodiesRestAtTheRightHeightOnEveryKindOfGround) {
    // Ground surfaces whose top at (2, 3) is at y = 1, but for the sloping
    // heightfield (1 in 8 along X).
    std::vector<float> heights;
    // The height depends on the column alone: 0.25 up for every 2 m along X, which is the slope of
    // 1 in 8.
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 11; ++c) heights.push_back(0.25f * static_cast<float>(c) - 1.5f);
    struct Ground {
        const char* why;
        BodyDesc desc;
    };
    BodyDesc box;
    // The shape's centre is 1 below the origin and its half height is 1, so with the body at y = 1
    // the top is at 1 - 1 + 1 = 1.
    box.shape = Shape::box({10, 1, 10}, {0, -1, 0});
    box.position = {0, 1, 0};
    BodyDesc field;
    field.shape = Shape::heightfield(11, 11, 2.0f, heights);
    field.position = {-4.0f, 2.25f, -6.0f};  // sample (0, 0) here
    BodyDesc mesh;
    mesh.shape =
        Shape::mesh({{-10, 1, -10}, {10, 1, -10}, {10, 1, 10}, {-10, 1, 10}}, {0, 2, 1, 0, 3, 2});
    BodyDesc comp;
    // The first part is a slab with its top at 0.5 + 0.5 = 1. The second is a tower spanning 7 to
    // 9 in X and Z, clear of the drop point at (2, 3).
    comp.shape = Shape::compound(
        {{Shape::box({10, 0.5f, 10}), {0, 0.5f, 0}, {}}, {Shape::box({1, 3, 1}), {8, 3, 8}, {}}});
    const Ground grounds[] = {
        {"box with its centre below the origin", box},
        {"heightfield placed by its first sample", field},
        {"triangle mesh", mesh},
        {"compound", comp},
    };
    // x = 2 on the heightfield is column (2 - -4) / 2 = 3: 0.25 * 3 - 1.5 + 2.25 = 1.5.
    const float field_top = 1.5f;
    struct Faller {
        const char* why;
        Shape shape;
        float bottom;  // from the body origin down to the lowest point
    };
    // The capsule is 2 m tall with its caps, so its lowest point is 1 below its centre; with the
    // centre raised by 0.5 that is 0.5 below the origin.
    const Faller fallers[] = {
        {"sphere", Shape::sphere(0.5f), 0.5f},
        {"capsule with a raised centre", Shape::capsule(0.3f, 2.0f, {0, 0.5f, 0}), 0.5f},
        {"box", Shape::box({0.4f, 0.3f, 0.4f}), 0.3f},
    };
    for (const Ground& g : grounds)
        for (const Faller& f : fallers) {
            World w;
            w.add(g.desc);
            BodyDesc d;
            d.shape = f.shape;
            d.motion = Motion::Dynamic;
            // Keeps the capsule and the box upright, without which the distance from origin to
            // lowest point would not hold.
            d.freeze_rotation = true;
            d.position = {2, 4, 3};
            BodyId b = w.add(d);
            run(w, 300);
            // An upright box on the slope rests on its uphill edge, 0.4 m from its centre, where
            // the ground is 0.4 / 8 = 0.05 m higher.
            float top = g.desc.shape.kind == Shape::Kind::Heightfield ? field_top : 1.0f;
            // The heightfield slopes 1 in 8; a body on it touches slightly uphill.
            float tol = g.desc.shape.kind == Shape::Kind::Heightfield ? 0.1f : 0.03f;
            EXPECT_NEAR(w.position(b).y - f.bottom, top, tol) << g.why << " / " << f.why;
        }
}

TEST(Shapes, MovingACapsuleCentreMovesTheBodyAgainstTheGround) {
    World w;
    ground(w);
    BodyDesc d;
    d.shape = Shape::capsule(0.5f, 2.0f);
    d.motion = Motion::Dynamic;
    d.freeze_rotation = true;
    d.position = {0, 1, 0};
    BodyId b = w.add(d);
    run(w, 100);
    EXPECT_NEAR(w.position(b).y, 1.0f, 0.03f);
    // The capsule's lowest point is now 1 - 0.75 = 0.25 below the body's origin, hence the new
    // resting height.
    w.set_center(b, {0, 0.75f, 0});
    run(w, 200);
    EXPECT_NEAR(w.position(b).y, 0.25f, 0.03f) << "the shape rose on the body, so the body sank";
    // Puts the capsule's lowest point about 0.75 m under the ground; the last check shows that the
    // world lifts it back to y = 1.
    w.set_center(b, {0, 0, 0});
    BodyDesc sphere;
    sphere.shape = Shape::sphere(0.5f);
    sphere.motion = Motion::Dynamic;
    sphere.position = {3, 0.5f, 0};
    BodyId s = w.add(sphere);
    // The sphere's lowest point is now 1 - 0.5 = 0.5 above the origin, so the origin comes to rest
    // at y = -0.5.
    w.set_center(s, {0, 1, 0});  // a bare shape gets a centre by being rebuilt
    run(w, 200);
    EXPECT_NEAR(w.position(s).y, -0.5f, 0.05f) << "its origin a radius below the ground";
    EXPECT_NEAR(w.position(b).y, 1.0f, 0.03f);
}

// Ground given what was built ahead for it moves things exactly as ground
// that builds its own; what was built for another description is not taken.
TEST(Shapes, GroundTakesWhatWasBuiltAheadOnlyForItsOwnDescription) {
    // An uneven ramp as a mesh and as a heightfield, and each with bumps.
    std::vector<Vec3> ramp, bumpy;
    std::vector<int> tris;
    std::vector<float> heights, higher;
    // A grid of 9 by 9 samples, 2 m apart. The term with i * j makes the ramp uneven, and the
    // bumps raise every other sample by 0.5 like the squares of a chessboard.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const float x = static_cast<float>(i) * 2 - 8, z = static_cast<float>(j) * 2 - 8;
            const float y = 0.3f * x + 0.1f * static_cast<float>((i * j) % 3);
            const float bump = (i + j) % 2 ? 0.5f : 0.0f;
            ramp.push_back({x, y, z});
            bumpy.push_back({x, y + bump, z});
            heights.push_back(y);
            higher.push_back(y + bump);
        }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            // Vertices were pushed with j running fastest, so a + 1 is the next along Z and a + 9
            // the next along X. Each cell is split into two triangles.
            const int a = i * 9 + j;
            tris.insert(tris.end(), {a, a + 1, a + 9, a + 1, a + 10, a + 9});
        }
    struct Case {
        const char* why;
        // Both have the same layout and differ only in their heights, so what was built for one
        // could be mistaken for the other if just the sizes were compared.
        Shape shape, other;
    };
    const Case cases[] = {
        {"a mesh", Shape::mesh(ramp, tris), Shape::mesh(bumpy, tris)},
        {"a heightfield", Shape::heightfield(9, 9, 2, heights),
         Shape::heightfield(9, 9, 2, higher)},
    };
    // The world's state once a box dropped on the ground came to rest, and
    // where a ray meets the ground.
    auto drop = [](Shape ground, std::shared_ptr<const BuiltAhead> ahead) {
        World w;
        BodyDesc d;
        d.shape = std::move(ground);
        // The shape came in by value, so the prebuilt data goes onto this copy and the case's own
        // shapes stay without it for the next call.
        d.shape.ahead = std::move(ahead);
        d.position = {-8, 0, -8};
        w.add(d);
        w.add(dynamic_box({-6.5f, 6, -8.5f}));
        run(w, 300);
        const RayHit hit = w.raycast({-4.7f, 10, -5.3f}, {-4.7f, -10, -5.3f});
        // The hash covers how the box moved, and the ray's height checks the ground itself.
        return std::make_pair(w.state_hash(), hit.point.y);
    };
    for (const Case& c : cases) {
        const std::shared_ptr<const BuiltAhead> ahead = build_ahead(c.shape);
        ASSERT_TRUE(ahead) << c.why;
        EXPECT_EQ(drop(c.shape, ahead), drop(c.shape, nullptr)) << c.why;
        // Data built for shape is offered to other, and must be passed over: the result equals
        // building from scratch.
        EXPECT_EQ(drop(c.other, ahead), drop(c.other, nullptr)) << c.why;
        // Without a real difference between the two grounds, the check above would prove nothing.
        EXPECT_NE(drop(c.other, ahead), drop(c.shape, ahead)) << c.why << ": they differ";
    }
    // Two indices do not make a triangle. The answer is an empty pointer, not an exception.
    EXPECT_FALSE(build_ahead(Shape::mesh(ramp, {0, 1}))) << "a mesh the world would refuse";
    EXPECT_FALSE(build_ahead(Shape::box({1, 1, 1}))) << "nothing to build ahead";
}

TEST(Shapes, MalformedDescriptionsAreRefused) {
    World w;
    BodyDesc dyn_field;
    // The field itself is well formed, with 2 * 2 = 4 heights; it is refused for being dynamic.
    dyn_field.shape = Shape::heightfield(2, 2, 1, {0, 0, 0, 0});
    dyn_field.motion = Motion::Dynamic;
    EXPECT_THROW(w.add(dyn_field), std::invalid_argument);
    BodyDesc short_field;
    // 3 by 3 samples need 9 heights, and only 3 are given.
    short_field.shape = Shape::heightfield(3, 3, 1, {0, 0, 0});
    EXPECT_THROW(w.add(short_field), std::invalid_argument);
    BodyDesc bad_mesh;
    // One vertex, so indices 1 and 2 point past the end.
    bad_mesh.shape = Shape::mesh({{0, 0, 0}}, {0, 1, 2});
    EXPECT_THROW(w.add(bad_mesh), std::invalid_argument);
    BodyDesc no_mass = dynamic_box({});
    no_mass.mass = 0;
    EXPECT_THROW(w.add(no_mass), std::invalid_argument);
    // Every add so far has thrown, so no id has been given out yet.
    EXPECT_THROW(w.position(42), std::out_of_range);
    BodyId b = w.add(dynamic_box({}));
    w.remove(b);
    EXPECT_FALSE(w.valid(b));
    // The first body's id is free again after the removal, yet the new body must get another, so
    // that an old id can't come to mean a different body.
    EXPECT_NE(w.add(dynamic_box({})), b) << "ids are never reused";
}

}  // namespace
}  // namespace hl::phys
