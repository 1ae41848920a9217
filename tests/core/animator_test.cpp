#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/harness.h"

namespace hl {
namespace {

/// A machine whose animator holds its arm at (0, 3, 0): a clip without a
/// flag, so it plays from the first frame, with one key for "Arm".
struct Machine {
    test::Harness h;
    Object& machine = h.engine.create("Machine");
    Object& arm = h.engine.create("Arm", &machine);
    Object& shed = h.engine.create("Shed");

    Machine() {
        auto& a = machine.add<Animator>();
        AnimKey k;
        k.path = "Arm";
        k.has_position = true;
        k.position = {0, 3, 0};
        a.clips.push_back({"hold", "", true, true, {k}});
        h.engine.born(machine);
        h.engine.born(shed);
    }
    Object& make_arm(Object& parent) {
        Object& o = h.engine.create("Arm", &parent);
        h.engine.born(o);
        return o;
    }
};

// The animator keeps the object its key's path found until objects are made,
// destroyed, renamed or moved; after each of those it finds the path again.
TEST(Animator, KeysFollowTheirPathWhateverTheTreeBecomes) {
    const struct {
        const char* what;
        std::function<Object*(Machine&)> change;  // returns the arm the key must hold now
    } cases[] = {
        {"the arm is renamed and another takes its name",
         [](Machine& m) {
             m.arm.set_name("OldArm");
             return &m.make_arm(m.machine);
         }},
        {"the arm is destroyed and another made",
         [](Machine& m) {
             m.h.engine.destroy(m.arm);
             m.h.frames(1);
             return &m.make_arm(m.machine);
         }},
        {"the arm moves to the shed and another is put in",
         [](Machine& m) {
             m.arm.set_parent(&m.shed, false);
             return &m.make_arm(m.machine);
         }},
        {"the arm is renamed away and back while another held its name",
         [](Machine& m) {
             m.arm.set_name("Spare");
             m.make_arm(m.machine);
             m.arm.set_name("Arm");  // the first child of that name again
             return &m.arm;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        m.h.frames(2);
        ASSERT_EQ(m.arm.local_position(), (Vec3{0, 3, 0}));
        Object* now = c.change(m);
        now->set_local_position({9, 9, 9});
        m.h.frames(2);
        EXPECT_EQ(now->local_position(), (Vec3{0, 3, 0}));
    }
}

TEST(Animator, AKeyWhosePathIsMissingWaitsForTheObject) {
    Machine m;
    m.arm.set_name("Boom");
    m.h.frames(2);
    Object& arm = m.make_arm(m.machine);
    m.h.frames(1);
    EXPECT_EQ(arm.local_position(), (Vec3{0, 3, 0}));
}

}  // namespace
}  // namespace hl
