// The scripted openings of level indices 3, 4, 7 and 8: what the player sees
// at each step, when the sound plays, and when the truck is held.
#include <gtest/gtest.h>

#include "fixture.h"

namespace hl::test {
namespace {

// What must hold at one moment of an opening. Only the listed paths are checked, so a path left
// out is free to be in either state.
struct Seen {
    double at;
    std::vector<std::pair<const char*, bool>> shown;
    bool held;
};

// One opening and its checkpoints. The steps must be in rising order of time, because a run only
// moves forward. A null sound means that no sound is checked and sound_at is not used.
struct Opening {
    const char* why;
    int level;
    const char* sound;  // played once, at sound_at
    double sound_at;
    std::vector<Seen> steps;
};

constexpr const char* kPanel = "/Canvas/Black_Panel";
constexpr const char* kCam = "/Vex_Camera";
constexpr const char* kControls = "/Vex_Canvas";
constexpr const char* kMap = "/Mini_map";

// Most changes are pinned from both sides by two checkpoints one 0.05 s frame apart. For level
// index 3, 6.45 still shows the accident scene and 6.5 shows the driving view, so a change that
// comes a frame early or late fails. The checkpoint at 0.25 lies inside the first phase, before
// anything scheduled for 0.5 has happened.
std::vector<Opening> openings() {
    return {
        {"level index 3: the wreck and the end area appear only when the accident scene ends",
         3,
         "/Sounds/Car_Accident",
         2.5,
         {
             {0.25,
              {{kPanel, true},
               {kCam, true},
               {"/Openings/Ending_4", false},
               {"/Openings/Wreck_4", false},
               {"/Openings/Accident_4", false}},
              false},
             {0.5,
              {{kPanel, false},
               {kCam, false},
               {kControls, false},
               {kMap, false},
               {"/Openings/Accident_4", true}},
              false},
             {6.45,
              {{kPanel, false},
               {kCam, false},
               {"/Openings/Wreck_4", false},
               {"/Openings/Ending_4", false},
               {"/Openings/Accident_4", true}},
              false},
             {6.5,
              {{kPanel, false},
               {kCam, true},
               {kControls, true},
               {kMap, true},
               {"/Openings/Accident_4", false},
               {"/Openings/Wreck_4", true},
               {"/Openings/Ending_4", true}},
              false},
         }},
        {"level index 4: the truck is held for 4 s and carries cargo piece 6 afterwards",
         4,
         nullptr,
         0,
         {
             {0.25, {{kPanel, true}, {"/Openings/Waiting_3", true}}, true},
             {0.5, {{kPanel, false}, {kCam, true}}, true},
             {1.5, {{kPanel, true}, {"/Trucks/Truck_0/Cargo/Piece_6", false}}, true},
             {2.0,
              {{kPanel, true},
               {"/Openings/Waiting_3", false},
               {"/Trucks/Truck_0/Cargo/Piece_6", true}},
              true},
             {3.95, {{kPanel, true}}, true},
             {4.0, {{kPanel, false}, {kCam, true}, {kControls, true}}, false},
         }},
        {"level index 7: not held; the minimap is hidden from 0.5 to 9 s",
         7,
         "/Sounds/Stone",
         4.5,
         {
             {0.25,
              {{kPanel, true},
               {kCam, false},
               {kControls, false},
               {kMap, true},
               {"/Openings/L8_0", false},
               {"/Openings/L8_1", false},
               {"/Openings/L8_2", false}},
              false},
             {0.5, {{kPanel, true}, {kMap, false}, {"/Openings/L8_0", true}}, false},
             {8.95,
              {{kPanel, true}, {kMap, false}, {"/Openings/L8_0", true}, {"/Openings/L8_1", false}},
              false},
             {9.0,
              {{kPanel, false},
               {kCam, true},
               {kControls, true},
               {kMap, true},
               {"/Openings/L8_0", false},
               {"/Openings/L8_1", true},
               {"/Openings/L8_2", true}},
              false},
         }},
        {"level index 8: the driving view returns at 11 s with cargo piece 5 on the truck",
         8,
         "/Sounds/Crane",
         0.5,
         {
             {0.25,
              {{kPanel, true},
               {kCam, false},
               {kControls, false},
               {kMap, true},
               {"/Openings/L9_1", false},
               {"/Openings/L9_2", false}},
              true},
             {0.5, {{kPanel, true}, {kMap, false}, {"/Openings/L9_0", true}}, true},
             {10.95,
              {{kPanel, true}, {kCam, false}, {"/Trucks/Truck_0/Cargo/Piece_5", false}},
              true},
             {11.0,
              {{kPanel, false},
               {kCam, true},
               {kControls, true},
               {kMap, true},
               {"/Openings/L9_0", false},
               {"/Openings/L9_1", true},
               {"/Openings/L9_2", true},
               {"/Trucks/Truck_0/Cargo/Piece_5", true}},
              false},
         }},
    };
}

TEST(Openings, VisibleStatesAtTheirStepTimes) {
    for (const Opening& o : openings()) {
        SCOPED_TRACE(o.why);
        GameplayRun run({{"level", o.level}});
        for (const Seen& s : o.steps) {
            // The checkpoint times are multiples of the default 0.05 s frame, so the run stops on
            // them exactly: 10.95 s is 219 frames after the setup.
            run.run_to(s.at);
            for (auto [path, shown] : s.shown)
                EXPECT_EQ(run.shown(path), shown) << path << " at " << s.at;
            EXPECT_EQ(run.held(), s.held) << "truck held at " << s.at;
        }
        if (o.sound) {
            // The whole list of play times is compared, so a second play fails as well as a
            // missing or shifted one.
            EXPECT_EQ(run.times_of({"\"ev\":\"sound\"", o.sound, "\"op\":\"play\""}),
                      std::vector<double>{o.sound_at});
        }
        EXPECT_EQ(run.h.engine.fault_count(), 0u);
    }
}

TEST(Openings, Level8OpeningUsesElevenSecondsOfTheCountdownAndUnmutesTheCrane) {
    GameplayRun run({{"level", 8}});
    run.run_to(11);
    // The countdown starts at 330 s and keeps running under the opening, so 11 s of play leave
    // 319. The tolerance allows for the rounding of 220 float subtractions.
    EXPECT_NEAR(run.gm().left_time(), 319.0f, 0.01f);
    // The crane is unmuted in the same frame in which the driving view comes back.
    EXPECT_EQ(
        run.times_of({"\"ev\":\"sound\"", "/Sounds/Crane", "\"op\":\"mute\"", "\"value\":false"}),
        std::vector<double>{11});
}

TEST(Openings, Level4OpeningStartsTheLoadingAnimation) {
    GameplayRun run({{"level", 4}});
    run.run_to(1);
    // The animation starts in the frame in which the black panel first goes away. The fixture's
    // own switching off does not count, as it happens before the journal is cleared and is not an
    // enabling.
    EXPECT_EQ(
        run.times_of({"\"ev\":\"anim\"", "/Openings/Loading_3", "\"flag\":\"enabled\"", "true"}),
        std::vector<double>{0.5});
}

// The levels next to the scripted ones are among those tried, so an index that is off by one shows
// here. Twelve seconds outlast the longest opening, which ends at 11 s.
TEST(Openings, OtherLevelsStartNone) {
    for (int level : {0, 2, 5, 9, 10, 16}) {
        SCOPED_TRACE(level);
        GameplayRun run({{"level", level}});
        run.run_to(12);
        // The journal covers the whole run, so it also catches a panel that came up and went away
        // again, which a look at the final state would miss.
        EXPECT_EQ(run.h.count({"\"ev\":\"active\"", kPanel, "true"}), 0);
        EXPECT_EQ(run.h.count({"\"ev\":\"body\"", "kinematic"}), 0);
        EXPECT_TRUE(run.shown(kCam));
    }
}

TEST(Openings, RestartPlaysTheOpeningAgainFromItsFirstStep) {
    GameplayRun run({{"level", 7}});
    // Two seconds in, this opening already shows "L8_0" and its sound at 4.5 s is still to come,
    // so both a kept state and a leftover timer would be noticed below.
    run.run_to(2);
    run.gp().Gp_Manager("restart");
    run.step();  // the scene is rebuilt at the end of this frame
    const double restart = run.now();
    run.step();  // the new scene's setup
    EXPECT_TRUE(run.shown(kPanel));
    // "L8_0" was showing before the restart, so finding it hidden proves that the opening began
    // again at its first phase.
    EXPECT_FALSE(run.shown("/Openings/L8_0"));
    // Long enough for the new opening, which takes 9 s, to play to its end.
    run.run_to(restart + 12);
    const std::vector<double> stone =
        run.times_of({"\"ev\":\"sound\"", "/Sounds/Stone", "\"op\":\"play\""});
    // Has to stop the test on failure, because the next check reads the first entry.
    ASSERT_EQ(stone.size(), 1u) << "the first scene's opening ended with its scene";
    // The setup runs one 0.05 s frame after the restart and the sound comes 4.5 s into the
    // opening, hence 4.55 s in all.
    EXPECT_NEAR(stone[0], restart + 0.05 + 4.5, 1e-6);
    EXPECT_FALSE(run.shown(kPanel));
}

}  // namespace
}  // namespace hl::test
