// Level setup, the countdown and the driving-screen buttons.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/control_set.h"

namespace hl::test {
namespace {

// Path of cargo piece i under the given truck; i is also the piece's place in the child order.
std::string piece(int truck, int i) {
    return "/Trucks/Truck_" + std::to_string(truck) + "/Cargo/Piece_" + std::to_string(i);
}

// The number shown counts within the mode: Cargo shows index + 1, Parking index - 9, so index 9
// and index 19 both read "10". A Parking level also loads cargo piece index - 10, so index 19
// loads piece 9, while a Cargo level starts with none.
TEST(LevelSetup, ShowsTheChosenLevelAndTruckAtItsStartPoint) {
    struct Row {
        const char* why;
        PrefMap store;
        int level, truck;
        const char* music;
        const char* number;
        bool parking;
        int cargo_piece;  // activated at setup, or -1
    };
    const Row rows[] = {
        {"a fresh store plays level index 0 with truck index 0", {}, 0, 0, "Cargo", "1", false, -1},
        {"the last Cargo level shows 10",
         {{"level", 9}, {"Car_no", 1}},
         9,
         1,
         "Cargo",
         "10",
         false,
         -1},
        {"the first Parking level shows 1 and loads piece 0",
         {{"level", 10}},
         10,
         0,
         "Parking",
         "1",
         true,
         0},
        {"the last Parking level shows 10 and loads piece 9",
         {{"level", 19}, {"Car_no", 1}},
         19,
         1,
         "Parking",
         "10",
         true,
         9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        GameplayRun run(r.store);
        run.step();
        GameManager& gm = run.gm();
        EXPECT_EQ(GameManager::Instance.get_or_null(), &gm);
        EXPECT_EQ(gm.Level, r.level);
        EXPECT_EQ(gm.Truck, r.truck);
        EXPECT_TRUE(run.shown("/Envionment"));
        // All twenty roots are checked, so one wrongly left showing is caught as well.
        for (int i = 0; i < kLevels; ++i)
            EXPECT_EQ(run.shown("/Levels/Level_" + std::to_string(i)), i == r.level)
                << "level root " << i;
        const std::string truck = "/Trucks/Truck_" + std::to_string(r.truck);
        EXPECT_EQ(gm.Trucks.get_or_null(), &run.obj(truck));
        EXPECT_TRUE(run.shown(truck));
        // With two trucks, 1 - truck is the other one.
        EXPECT_FALSE(run.shown("/Trucks/Truck_" + std::to_string(1 - r.truck)));
        EXPECT_EQ(run.obj(truck).position(), fixture_start(r.level));
        // Index 19 expects a heading of 190 degrees. The headings are compared by the angle
        // between them, which allows for rounding.
        EXPECT_LT(angle_deg(run.obj(truck).rotation(), Quat::euler_deg(0, 10.0f * r.level, 0)),
                  0.01f);
        EXPECT_EQ(
            run.h.count({"\"ev\":\"sound\"", "\"op\":\"play\"", std::string("/Music/") + r.music}),
            1);
        // Together with the count above, this rules out any other music entry, such as the second
        // track being played or stopped.
        EXPECT_EQ(run.h.count({"\"ev\":\"sound\"", "/Music/"}), 1) << "only one mode's music";
        EXPECT_EQ(run.text("/Canvas/Level_No"), r.number);
        EXPECT_EQ(run.shown("/I_Shape"), !r.parking);
        EXPECT_EQ(run.shown("/Mini_map"), !r.parking);
        // Must hold before the loop below indexes the list.
        ASSERT_EQ(gm.Wood.count(), kCargoPieces)
            << "the chosen truck's cargo pieces, in child order";
        for (int i = 0; i < kCargoPieces; ++i) {
            EXPECT_EQ(gm.Wood[i].get_or_null(), &run.obj(piece(r.truck, i)));
            EXPECT_EQ(run.shown(piece(r.truck, i)), i == r.cargo_piece) << "piece " << i;
        }
        EXPECT_EQ(run.h.engine.fault_count(), 0u);
    }
}

TEST(LevelSetup, ALaterHubDoesNotReplaceTheFirst) {
    GameplayRun run;
    run.step();
    GameManager& first = run.gm();
    // A second hub with no scene data: its setup stops at the first empty
    // field, after the instance step.
    run.h.engine.create("Hub2").add<GameManager>();
    run.step();
    EXPECT_EQ(GameManager::Instance.get_or_null(), &first);
    // The fault shows that the second hub's setup really ran and got past the instance step;
    // without it the check above would prove nothing.
    EXPECT_EQ(run.h.count({"\"ev\":\"fault\"", "\"path\":\"/Hub2\"", "'Envionment' is empty"}), 1);
}

// Each index lies past the end of its list: 25 with twenty level roots, 4 with two trucks. The run
// goes on to 1 s and expects exactly one fault, so a setup that was tried again each frame would
// fail.
TEST(LevelSetup, SceneFaultsAreReportedWithTheField) {
    struct Row {
        const char* why;
        PrefMap store;
        FixtureOptions opts;
        const char* fault;
    };
    const Row rows[] = {
        {"a level index beyond the level roots", {{"level", 25}}, {}, "'Levelno' has no index 25"},
        {"a truck index beyond the cargo holders",
         {{"Car_no", 4}},
         {},
         "'Truck_Asset' has no index 4"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        GameplayRun run(r.store, r.opts);
        run.run_to(1);
        EXPECT_EQ(run.h.count({"\"ev\":\"fault\"", "\"script\":\"GameManager\"", r.fault}), 1);
    }
}

// With half-second frames the time left is exact: 330 - 0.5 n.
TEST(Countdown, LabelsAtChosenTimes) {
    // Half a second is a power of two, so the float loses nothing however often it is subtracted.
    GameplayRun run({}, {}, 500000);
    run.step();
    struct Row {
        double left;
        const char* timer;
        const char* mirrors;
    };
    // Seconds are cut off, not rounded: 60.5 s left reads 01:00 and 59.5 reads 00:59. The rows
    // must go down in time left, because the run only moves forward.
    const Row rows[] = {
        {329.5, "05:29", "05:29"},
        {130, "02:10", "02:10"},
        {60.5, "01:00", "01:00"},
        {59.5, "00:59", "00:59"},
        {7.5, "00:07", "00:07"},
        {0.5, "00:00", "00:00"},
        // At zero the labels keep the last frame's text; the time-out comes
        // on the next frame and touches the timer label only.
        {0, "00:00", "00:00"},
        {-0.5, "00 : 00", "00:00"},
    };
    for (const Row& r : rows) {
        // Time left turns into game time: 7.5 s left is 322.5 s of play.
        run.run_to(330 - r.left);
        SCOPED_TRACE(r.left);
        EXPECT_EQ(run.text("/Canvas/Timer"), r.timer);
        EXPECT_EQ(run.text("/Canvas/Edit_Time"), r.mirrors);
        EXPECT_EQ(run.text("/Canvas/Fail_Panel/Time"), r.mirrors);
    }
    // After the time-out both parts read 0 and do not turn negative.
    EXPECT_EQ(run.gm().GetLeftMinutes(), 0);
    EXPECT_EQ(run.gm().GetLeftSeconds(), 0);
}

// The very first setup runs at time 0, where no time has passed, so the scene is loaded a second
// time. Its setup then falls in a frame of 0.02 s, which leaves 329.98 s, and the labels must
// already read 05:29.
TEST(Countdown, FirstFrameAfterSetupAlreadyCounts) {
    GameplayRun run({}, {}, 20000);
    run.step();
    run.h.engine.load_scene("Gameplay");  // reloaded at the end of this frame
    run.step();
    run.step();  // setup and the first countdown frame, 0.02 s long
    EXPECT_EQ(run.text("/Canvas/Timer"), "05:29");
    EXPECT_EQ(run.text("/Canvas/Edit_Time"), "05:29");
    EXPECT_EQ(run.text("/Canvas/Fail_Panel/Time"), "05:29");
    // This is the labels' time in whole seconds, 5 * 60 + 29, not the 329.98 s left.
    EXPECT_FLOAT_EQ(run.gm().GetInitialTime(), 329.0f);
}

TEST(Countdown, TimeOutFailsTheLevelOnce) {
    // Frames of about 1/60 s, as in real play, do not add up exactly, so the test looks for the
    // time-out frame by frame. The search gives up at 331 s in case the sound never comes.
    GameplayRun run({{"level", 2}}, {}, 16667);
    run.run_to(329);
    EXPECT_EQ(run.h.count({"\"ev\":\"sound\"", "/Sounds/Fail"}), 0);
    while (run.h.count({"\"ev\":\"sound\"", "/Sounds/Fail"}) == 0 && run.now() < 331) run.step();
    // The time left is a float that loses a little with each of the ~20,000
    // subtractions of a 1/60 s frame.
    EXPECT_NEAR(run.now(), 330.0, 0.1) << "one frame after the time left reached zero";
    // The time-out comes only once nothing is left.
    EXPECT_LE(run.gm().left_time(), 0.0f);
    EXPECT_EQ(run.text("/Canvas/Timer"), "00 : 00");
    EXPECT_FALSE(GameManager::m_startTimer);
    EXPECT_EQ(
        run.h.count({"\"ev\":\"body\"", "/Trucks/Truck_0", "\"field\":\"drag\"", "\"value\":5"}),
        1);
    EXPECT_EQ(run.h.count({"\"ev\":\"body\"", "/Trucks/Truck_0", "\"field\":\"angular_drag\"",
                           "\"value\":5"}),
              1);

    // The frame length decides this count: 119 frames of 16667 us make 1.983 s and 120 make
    // 2.00004 s, just past the delay. At 16666 us the 120th frame would fall short of 2 s.
    for (int i = 0; i < 119; ++i) run.step();  // 1.98 s
    EXPECT_FALSE(run.shown("/Canvas/Fail_Panel"));
    run.step();  // 2.0 s
    EXPECT_TRUE(run.shown("/Canvas/Fail_Panel")) << "the fail panel follows the sound 2 s later";
    EXPECT_EQ(run.gm().fail_reason(), GameManager::kFailTime)
        << "the fail panel says the time ran out";
    EXPECT_TRUE(run.gp().is_fail());

    // Resuming after the time-out runs into the time-out again, but the level
    // fails only once.
    run.gp().Gp_Manager("Resume");
    // Three seconds exceed the 2 s delay of the fail panel, so a second failure would have run its
    // course.
    run.run_to(run.now() + 3);
    EXPECT_FALSE(GameManager::m_startTimer);
    EXPECT_EQ(run.h.count({"\"ev\":\"sound\"", "/Sounds/Fail"}), 1);
    EXPECT_EQ(run.h.count({"\"ev\":\"pref\""}), 0) << "a failure writes nothing";
}

TEST(Countdown, PauseHaltsOnlyTheCountdown) {
    GameplayRun run({{"level", 1}}, {}, 500000);
    // 330 - 200 leaves 130 s.
    run.run_to(200);  // 130 s left: 02:10
    run.gp().Gp_Manager("Paused");
    EXPECT_TRUE(run.shown("/Canvas/Paused_Panel"));
    // The level start has already asked for this banner, so the check after Resume compares with a
    // count taken now.
    const int banners = run.h.count({"\"ev\":\"ad\"", "ShowTopBanner"});
    // Sixty seconds of game time pass while paused, and none may come off the time left.
    run.run_to(260);
    EXPECT_EQ(run.text("/Canvas/Timer"), "02:10");
    EXPECT_FLOAT_EQ(run.gm().left_time(), 130.0f);
    run.gp().Gp_Manager("Resume");
    EXPECT_FALSE(run.shown("/Canvas/Paused_Panel"));
    EXPECT_EQ(run.h.count({"\"ev\":\"ad\"", "ShowTopBanner"}), banners + 1);
    // One half-second frame leaves 129.5 s, which reads 02:09.
    run.step();
    EXPECT_EQ(run.text("/Canvas/Timer"), "02:09");
}

TEST(Buttons, ImageChangeAlternatesFromGreen) {
    GameplayRun run;
    run.step();
    std::vector<std::string> shown;
    // The third press shows that the button returns to green and does not stop at red.
    for (int i = 0; i < 3; ++i) {
        run.gm().Image_Change();
        shown.push_back(run.obj("/Canvas/Start_btn").get<Image>()->sprite.name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"green", "red", "green"}));
}

// The stored value is a switch, not the scheme number: 0 or nothing stored applies scheme 0 and
// stores 1, while 1 applies scheme 2 and stores 0. The first press therefore keeps the scheme the
// level started with.
TEST(Buttons, ChangeContAppliesTheStoredSchemeAndStoresTheOther) {
    GameplayRun run;
    run.step();
    auto* controls = run.obj("/Vex_Canvas").get<VehicleControlSet>();
    EXPECT_EQ(controls->scheme(), 0) << "a level starts with the control set's own scheme";
    struct Press {
        int scheme, stored;
    };
    for (Press p : {Press{0, 1}, Press{2, 0}, Press{0, 1}}) {
        run.h.engine.call(run.gm(), "ChangeCont", {});
        EXPECT_EQ(controls->scheme(), p.scheme);
        for (int i = 0; i < VehicleControlSet::kSchemeCount; ++i)
            EXPECT_EQ(run.shown("/Vex_Canvas/Scheme_" + std::to_string(i)), i == p.scheme)
                << "only the chosen scheme's controls show";
        // Reads the values in memory; the button leaves making them durable to a later save.
        EXPECT_EQ(run.h.engine.prefs().get("ChangeControl"), p.stored);
    }
    EXPECT_EQ(run.h.count({"\"ev\":\"pref\"", "\"op\":\"save\""}), 0) << "no save is requested";
}

// The missing control set is reported once, yet the stored value still moves from 0 to 1, so the
// store step must not depend on the scheme being applied.
TEST(Buttons, ChangeContWithoutAControlSetIsReportedAndStillStores) {
    GameplayRun run({}, {.with_controls = false});
    run.step();
    run.h.engine.call(run.gm(), "ChangeCont", {});
    EXPECT_EQ(run.h.count({"\"ev\":\"fault\"", "no on-screen control set"}), 1);
    EXPECT_EQ(run.h.engine.prefs().get("ChangeControl"), 1);
}

TEST(LevelSetup, TheMinimapFollowsTheChosenTruckHalfASecondIn) {
    for (int truck : {0, 1}) {
        // Frames of 10 ms make 0.49 and 0.5 neighbours. With the default 50 ms frame, run_to(0.49)
        // would already stop at 0.5 and the first check would fail.
        GameplayRun run({{"Car_no", truck}}, {}, 10000);
        // Can be fetched before any frame has run, because the scene is built in the constructor.
        Minimap& map = *run.obj("/Mini_map").get<Minimap>();
        run.run_to(0.49);
        EXPECT_EQ(map.target.get_or_null(), nullptr) << "not before 0.5 s";
        run.run_to(0.5);
        EXPECT_EQ(map.target.get_or_null(), &run.obj("/Trucks/Truck_" + std::to_string(truck)));
        EXPECT_EQ(run.h.engine.fault_count(), 0u);
    }
}

}  // namespace
}  // namespace hl::test
