// The brake hold in the level's gameplay fixture: the real GameManager sets
// up the chosen level and truck, and the brake pedal under the driving canvas
// changes that truck's drag.
#include <gtest/gtest.h>

#include "controls/Vex_UIController.h"
#include "controls_fixture.h"
#include "level/fixture.h"
#include "platform/physics/rigidbody.h"

namespace hl::test {
namespace {

using Changes = std::vector<std::pair<double, double>>;

/// A button control under the fixture's driving canvas.
Vex_UIController& add_pedal(GameplayRun& run, const char* name) {
    Object& o = run.h.engine.create(name, &run.obj("/Vex_Canvas"));
    o.add<Button>();
    return o.add<Vex_UIController>();
}

/// A level with a brake pedal, set up and running at time 0.
struct BrakeRun {
    // The members are built in their declared order: the run first, since the pedal needs its
    // canvas, then the pedal, then the kit settings.
    explicit BrakeRun(int level, int truck = 0)
        : run({{"level", level}, {"Car_no", truck}}), brake(add_pedal(run, "Brake")) {
        // The settings take effect at their first frame, so this step has to come before a test
        // touches the pedal.
        run.step();
    }
    // The truck index must be the one given to the constructor to see the driven truck; another
    // index reads a truck that should stay unchanged.
    Changes drag(int truck = 0) const { return drag_changes(run.h, path(truck), "drag"); }
    Changes angular(int truck = 0) const {
        return drag_changes(run.h, path(truck), "angular_drag");
    }
    static std::string path(int truck) { return "/Trucks/Truck_" + std::to_string(truck); }

    GameplayRun run;
    Vex_UIController& brake;
    VehicleKitSettings& rates = add_kit_settings(run.h.engine, 2, 2);
};

TEST(BrakeHold, PressedHoldsOnlyInParkingLevelsAndReleaseAlwaysFreesTheTruck) {
    struct Row {
        int level;
        bool holds;
        const char* why;
    };
    // Levels 9 and 10 lie on either side of the border between Cargo and Parking, so a check that
    // is off by one would show.
    const Row rows[] = {
        {10, true, "first Parking level"},
        {19, true, "last Parking level"},
        {4, false, "a Cargo level"},
        {9, false, "last Cargo level"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        BrakeRun b(r.level);
        b.run.run_to(0.5);
        b.brake.break_down();
        b.run.run_to(2);
        b.brake.break_up();
        // A press at 0.5 sets 3, a one-second timer sets 0.05 at 1.5, and the release at 2 sets
        // 0.05 again. Each write is journaled even if the value stays the same. In a Cargo level
        // the press writes nothing, but the release still does.
        const Changes drag =
            r.holds ? Changes{{0.5, 3}, {1.5, 0.05}, {2, 0.05}} : Changes{{2, 0.05}};
        // Same times as the drag, but the free value of the angular drag is 0.01.
        const Changes angular =
            r.holds ? Changes{{0.5, 3}, {1.5, 0.01}, {2, 0.01}} : Changes{{2, 0.01}};
        EXPECT_EQ(b.drag(), drag);
        EXPECT_EQ(b.angular(), angular);
        EXPECT_EQ(b.run.h.count({"\"ev\":\"fault\""}), 0);
    }
}

TEST(BrakeHold, ReleasedWithinTheSecondFreesTheTruckAtOnce) {
    BrakeRun b(10);
    b.run.run_to(0.5);
    b.brake.break_down();
    b.run.run_to(0.8);
    b.brake.break_up();
    b.run.run_to(2);
    // The release at 0.8 does not stop the timer started by the press at 0.5, so a second,
    // harmless 0.05 arrives at 1.5.
    EXPECT_EQ(b.drag(), (Changes{{0.5, 3}, {0.8, 0.05}, {1.5, 0.05}}));
    const RigidBody& body = *b.run.obj(BrakeRun::path(0)).get<RigidBody>();
    EXPECT_FLOAT_EQ(body.drag(), 0.05f);
    EXPECT_FLOAT_EQ(body.angular_drag(), 0.01f);
}

TEST(BrakeHold, ASecondPressWithinTheSecondIsCutShortByTheFirstPressesRelease) {
    BrakeRun b(10);
    b.run.run_to(0.5);
    b.brake.break_down();
    b.run.run_to(0.7);
    b.brake.break_up();
    b.run.run_to(1.2);
    b.brake.break_down();
    b.run.run_to(3);
    // The first press's timer, due at 0.5 + 1 = 1.5, ends the second hold after only 0.3 s. The
    // second press's own timer then fires at 1.2 + 1 = 2.2, when the drag is already low.
    EXPECT_EQ(b.drag(), (Changes{{0.5, 3}, {0.7, 0.05}, {1.2, 3}, {1.5, 0.05}, {2.2, 0.05}}));
}

TEST(BrakeHold, ReleaseDuringTheFinishBrakingSetsTheLowDragBack) {
    // One Cargo and one Parking level: the release writes the low drag in both.
    for (int level : {4, 10}) {
        SCOPED_TRACE(level);
        BrakeRun b(level);
        b.run.run_to(1);
        b.run.gm().brake_down_For_Finish();
        b.run.run_to(1.5);
        b.brake.break_up();
        // The finish braking sets 5 at 1, and the release at 1.5 replaces it without regard to who
        // set it. No press came before, so no timer adds a later change.
        EXPECT_EQ(b.drag(), (Changes{{1, 5}, {1.5, 0.05}}));
        EXPECT_EQ(b.angular(), (Changes{{1, 5}, {1.5, 0.01}}));
    }
}

TEST(BrakeHold, ActsOnTheTruckBeingDriven) {
    // Level 12 is a Parking level, so the press does hold; only the choice of truck is in
    // question.
    BrakeRun b(12, 1);
    b.brake.break_down();
    EXPECT_EQ(b.drag(1), (Changes{{0, 3}}));
    EXPECT_TRUE(b.drag(0).empty());
}

TEST(BrakeHold, WithoutAGameManagerOrATruckNothingChanges) {
    for (bool with_manager : {false, true}) {
        SCOPED_TRACE(with_manager ? "manager without a truck" : "no manager");
        Harness h;
        add_kit_settings(h.engine, 2, 2);
        // A Parking level, where a press would hold a truck if one were found.
        h.engine.prefs().set("level", 10);
        // This body is there to be left alone: if the pedal picked it up by some other way than
        // the manager, its drag change would appear as a "body" line.
        Object& truck = h.engine.create("Truck");
        truck.add<RigidBody>();
        if (with_manager) {
            // Never set up, so its truck stays empty.
            auto& gm = h.engine.create("Hub").add<GameManager>();
            // Disabled before its first frame, so its set-up does not run and Instance has to be
            // set by hand below.
            gm.set_enabled(false);
            GameManager::Instance = Ref<GameManager>(&gm);
        }
        Object& pedal = h.engine.create("Brake");
        pedal.add<Button>();
        auto& brake = pedal.add<Vex_UIController>();
        h.frames(1);
        brake.break_down();
        // Runs past the one-second timer, so the press, the timer and the release each meet the
        // missing truck.
        h.run_for(1.5);
        brake.break_up();
        h.frames(1);
        EXPECT_EQ(h.count({"\"ev\":\"body\""}), 0);
        EXPECT_EQ(h.count({"\"ev\":\"fault\""}), 0);
    }
}

}  // namespace
}  // namespace hl::test
