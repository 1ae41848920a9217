/*
 * Runs routines and delayed calls on a script and compares the frames on which they act with
 * worked-out ones. The script writes its steps into its own list, each with the current frame
 * number, so a whole run becomes one vector comparison. Each test makes a harness, an object and
 * the script, then steps one frame so that the clock stands at frame 0 before any work starts.
 * Expected numbers count from there at sixty frames a second: a wait of 0.5 ends on frame 30.
 */
#include <gtest/gtest.h>

#include "support/harness.h"

namespace hl {
namespace {

struct Mark {
    std::vector<std::pair<std::string, uint64_t>>* log;
    std::string what;
    // Runs when the scope holding it ends, also when a suspended coroutine is destroyed. The frame
    // is a fixed 0, not the clock's, and the list is borrowed, so it must outlive the mark.
    ~Mark() { log->push_back({what, 0}); }
};

class Timed : public Script {
  public:
    static constexpr const char* kTypeName = "Timed";
    static void describe(Describe<Timed>& d) {
        // These strings are the keys that invoke() and call() look up. The remaining routines are
        // not registered here, so the tests start them directly.
        d.op("Seq", &Timed::Seq).op("Ping", &Timed::Ping).op("Named", &Timed::Named);
    }
    std::vector<std::pair<std::string, uint64_t>> steps;
    int pings = 0;
    std::string last_arg;

    void note(const std::string& s) { steps.push_back({s, clock().frame()}); }

    Routine Seq() {
        note("seq0");
        co_await wait(0.5);
        note("seq1");
        co_await wait(1.0);
        note("seq2");
    }
    Routine Other() {
        note("other0");
        co_await wait(0.25);
        note("other1");
        co_await wait(0.5);
        note("other2");
    }
    Routine Real() {
        note("real0");
        co_await wait_real(0.5);
        note("real1");
    }
    Routine Game() {
        note("game0");
        co_await wait(0.5);
        note("game1");
    }
    Routine Guarded() {
        Mark m{&steps, "locals destroyed"};
        note("g0");
        co_await wait(1.0);
        note("g1");
    }
    Routine Faults() {
        note("f0");
        co_await next_frame();
        // Thrown after a resume, when start() has already returned, so the caller of start()
        // cannot catch it.
        throw Fault("boom");
    }
    void Ping() {
        ++pings;
        note("ping");
    }
    void Named(const std::string& s) { last_arg = s; }
};

using Steps = std::vector<std::pair<std::string, uint64_t>>;

TEST(Routine, WaitsEndOnExactFramesAndTheFirstStepRunsAtOnce) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.engine.born(o);
    h.frames(1);  // frame 0 at t = 0
    t.start(t.Seq());
    EXPECT_EQ(t.steps, (Steps{{"seq0", 0}})) << "first step inside start()";
    h.frames(100);
    EXPECT_EQ(t.steps, (Steps{{"seq0", 0}, {"seq1", 30}, {"seq2", 90}}));
}

TEST(Routine, TwoRoutinesInterleave) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.frames(1);
    t.start(t.Seq());
    t.start(t.Other());
    h.frames(100);
    // Each start() runs a first step before it returns, so seq0 precedes other0 on frame 0. Later
    // entries follow their due frames: 15, 30, 15 + 30 = 45, 30 + 60 = 90.
    EXPECT_EQ(t.steps, (Steps{{"seq0", 0},
                              {"other0", 0},
                              {"other1", 15},
                              {"seq1", 30},
                              {"other2", 45},
                              {"seq2", 90}}));
}

TEST(Routine, RealTimeWaitsIgnoreTheTimeScale) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.frames(1);
    h.engine.clock().set_time_scale(0);
    t.start(t.Real());
    t.start(t.Game());
    h.frames(60);
    EXPECT_EQ(t.steps, (Steps{{"real0", 0}, {"game0", 0}, {"real1", 30}}))
        << "game-time wait never ends while time stands still";
    h.engine.clock().set_time_scale(2);
    h.frames(15);
    // At double speed 0.5 s of game time takes 15 frames, so the wait that stood still up to frame
    // 60 ends on 75.
    EXPECT_EQ(t.steps.back(), (std::pair<std::string, uint64_t>{"game1", 75}));
}

TEST(Routine, DestroyingTheObjectEndsItsRoutines) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.frames(1);
    t.start(t.Guarded());
    Steps* seen = &t.steps;
    h.frames(10);
    Steps before = *seen;
    EXPECT_EQ(before, (Steps{{"g0", 0}}));
    EXPECT_EQ(h.engine.scheduler().routine_count(), 1u);
    h.engine.destroy(o);
    h.frames(100);
    EXPECT_EQ(h.engine.scheduler().routine_count(), 0u);
}

TEST(Routine, DisablingTheObjectDoesNotStopIt) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.frames(1);
    t.start(t.Seq());
    o.set_active(false);
    h.frames(100);
    EXPECT_EQ(t.steps.size(), 3u);
}

TEST(Routine, AFaultEndsOnlyThatRoutine) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.frames(1);
    t.start(t.Faults());
    t.start(t.Seq());
    // Forty frames take Seq past its step on 30 but not to the one on 90, so it is the one routine
    // left.
    h.frames(40);
    EXPECT_EQ(h.count({"\"ev\":\"fault\"", "\"in\":\"routine\"", "boom"}), 1);
    EXPECT_EQ(h.engine.scheduler().routine_count(), 1u);
    EXPECT_EQ(t.steps.back().first, "seq1");
}

TEST(DelayedCall, RunsByNameAfterItsDelayAndCancelStopsEveryPendingCall) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.frames(1);
    t.invoke("Ping", 3.0);
    t.invoke("Ping", 3.0);
    EXPECT_TRUE(t.is_invoking("Ping"));
    // 3 s is 180 frames, so 179 is the last frame with no call made.
    h.frames(179);
    EXPECT_EQ(t.pings, 0);
    h.frames(1);
    EXPECT_EQ(t.pings, 2) << "both calls at frame 180";
    // Due 60 and 120 frames from here: the cancel after 10 finds both pending, and the 200 frames
    // that follow pass both due times.
    t.invoke("Ping", 1.0);
    t.invoke("Ping", 2.0);
    h.frames(10);
    t.cancel_invoke("Ping");
    h.frames(200);
    EXPECT_EQ(t.pings, 2);
    EXPECT_FALSE(t.is_invoking("Ping"));
}

TEST(DelayedCall, AnUnknownOperationIsAFault) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.frames(1);
    t.invoke("Nope", 0.1);
    h.frames(10);
    EXPECT_EQ(h.count({"\"ev\":\"fault\"", "no operation 'Nope'"}), 1);
}

TEST(DelayedCall, OperationsTakeTheirArgumentByName) {
    test::Harness h;
    Object& o = h.engine.create("o");
    auto& t = o.add<Timed>();
    h.frames(1);
    EXPECT_TRUE(h.engine.call(t, "Named", OpArg{std::string("play")}));
    EXPECT_EQ(t.last_arg, "play");
    EXPECT_TRUE(h.engine.call(t, "Seq", OpArg{}));
    EXPECT_EQ(t.steps.front().first, "seq0") << "a routine operation starts the routine";
    EXPECT_FALSE(h.engine.call(t, "Missing", OpArg{}));
}

}  // namespace
}  // namespace hl
