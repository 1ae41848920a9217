/*
 * Runs PhysicsSystem inside a test engine and checks what game objects and scripts see of it:
 * positions, trigger and contact callbacks, and journal entries. A test builds a Scene, puts
 * objects into it, advances it with steps() and then compares results. Callbacks reach Recorder
 * scripts, which append text to the shared g_log, and count() and count_prefix() read it back.
 * Since that log outlives a test, constructing a Scene empties it, so entries must be counted
 * before the next Scene is made. Held bodies, drag and faults are checked through the harness's
 * journal instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/physics/physics_system.h"
#include "support/harness.h"
#include "support/world_pose.h"

namespace hl {
namespace {

// One log for all recorders, in the order the callbacks ran, so a test can compare the order of
// events across objects as well as count them.
std::vector<std::string> g_log;

/// Writes every physics callback it gets as "name:event:other".
class Recorder : public Script {
  public:
    static constexpr const char* kTypeName = "Recorder";
    static void describe(Describe<Recorder>&) {}
    // Prefix of the entries. The builders set it to the object's name, so "Box:contact:Floor"
    // reads as Box hearing about Floor.
    std::string name = "r";
    // Optional hook that runs in the middle of the enter callback, between its two log entries. An
    // empty function is skipped.
    std::function<void(Object&)> on_enter;
    // Runs after the contact is logged. Hooks here capture test locals by reference, so those must
    // live as long as the scene is stepped.
    std::function<void(const Collision&)> on_contact;

    void on_trigger_enter(Object& other) override {
        g_log.push_back(name + ":enter:" + other.name());
        if (on_enter) on_enter(other);
        // Reached only when the hook has returned normally, so this entry proves that the callback
        // ran to its end even if the hook hid one of the objects.
        g_log.push_back(name + ":enter done");
    }
    void on_trigger_stay(Object& other) override {
        g_log.push_back(name + ":stay:" + other.name());
    }
    void on_trigger_exit(Object& other) override {
        g_log.push_back(name + ":exit:" + other.name());
    }
    void on_collision_enter(const Collision& c) override {
        g_log.push_back(name + ":contact:" + c.other->name());
        if (on_contact) on_contact(c);
    }
};

// Matches whole entries only: "Zone:enter done" does not count as "Zone:enter:Mover".
int count(const std::string& entry) {
    return static_cast<int>(std::count(g_log.begin(), g_log.end(), entry));
}

int count_prefix(const std::string& prefix) {
    // rfind with position 0 can match only at the start of the entry, so "Mover:stay" finds
    // "Mover:stay:Zone" but not "Zone:stay:Mover".
    return static_cast<int>(std::count_if(
        g_log.begin(), g_log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

/// An engine with physics, and builders for the few objects the cases need.
struct Scene {
    // Must stay declared before physics: the system is built from this engine, and members are
    // destroyed in reverse order, so the system goes first.
    test::Harness h;
    // Held by pointer so that a test can end the system early with reset() while the engine lives
    // on.
    std::unique_ptr<PhysicsSystem> physics = std::make_unique<PhysicsSystem>(h.engine);

    Scene() { g_log.clear(); }

    // The box is 1 high and centred at y = -0.5, so its top is at y = 0 and a unit box rests on it
    // with its centre at 0.5. Without a RigidBody it is static.
    Object& floor() {
        Object& o = h.engine.create("Floor");
        o.set_tag("Ground");
        o.set_local_position({0, -0.5f, 0});
        o.add<BoxCollider>().size = {100, 1, 100};
        h.engine.born(o);
        return o;
    }
    // A body of mass 10 with a collider of default size and a recorder. With gravity off it keeps
    // a straight path at the speed it is given, which makes the step counts in the trigger tests
    // predictable.
    Object& box(const std::string& name, Vec3 at, bool gravity = true) {
        Object& o = h.engine.create(name);
        o.set_local_position(at);
        RigidBody& rb = o.add<RigidBody>();
        rb.mass = 10;
        rb.use_gravity = gravity;
        o.add<BoxCollider>();
        o.add<Recorder>().name = name;
        h.engine.born(o);
        return o;
    }
    // A trigger collider without a RigidBody. The size is the full edge length: {2, 2, 2} reaches
    // 1 m to each side of the centre.
    Object& volume(const std::string& name, Vec3 at, Vec3 size = {2, 2, 2}) {
        Object& o = h.engine.create(name);
        o.set_local_position(at);
        BoxCollider& c = o.add<BoxCollider>();
        c.size = size;
        c.is_trigger = true;
        o.add<Recorder>().name = name;
        h.engine.born(o);
        return o;
    }
    /// Frames of 10 ms: one fixed step each.
    void steps(int n) { h.frames(n, 10000); }
};

TEST(PhysicsSystem, ABoxFallsOntoTheFloorAndItsObjectFollows) {
    Scene s;
    Object& floor = s.floor();
    Object& box = s.box("Box", {0, 3, 0});
    // Falling 2.5 m takes about 0.71 s, so 3 s leaves ample time to settle.
    s.steps(300);
    EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
    EXPECT_EQ(floor.position(), (Vec3{0, -0.5f, 0})) << "static colliders stay put";
    // The box lies on the floor for many steps, yet only the start of the touch is reported.
    EXPECT_EQ(count("Box:contact:Floor"), 1);
}

/// Only bodies whose objects moved are placed each step: every way an
/// object can move, however deep, still reaches its body.
TEST(PhysicsSystem, BodiesFollowTheirObjectsWhereverTheMoveCameFrom) {
    Scene s;
    s.floor();
    Engine& e = s.h.engine;
    // The volume sits two levels below the root, so moving Group or turning Sub changes its world
    // position while its own local position stays as it is.
    Object& group = e.create("Group");
    Object& sub = e.create("Sub", &group);
    Object& zone = e.create("Zone", &sub);
    zone.set_local_position({2, 0, 0});
    zone.add<BoxCollider>().is_trigger = true;
    // Birth of the root takes in Sub and Zone too; neither is passed to born by itself.
    e.born(group);
    Object& crate = s.box("Crate", {0, 3, 0});
    Object& tag = e.create("Tag", &crate);
    tag.set_local_position({0, 1, 0});
    tag.add<BoxCollider>().is_trigger = true;
    // Tag needs a birth of its own, as its parent was already born inside box().
    e.born(tag);
    Object& other = e.create("Other");
    other.set_local_position({-30, 0, 0});
    e.born(other);
    std::vector<Object*> watched{&zone, &tag};
    // The moves run in order on one scene, each starting from what the last one left. The copy,
    // for example, is taken after the group was moved while hidden.
    const std::pair<const char*, std::function<void()>> moves[] = {
        // A volume on a body is placed before the step that moves the body:
        // it follows one step behind, so the crate is let come to rest.
        {"the crate falls and rests, its volume with it", [&] { s.steps(300); }},
        {"the root above moves",
         [&] {
             group.set_local_position({5, 0, 0});
         }},
        {"the middle turns",
         [&] {
             sub.set_local_rotation(Quat::axis_angle({0, 1, 0}, 1.0f));
         }},
        {"the root is hidden, moved and shown",
         [&] {
             group.set_active(false);
             group.set_local_position({0, 0, 12});
             // A step passes while the group is hidden and already moved, so its new place has to
             // be picked up after it is shown again.
             s.steps(1);
             group.set_active(true);
         }},
        {"a copy is made at a place of its own",
         [&] {
             // Group, then Sub, then Zone: the copied volume joins the watched ones and is checked
             // after every later move too.
             watched.push_back(&e.copy(group, {40, 0, 0}, {}).child(0).child(0));
         }},
        {"the volume goes under another root", [&] { zone.set_parent(&other, false); }},
        {"the crate is put somewhere else",
         [&] {
             crate.set_position({8, 0.5f, 8});
         }},
    };
    for (const auto& [what, move] : moves) {
        SCOPED_TRACE(what);
        move();
        // One step would not do for a volume on a body, which is placed a step late; the second
        // lets it catch up.
        s.steps(2);
        for (Object* o : watched) {
            // The id is looked up anew for each check, so the test does not depend on a collider
            // keeping the same body through a move.
            phys::BodyId id = o->get<BoxCollider>()->body();
            ASSERT_NE(id, phys::kNoBody) << o->path();
            Vec3 at = s.physics->world().position(id), want = test::world_position(*o);
            EXPECT_NEAR(at.x, want.x, 1e-3f) << o->path();
            EXPECT_NEAR(at.y, want.y, 1e-3f) << o->path();
            EXPECT_NEAR(at.z, want.z, 1e-3f) << o->path();
        }
    }
    // The loop only compares bodies with their objects, which would also agree if both had slipped
    // back to the old place. This pins the place itself.
    EXPECT_NEAR(crate.position().x, 8.0f, 1e-3f) << "the crate was put";
}

TEST(PhysicsSystem, AContactNormalPushesEachSideAwayFromTheOther) {
    Scene s;
    // floor() adds no recorder, so the floor's side of the contact needs one here.
    s.floor().add<Recorder>().name = "Floor";
    Object& box = s.box("Box", {0, 1, 0});
    std::vector<Vec3> normals;
    box.get<Recorder>()->on_contact = [&](const Collision& c) { normals.push_back(c.normal); };
    s.steps(100);
    ASSERT_EQ(normals.size(), 1u);
    EXPECT_NEAR(normals[0].y, 1.0f, 1e-3f) << "up, out of the floor";
    EXPECT_EQ(count("Floor:contact:Box"), 1) << "the floor's scripts hear it too";
}

TEST(PhysicsSystem, TriggerEventsReachBothSidesWithTheOtherObject) {
    Scene s;
    s.volume("Zone", {0, 0, 0});
    Object& mover = s.box("Mover", {-3, 0, 0}, false);
    // At 5 cm a step the mover goes from x = -3 to 7 in 200 steps, right through the volume.
    mover.get<RigidBody>()->set_velocity({5, 0, 0});
    s.steps(200);
    EXPECT_EQ(count("Mover:enter:Zone"), 1);
    EXPECT_EQ(count("Zone:enter:Mover"), 1);
    // The boxes overlap while the mover's centre is within 1 + 0.5 = 1.5 m of the origin: 3 m at 5
    // cm a step, about 60 steps.
    EXPECT_GT(count("Mover:stay:Zone"), 50);
    EXPECT_EQ(count("Mover:stay:Zone"), count("Zone:stay:Mover"));
    EXPECT_EQ(count("Mover:exit:Zone"), 1);
    EXPECT_EQ(count("Zone:exit:Mover"), 1);
    // The body inside hears an event before the volume does.
    auto first = std::find(g_log.begin(), g_log.end(), "Mover:enter:Zone");
    auto second = std::find(g_log.begin(), g_log.end(), "Zone:enter:Mover");
    EXPECT_LT(first, second);
}

TEST(PhysicsSystem, VolumesHiddenDuringAnEnterCallFinishThatCallAndFallSilent) {
    struct Case {
        const char* why;
        bool hidden_by_volume;  // else by the body that entered
    };
    for (Case c :
         {Case{"the volume hides itself", true}, Case{"the entering truck hides it", false}}) {
        Scene s;
        Object& zone = s.volume("Zone", {0, 0, 0});
        Object& mover = s.box("Mover", {-3, 0, 0}, false);
        mover.get<RigidBody>()->set_velocity({5, 0, 0});
        // The same hook is put on one side or the other, as the volume may be hidden from its own
        // callback or from that of the body.
        Recorder& hider = c.hidden_by_volume ? *zone.get<Recorder>() : *mover.get<Recorder>();
        hider.on_enter = [&](Object&) { zone.set_active(false); };
        s.steps(200);
        std::string who = c.hidden_by_volume ? "Zone" : "Mover";
        EXPECT_EQ(count(who + ":enter done"), 1) << c.why << ": the call completes";
        // The mover still crosses the place where the volume was, but a hidden volume gives
        // neither stays nor an exit.
        EXPECT_EQ(count_prefix("Mover:stay"), 0) << c.why;
        EXPECT_EQ(count_prefix("Mover:exit"), 0) << c.why;
        EXPECT_EQ(count_prefix("Zone:stay"), 0) << c.why;

        // Shown again around the body, it enters afresh.
        mover.get<RigidBody>()->set_velocity({});
        mover.set_position({0, 0, 0});
        // Left in place, the hook would hide the zone again on the second enter.
        hider.on_enter = {};
        zone.set_active(true);
        s.steps(3);
        // The log still holds the first enter, so the fresh one makes two.
        EXPECT_EQ(count("Mover:enter:Zone"), 2) << c.why;
    }
}

TEST(PhysicsSystem, ChildCollidersOfABodyReportWhichOneTouched) {
    Scene s;
    Object& wall = s.h.engine.create("Wall");
    wall.set_tag("Truck_Item_Hit");
    wall.set_local_position({0, 0, 3});
    wall.add<BoxCollider>().size = {4, 4, 0.5f};
    wall.add<Recorder>().name = "Wall";
    s.h.engine.born(wall);

    // The truck has no collider of its own: its body gets its shape from Cab and Load, so its
    // recorder hears only what the children touch.
    Object& truck = s.h.engine.create("Truck");
    RigidBody& rb = truck.add<RigidBody>();
    rb.use_gravity = false;
    truck.add<Recorder>().name = "Truck";
    Object& cab = s.h.engine.create("Cab", &truck);
    cab.add<BoxCollider>();
    Object& load = s.h.engine.create("Load", &truck);
    load.set_local_position({0, 0, 1.5f});
    load.add<BoxCollider>();
    load.add<Recorder>().name = "Load";
    s.h.engine.born(truck);
    // Spans z from 1.25 to 1.75, inside Load's box (1 to 2) from the start, while Cab's box begins
    // by ending at 0.5.
    s.volume("Zone", {0, 0, 1.5f}, {0.5f, 0.5f, 0.5f});

    rb.set_velocity({0, 0, 2});
    // Load's front is at z = 2 and the wall's face at 2.75, so at 2 m/s they meet after about 38
    // steps.
    s.steps(100);
    EXPECT_EQ(count("Truck:contact:Wall"), 1) << "the body's own scripts";
    EXPECT_EQ(count("Load:contact:Wall"), 1) << "and the scripts of the collider that touched";
    EXPECT_EQ(count("Wall:contact:Truck"), 1) << "a contact names the body, whichever part touched";
    EXPECT_EQ(count("Wall:contact:Load"), 0);
    EXPECT_EQ(count("Zone:enter:Load"), 1) << "the volume names the collider inside it";
    EXPECT_EQ(count("Truck:enter:Zone"), 1);
    EXPECT_NEAR(cab.position().z, load.position().z - 1.5f, 1e-4f) << "parts move as one";
}

TEST(PhysicsSystem, HoldingAndDragAreJournaledAndTakeHoldAtOnce) {
    Scene s;
    s.floor();
    Object& box = s.box("Truck", {0, 0.5f, 0});
    RigidBody& rb = *box.get<RigidBody>();
    s.steps(20);
    rb.set_velocity({10, 0, 0});
    s.steps(10);
    rb.set_kinematic(true);
    EXPECT_EQ(rb.velocity(), Vec3{});
    Vec3 held = box.position();
    s.steps(100);
    // Compared exactly, since a held body may not drift at all.
    EXPECT_EQ(box.position(), held);
    rb.set_kinematic(false);
    rb.set_drag(5);
    rb.set_angular_drag(5);
    s.steps(50);
    // Had the 10 m/s survived the hold, the first step alone would carry the box about 0.1 m, ten
    // times the tolerance.
    EXPECT_NEAR(box.position().x, held.x, 0.01f) << "released from rest";
    // One entry for the hold and one for the release.
    EXPECT_EQ(s.h.count({"\"ev\":\"body\"", "\"path\":\"/Truck\"", "\"field\":\"kinematic\""}), 2);
    EXPECT_EQ(s.h.count({"\"ev\":\"body\"", "\"field\":\"drag\"", "\"value\":5"}), 1);
    EXPECT_EQ(s.h.count({"\"ev\":\"body\"", "\"field\":\"angular_drag\"", "\"value\":5"}), 1);
}

TEST(PhysicsSystem, AScriptCanPlaceABodyAndAHeldBodyMovesOnlyWhenPlaced) {
    Scene s;
    s.floor();
    Object& box = s.box("Box", {0, 0.5f, 0});
    s.steps(10);
    box.set_position({20, 0.5f, 5});
    s.steps(10);
    EXPECT_NEAR(box.position().x, 20.0f, 1e-3f);
    box.get<RigidBody>()->set_kinematic(true);
    box.set_position({-4, 2, 0});
    s.steps(10);
    // It hangs at y = 2 above the floor, so gravity does not act on a held body either.
    EXPECT_EQ(box.position(), (Vec3{-4, 2, 0}));
}

TEST(PhysicsSystem, MovingACapsuleCentreInsideAVolumeBringsNoFreshEnter) {
    Scene s;
    s.volume("Zone", {0, 0, 0}, {6, 6, 6});
    Object& walker = s.h.engine.create("Walker");
    walker.add<RigidBody>().use_gravity = false;
    CapsuleCollider& cap = walker.add<CapsuleCollider>();
    walker.add<Recorder>().name = "Walker";
    s.h.engine.born(walker);
    s.steps(5);
    // The volume reaches 3 m each way, so the capsule is inside before and after the change. A
    // reshape taken for leaving and coming back would add an exit and a second enter.
    cap.set_center({0, 1, 0});
    s.steps(5);
    EXPECT_EQ(count("Walker:enter:Zone"), 1);
    EXPECT_EQ(count_prefix("Walker:exit"), 0);
}

/// Throws from its enter callback.
class Faulty : public Script {
  public:
    static constexpr const char* kTypeName = "Faulty";
    static void describe(Describe<Faulty>&) {}
    void on_trigger_enter(Object&) override { throw Fault("bad reference"); }
};

TEST(PhysicsSystem, AFaultInOneCallbackIsJournaledAndTheOthersStillHearIt) {
    Scene s;
    Object& zone = s.volume("Zone", {0, 0, 0});
    // Sits on the same object as the zone's recorder, so the test shows that the throw silences
    // neither that script nor the mover's.
    zone.add<Faulty>();
    Object& mover = s.box("Mover", {0, 0, 0}, false);
    s.steps(2);
    EXPECT_EQ(s.h.count({"\"ev\":\"fault\"", "on_trigger_enter", "bad reference"}), 1);
    EXPECT_EQ(count("Zone:enter:Mover"), 1);
    EXPECT_EQ(count("Mover:enter:Zone"), 1);
    (void)mover;
}

TEST(PhysicsSystem, CollidersOfARemovedRigidBodyStaySolid) {
    Scene s;
    s.floor();
    Object& crate = s.box("Crate", {0, 4, 0});
    s.steps(20);
    // Destroys the component only; the object and its collider stay.
    s.h.engine.destroy(*crate.get<RigidBody>());
    s.steps(1);  // the destroy lands at the end of this frame
    float y = crate.position().y;
    s.steps(100);
    // The crate had fallen only about 0.2 m, so it now hangs in mid-air as a static collider.
    EXPECT_EQ(crate.position().y, y) << "no body of its own: it stays where it was";
    Object& ball = s.box("Ball", {0, 8, 0});
    s.steps(200);
    // Two unit boxes stacked: half a metre of each lies between their centres.
    EXPECT_NEAR(ball.position().y, y + 1.0f, 0.05f) << "and others land on it";
}

TEST(PhysicsSystem, CanGoBeforeTheEngine) {
    Scene s;
    s.floor();
    Object& box = s.box("Box", {0, 2, 0});
    s.steps(5);
    const float y = box.position().y;
    EXPECT_LT(y, 2.0f) << "falling while the system runs";
    // The engine, the objects and their colliders outlive the system here, and must get through
    // later frames without it.
    s.physics.reset();
    const uint64_t frames = s.h.engine.frame_count();
    s.steps(5);
    EXPECT_EQ(s.h.engine.frame_count(), frames + 5) << "the engine goes on without it";
    EXPECT_EQ(box.position().y, y) << "nothing moves the box any more";
    EXPECT_EQ(s.h.count({"\"ev\":\"fault\""}), 0);
}

TEST(PhysicsSystem, BadShapesAreFaultsNotCrashes) {
    Scene s;
    Object& o = s.h.engine.create("Flat");
    o.add<BoxCollider>().size = {1, 0, 1};
    s.h.engine.born(o);
    // The fault is journaled at birth, before any step has run.
    EXPECT_EQ(s.h.count({"\"ev\":\"fault\"", "box size"}), 1);
    s.steps(2);
}

// A body placed by a script and then given a new part in the same frame (a
// truck put on its start point, then loaded) stays where it was placed.
TEST(PhysicsSystem, ABodyMovedThenReshapedStaysWhereItWasPut) {
    Scene s;
    Object& truck = s.box("Truck", {0, 0, 0}, false);
    Object& load = s.h.engine.create("Load");
    load.set_parent(&truck, false);
    load.set_local_position({0, 1, 0});
    load.add<BoxCollider>();
    // Born inactive, so that switching it on later changes the truck's shape in the same frame as
    // the move.
    load.set_active(false);
    s.h.engine.born(load);
    s.steps(1);
    truck.set_position({50, 2, -30});
    load.set_active(true);
    s.steps(3);
    // A reshape that took its place from the body as it was before the move would leave the truck
    // near the origin.
    EXPECT_NEAR(truck.position().x, 50, 1e-3);
    EXPECT_NEAR(truck.position().y, 2, 1e-3);
    EXPECT_NEAR(truck.position().z, -30, 1e-3);
}

// A volume whose box sits off its object's origin still reports a rigid body
// (a compound of its colliders) that drives into it.
TEST(PhysicsSystem, AVolumeWithACentreReportsABodyEnteringIt) {
    Scene s;
    Object& zone = s.h.engine.create("Zone");
    BoxCollider& c = zone.add<BoxCollider>();
    c.size = {10, 3, 2};
    c.center = {0, 0.5f, 0};  // as a scene file gives it, before birth
    c.is_trigger = true;
    zone.add<Recorder>().name = "Zone";
    s.h.engine.born(zone);
    // The raised centre makes the volume span y from -1 to 2, which holds the mover's 0.9 to 1.9.
    // At 5 cm a step the mover reaches it after 3.5 m, about 70 steps.
    Object& mover = s.box("Mover", {0, 1.4f, 5}, false);
    mover.get<RigidBody>()->set_velocity({0, 0, -5});
    s.steps(200);
    EXPECT_EQ(count("Mover:enter:Zone"), 1);
    EXPECT_EQ(count("Zone:enter:Mover"), 1);
}

}  // namespace
}  // namespace hl
