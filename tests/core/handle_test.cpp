/*
 * Checks that stale handles and bad list indexes fail in a known way, and that the journal is
 * repeatable and well formed. A handle empties when the frame that destroys its object ends, and
 * reading it then throws a fault with the handle's name. For the journal, a fresh engine runs a
 * crowd of busy scripts twice and the two texts must match byte for byte.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support/harness.h"

namespace hl {
namespace {

class Thing : public Script {
  public:
    static constexpr const char* kTypeName = "Thing";
    static void describe(Describe<Thing>&) {}
};

TEST(Handle, ReadsEmptyOnceItsObjectIsDestroyed) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Thing>();
    Ref<Object> ro(&o, "Truck");
    Ref<Thing> rt(&t);
    h.frames(1);
    EXPECT_TRUE(ro);
    h.engine.destroy(o);
    EXPECT_TRUE(ro) << "destroy takes effect at the end of the frame";
    h.frames(1);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rt);
    try {
        ro.get();
        FAIL() << "expected a fault";
    } catch (const Fault& f) {
        EXPECT_STREQ(f.what(), "'Truck' is empty or refers to a destroyed object");
    }
    // A new object in the freed slot is not reached through the old handle.
    Object& n = h.engine.create("n");
    EXPECT_NE(ro.get_or_null(), &n);
}

TEST(Handle, ListIndexIsChecked) {
    List<int> l{1, 2, 3};
    l.set_field("Level_Reward");
    EXPECT_EQ(l[2], 3);
    EXPECT_THROW(l[3], Fault);
    EXPECT_THROW(l[-1], Fault);
    // The object has no children, so index 0 is already out of range.
    EXPECT_THROW(Engine().create("x").child(0), Fault);
}

class Noisy : public Script {
  public:
    static constexpr const char* kTypeName = "Noisy";
    static void describe(Describe<Noisy>& d) { d.op("Blink", &Noisy::Blink); }
    int n = 0;
    Routine Blink() {
        for (int i = 0; i < 5; ++i) {
            object().set_active(!object().active_self());
            co_await wait(0.1 * (i + 1));
        }
    }
    void first_frame() override {
        start(Blink());
        // Asks for a second Blink at 0.35 s, by the name given in describe().
        invoke("Blink", 0.35);
        prefs().set("k" + std::to_string(n), n);
        log("started " + std::to_string(n));
    }
};

std::string run_journal() {
    std::ostringstream out;
    Engine e;
    e.journal().set_output(&out);
    // Real time differs from run to run and would spoil the comparison.
    e.journal().set_omit_real_time(true);
    for (int i = 0; i < 20; ++i) e.create("n" + std::to_string(i)).add<Noisy>().n = i;
    // 200 frames of 16667 µs make about 3.3 s, past the late Blink's last wait at 0.35 + 1.5 =
    // 1.85 s.
    for (int f = 0; f < 200; ++f) e.frame(16667);
    return out.str();
}

TEST(Journal, SameRunTwiceGivesTheSameJournal) {
    std::string a = run_journal();
    std::string b = run_journal();
    // Two empty journals would also be equal, so the run must have written something.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a.find("\"fault\""), std::string::npos);
    EXPECT_EQ(a, b);
}

TEST(Journal, LinesAreJsonWithFrameTimeAndKind) {
    std::ostringstream out;
    Clock c;
    Journal j(c);
    j.set_output(&out);
    j.event("log").str("msg", "quote \" and \\ and \n and \x01");
    EXPECT_EQ(out.str(),
              "{\"f\":0,\"t\":0,\"rt\":0,\"ev\":\"log\",\"msg\":\"quote \\\" and \\\\ and \\n and "
              "\\u0001\"}\n");
}

}  // namespace
}  // namespace hl
