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
    explicit BrakeRun(int level, int truck = 0)
        : run({{"level", level}, {"Car_no", truck}}), brake(add_pedal(run, "Brake")) {
        run.step();
    }
    Changes drag(int truck = 0) const { return drag_changes(run.h, path(truck), "drag"); }
    Changes angular(int truck = 0) const {
        return drag_changes(run.h, path(truck), "angular_drag");
    }
    static std::string path(int truck) { return "/Trucks/Truck_" + std::to_string(truck); }

    KitRates rates{2, 2};
    GameplayRun run;
    Vex_UIController& brake;
};

TEST(BrakeHold, PressedHoldsOnlyInParkingLevelsAndReleaseAlwaysFreesTheTruck) {
    struct Row {
        int level;
        bool holds;
        const char* why;
    };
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
        const Changes drag =
            r.holds ? Changes{{0.5, 3}, {1.5, 0.05}, {2, 0.05}} : Changes{{2, 0.05}};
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
    EXPECT_EQ(b.drag(), (Changes{{0.5, 3}, {0.7, 0.05}, {1.2, 3}, {1.5, 0.05}, {2.2, 0.05}}));
}

TEST(BrakeHold, ReleaseDuringTheFinishBrakingSetsTheLowDragBack) {
    for (int level : {4, 10}) {
        SCOPED_TRACE(level);
        BrakeRun b(level);
        b.run.run_to(1);
        b.run.gm().brake_down_For_Finish();
        b.run.run_to(1.5);
        b.brake.break_up();
        EXPECT_EQ(b.drag(), (Changes{{1, 5}, {1.5, 0.05}}));
        EXPECT_EQ(b.angular(), (Changes{{1, 5}, {1.5, 0.01}}));
    }
}

TEST(BrakeHold, ActsOnTheTruckBeingDriven) {
    BrakeRun b(12, 1);
    b.brake.break_down();
    EXPECT_EQ(b.drag(1), (Changes{{0, 3}}));
    EXPECT_TRUE(b.drag(0).empty());
}

TEST(BrakeHold, WithoutAGameManagerOrATruckNothingChanges) {
    for (bool with_manager : {false, true}) {
        SCOPED_TRACE(with_manager ? "manager without a truck" : "no manager");
        KitRates rates(2, 2);
        Harness h;
        h.engine.prefs().set("level", 10);
        Object& truck = h.engine.create("Truck");
        truck.add<RigidBody>();
        if (with_manager) {
            // Never set up, so its truck stays empty.
            auto& gm = h.engine.create("Hub").add<GameManager>();
            gm.set_enabled(false);
            GameManager::Instance = Ref<GameManager>(&gm);
        }
        Object& pedal = h.engine.create("Brake");
        pedal.add<Button>();
        auto& brake = pedal.add<Vex_UIController>();
        h.frames(1);
        brake.break_down();
        h.run_for(1.5);
        brake.break_up();
        h.frames(1);
        EXPECT_EQ(h.count({"\"ev\":\"body\""}), 0);
        EXPECT_EQ(h.count({"\"ev\":\"fault\""}), 0);
    }
}

/// Stands in for the vehicle kit's on-screen control set: after every frame
/// it reads the input of each of its controls, as the kit passes them on to
/// the truck.
class FixtureControlSet : public Script {
  public:
    static constexpr const char* kTypeName = "FixtureControlSet";
    static void describe(Describe<FixtureControlSet>&) {}
    void late_update() override { read.push_back({gas->input, brake->input}); }
    Ref<Vex_UIController> gas, brake;
    std::vector<std::pair<float, float>> read;
};

TEST(Pedals, DriveTheTrucksInputsFrameByFrameAndTheBrakeHoldShowsInItsDrag) {
    BrakeRun b(13, 1);  // 50 ms frames; the kit's rates are 2 up and 2 down
    Vex_UIController& gas = add_pedal(b.run, "Gas");
    auto& set = b.run.obj("/Vex_Canvas").add<FixtureControlSet>();
    set.gas = &gas;
    set.brake = &b.brake;
    b.run.step();

    // The scene binds the brake pedal's press and release to the hold.
    auto press = [](Vex_UIController& c, bool hold) {
        c.on_pointer_down(PointerEvent{});
        if (hold) c.break_down();
    };
    auto release = [](Vex_UIController& c, bool hold) {
        c.on_pointer_up(PointerEvent{});
        if (hold) c.break_up();
    };
    press(gas, false);
    for (int i = 0; i < 12; ++i) b.run.step();
    release(gas, false);
    press(b.brake, true);
    for (int i = 0; i < 6; ++i) b.run.step();
    release(b.brake, true);
    for (int i = 0; i < 6; ++i) b.run.step();

    const std::vector<float> gas_expected = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f,
                                             0.9f, 1,    1,    1,    0.9f, 0.8f, 0.7f, 0.6f,
                                             0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0,    0,    0};
    const std::vector<float> brake_expected = {0,    0,    0,    0,    0,    0,    0,    0,
                                               0,    0,    0,    0,    0.1f, 0.2f, 0.3f, 0.4f,
                                               0.5f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0};
    ASSERT_EQ(set.read.size(), 25u);  // the frame before the press, then one a frame
    for (std::size_t i = 0; i < gas_expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(set.read[i + 1].first, gas_expected[i], 1e-4);
        EXPECT_NEAR(set.read[i + 1].second, brake_expected[i], 1e-4);
    }
    // Pressed at 0.65 s, released at 0.95 s, and the hold's own end at 1.65 s.
    b.run.run_to(2);
    EXPECT_EQ(b.drag(1), (Changes{{0.65, 3}, {0.95, 0.05}, {1.65, 0.05}}));
    EXPECT_TRUE(b.drag(0).empty());
}

}  // namespace
}  // namespace hl::test
