/*
 * Changes a small hierarchy of objects and compares each object's cached world position, rotation
 * and scale with values from the world pose helpers. One test walks through a list of changes,
 * reading the caches before each so that there is something to go stale. The other counts how
 * often a watcher is told of a move, which depends on whether the object was read since the last
 * one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "support/harness.h"
#include "support/world_pose.h"

namespace hl {
namespace {

using test::world_position;
using test::world_rotation;
using test::world_scale;

/// Counts what it is told, per object.
struct Counter : TransformWatcher {
    // A first lookup inserts a zero, so an object never told of reads as 0.
    std::map<const Object*, int> told;
    void moved(Object& o) override { ++told[&o]; }
};

// A holds B, which holds C; Other is a second root. The harness is declared first because the
// references below are initialised from its engine.
struct Chain {
    test::Harness h;
    Object& a = h.engine.create("A");
    Object& b = h.engine.create("B", &a);
    Object& c = h.engine.create("C", &b);
    Object& other = h.engine.create("Other");

    Chain() {
        a.set_local_position({10, 0, -3});
        a.set_local_rotation(Quat::axis_angle({0, 1, 0}, 0.7f));
        b.set_local_position({0, 2, 5});
        b.set_local_scale({2, 1, 0.5f});
        c.set_local_position({1, 1, 1});
        c.set_local_rotation(Quat::axis_angle({1, 0, 0}, -0.3f));
        h.engine.born(a);
        h.engine.born(other);
    }
};

TEST(Transform, CachedWorldValuesFollowEveryChangeAboveThem) {
    Chain s;
    // The changes build on one another and must keep this order: moving the other root affects B
    // and C only because the entry before it put B there.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the root moves",
         [&] {
             s.a.set_local_position({-4, 1, 8});
         }},
        {"the middle turns",
         [&] {
             s.b.set_local_rotation(Quat::axis_angle({0, 0, 1}, 1.1f));
         }},
        {"the root scales",
         [&] {
             s.a.set_local_scale({3, 3, 3});
         }},
        {"the leaf is placed in the world",
         [&] {
             s.c.set_position({5, 5, 5});
         }},
        {"the middle is turned in the world",
         [&] {
             s.b.set_rotation(Quat::axis_angle({0, 1, 0}, -2.0f));
         }},
        {"the middle moves under another root", [&] { s.b.set_parent(&s.other); }},
        {"that root moves",
         [&] {
             s.other.set_local_position({0, -7, 1});
         }},
        {"the middle goes back without keeping its place", [&] { s.b.set_parent(&s.a, false); }},
        {"the leaf moves to the scene root", [&] { s.c.set_parent(nullptr); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Read first, so the change has a cache to make stale.
        for (Object* o : {&s.a, &s.b, &s.c, &s.other}) (void)o->position();
        change();
        for (Object* o : {&s.a, &s.b, &s.c, &s.other}) {
            // Compared with ==, without a tolerance, so cached and helper values may not differ by
            // rounding.
            EXPECT_EQ(o->position(), world_position(*o)) << o->name();
            EXPECT_EQ(o->rotation(), world_rotation(*o)) << o->name();
            EXPECT_EQ(o->lossy_scale(), world_scale(*o)) << o->name();
        }
    }
}

TEST(Transform, AWatcherHearsOfAMoveOnceUntilItReadsAgain) {
    Chain s;
    Counter w;
    s.c.add_transform_watcher(w);
    s.a.add_transform_watcher(w);
    s.a.set_local_position({1, 2, 3});
    s.b.set_local_position({0, 0, 1});
    EXPECT_EQ(w.told[&s.c], 1) << "two moves above it, unread between";
    EXPECT_EQ(w.told[&s.a], 1);
    (void)s.c.position();
    s.b.set_local_scale({1, 1, 1});
    EXPECT_EQ(w.told[&s.c], 2) << "read, then its parent scaled";
    EXPECT_EQ(w.told[&s.a], 1) << "a change below is no move of the root";
    (void)s.c.rotation();
    s.c.set_parent(&s.other);
    EXPECT_EQ(w.told[&s.c], 3) << "a new parent";
    s.c.remove_transform_watcher(w);
    (void)s.c.position();
    // C was read just before this move, so the count stays at 3 because the watcher was removed
    // and not because the cache was already stale.
    s.other.set_local_position({9, 9, 9});
    EXPECT_EQ(w.told[&s.c], 3) << "no longer watched";
}

}  // namespace
}  // namespace hl
