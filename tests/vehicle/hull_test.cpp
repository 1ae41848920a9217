/*
 * Checks the hull that hull_of reports for a truck against one recomputed by walking the truck's
 * whole object tree. A case builds a small truck, compares once, changes a box or an object, then
 * compares again, so an answer wrongly kept from the first call shows as a mismatch. A second test
 * covers the fallback for a truck that has no boxes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_camera.h"
#include "support/harness.h"

namespace hl {
namespace {

/// The hull worked out from scratch, the way it is defined: every box on the
/// truck and below it, offset by the local positions down to it.
struct Reference {
    TruckHull h;
    bool found = false;
    void add(const Object& o, Vec3 offset) {
        for (BoxCollider* b : o.get_all<BoxCollider>()) {
            Vec3 lo = offset + b->center - b->size * 0.5f, hi = offset + b->center + b->size * 0.5f;
            // The cab is whichever box reaches furthest forward, and its top is that box's top,
            // not the tallest one's. In the truck below the body ends at z 2 and the cab at -1 +
            // 3.5 + 0.9 = 3.4, so cab_top is 0.5 + 0.4 + 1.25 = 2.15. On a tie the box met first
            // stays.
            if (!found || hi.z > h.cab_front) {
                h.cab_front = hi.z;
                h.cab_top = hi.y;
            }
            // The first box sets both corners outright; starting from zero would pull the origin
            // into the hull.
            h.lo =
                found ? Vec3{std::min(h.lo.x, lo.x), std::min(h.lo.y, lo.y), std::min(h.lo.z, lo.z)}
                      : lo;
            h.hi =
                found ? Vec3{std::max(h.hi.x, hi.x), std::max(h.hi.y, hi.y), std::max(h.hi.z, hi.z)}
                      : hi;
            found = true;
        }
        for (Object* c : o.children()) add(*c, offset + c->local_position());
    }
};

void expect_hull(const Object& truck) {
    Reference r;
    r.add(truck, {});
    const TruckHull got = hull_of(truck);
    EXPECT_EQ(got.lo, r.h.lo);
    EXPECT_EQ(got.hi, r.h.hi);
    EXPECT_EQ(got.cab_front, r.h.cab_front);
    EXPECT_EQ(got.cab_top, r.h.cab_top);
}

struct Truck {
    test::Harness h;
    Object& truck = h.engine.create("Truck");
    Object& body = h.engine.create("Body", &truck);
    Object& cab = h.engine.create("Cab", &body);
    Object& crate = h.engine.create("Crate");

    Truck() {
        body.set_local_position({0, 0.5f, -1});
        body.add<BoxCollider>().size = {2.4f, 2, 6};
        cab.set_local_position({0, 0.4f, 3.5f});
        cab.add<BoxCollider>().size = {2.2f, 2.5f, 1.8f};
        crate.add<BoxCollider>().size = {1, 1, 1};
        h.engine.born(truck);
        h.engine.born(crate);
    }
};

// The hull is asked for every frame and kept between; whatever changes on
// the truck, it is what a walk from scratch finds.
TEST(TruckHull, FollowsEveryChangeOnTheTruck) {
    const struct {
        const char* what;
        std::function<void(Truck&)> change;
    } cases[] = {
        {"the cab moves forward",
         [](Truck& t) {
             t.cab.set_local_position({0, 0.4f, 4.5f});
         }},
        {"a box is added on the truck itself",
         [](Truck& t) {
             // This box reaches z 4.5, past the cab's 3.4, so it counts as the cab and cab_top
             // drops to 0.5.
             t.truck.add<BoxCollider>().size = {3, 1, 9};
         }},
        {"the crate is loaded onto the body",
         [](Truck& t) {
             t.crate.set_parent(&t.body, false);
             t.crate.set_local_position({0, 1.5f, -2});
         }},
        {"the cab's box grows", [](Truck& t) { t.cab.get<BoxCollider>()->size.y = 3.5f; }},
        {"the cab's box is destroyed",
         [](Truck& t) {
             t.h.engine.destroy(*t.cab.get<BoxCollider>());
             t.h.frames(1);
         }},
        {"the cab is destroyed",
         [](Truck& t) {
             t.h.engine.destroy(t.cab);
             t.h.frames(1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Truck t;
        // Asking before the change gives the hull a kept value to go stale; without it the second
        // comparison would only test a first computation.
        expect_hull(t.truck);
        c.change(t);
        expect_hull(t.truck);
    }
}

TEST(TruckHull, ATruckWithoutBoxesGetsTheStandardOne) {
    test::Harness h;
    Object& bare = h.engine.create("Bare");
    h.engine.born(bare);
    const TruckHull got = hull_of(bare);
    EXPECT_EQ(got.hi, (Vec3{1.2f, 2.4f, 4.2f}));
    Object& other = h.engine.create("Other");
    other.add<BoxCollider>();
    h.engine.born(other);
    EXPECT_EQ(hull_of(other).hi, (Vec3{0.5f, 0.5f, 0.5f}));  // each truck its own
    EXPECT_EQ(hull_of(bare).hi, (Vec3{1.2f, 2.4f, 4.2f}));
}

}  // namespace
}  // namespace hl
