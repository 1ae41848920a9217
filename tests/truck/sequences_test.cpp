// The truck's timed sequences: which entries each one shows, hides and
// animates, and when, counted from the truck's entry into the volume.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "fixture.h"
#include "platform/physics/rigidbody.h"
#include "truck/police_stops.h"

namespace hl {
namespace {

using test::shown_line;
using test::TruckRun;
using ::testing::DoubleNear;
using ::testing::ElementsAre;

// Every sequence starts at this moment of the run's clock, and the times in the checks are seconds
// after it.
constexpr double kEntry = 1.0;
// Times are sums of floating-point steps, so they are compared with a small tolerance instead of
// exactly.
constexpr double kEps = 1e-6;

// Used inside ElementsAre, which also fixes the number of events: ElementsAre(At(0.5)) fails if
// the event comes at another time, comes twice or does not come at all.
MATCHER_P(At, t, "") {
    return std::abs(arg - t) < kEps;
}

/// Enters a volume tagged `tag` at kEntry; the journal starts there.
Object& enter_at_entry(TruckRun& run, const std::string& tag) {
    // The order matters. The clock reaches the entry first, then the journal is emptied, and only
    // then does the truck enter, so that lines written at 0.0 s by the entry itself are kept while
    // everything from the set-up is dropped.
    run.run_to(kEntry);
    run.h.journal.clear();
    Object& v = run.volume(tag);
    run.enter(v);
    return v;
}

// Gives the times, relative to kEntry, of the journal lines that match the given parts. The
// helpers below narrow it to one kind of line.
std::vector<double> times(const TruckRun& run, const std::vector<test::JournalPiece>& parts) {
    return run.times_since(kEntry, parts);
}

std::vector<double> shows(const TruckRun& run, std::string_view path, bool value) {
    return times(run, {"\"active\"", shown_line(path, value)});
}

// A held truck is a kinematic body, so a hold is a journal line setting that flag to 1 and a
// release is one setting it to 0.
std::vector<double> holds(const TruckRun& run, bool held) {
    return times(
        run, {"\"body\"", "/Trucks/Truck_0", "kinematic", held ? "\"value\":1" : "\"value\":0"});
}

// Every show, hide and animation start under /Events and the truck's cargo,
// as "path=value".
std::set<std::string> touched(const TruckRun& run) {
    // A set drops repeats and order, so this answers only what was touched and to which values. An
    // entry both shown and hidden still gives two strings, because the value is part of each.
    std::set<std::string> out;
    for (const std::string& l : run.h.journal) {
        bool active = l.find("\"ev\":\"active\"") != std::string::npos;
        bool anim = l.find("\"flag\":\"enabled\"") != std::string::npos;
        if (!active && !anim) continue;
        // The searched text is 8 characters long, so p lands on the first character of the path,
        // and the path runs to the next quote.
        auto p = l.find("\"path\":\"") + 8;
        std::string path = l.substr(p, l.find('"', p) - p);
        // Searching backwards from position 0 can match only at the start, so this keeps paths
        // that begin with /Events/, plus those with a /Cargo/ part anywhere. Overlay, camera and
        // panel lines are dropped here.
        if (path.rfind("/Events/", 0) != 0 && path.find("/Cargo/") == std::string::npos) continue;
        // Spark entries are left out of the comparison, so the table below does not have to list
        // them.
        if (path.find("/Spark_") != std::string::npos) continue;
        std::string value = l.find("\"value\":true") != std::string::npos ? "true" : "false";
        // Only the last part of the path is kept: showing /Trucks/Truck_0/Cargo/Piece_0 becomes
        // "Piece_0=true", and enabling /Events/Unloading_0 becomes "Unloading_0 animates", without
        // its value.
        out.insert(path.substr(path.rfind('/') + 1) + (anim ? " animates" : "=" + value));
    }
    return out;
}

TEST(TruckSequences, EverySequenceTouchesItsOwnEntriesOnly) {
    using S = std::set<std::string>;
    struct Case {
        const char* tag;
        S entries;
    };
    // The numbers cannot be worked out from the level alone. Finish entries use the level minus
    // one, but the cargo piece has its own number (level 3 carries piece 13, levels 4 and 5 both
    // piece 6), and the loading entries skip 3, so level 6 uses Loading_4.
    const Case cases[] = {
        {"Hit_End_lvl1",
         {"Confetti_0=true", "Delivered_0=true", "Piece_0=false", "Unloading_0 animates"}},
        {"Hit_End_lvl2",
         {"Confetti_1=true", "Delivered_1=true", "Piece_2=false", "Unloading_1 animates"}},
        {"Hit_End_lvl3",
         {"Confetti_2=true", "Delivered_2=true", "Piece_13=false", "Unloading_2 animates"}},
        {"Hit_End_lvl4",
         {"Confetti_3=true", "Delivered_3=true", "Piece_6=false", "Desert_Rock=false"}},
        {"Hit_End_lvl5",
         {"Confetti_4=true", "Delivered_4=true", "Piece_6=false", "Unloading_4 animates"}},
        {"Hit_End_lvl6",
         {"Confetti_5=true", "Delivered_5=true", "Piece_4=false", "Unloading_5 animates"}},
        {"Hit_End_lvl7",
         {"Confetti_6=true", "Delivered_6=true", "Piece_7=false", "Unloading_6 animates"}},
        // Level 8 unloads its own load, piece 5, with its own entries.
        {"Hit_End_lvl8",
         {"Confetti_7=true", "Delivered_7=true", "Piece_5=false", "Unloading_7 animates"}},
        {"Hit_End_lvl9",
         {"Confetti_8=true", "Delivered_8=true", "Piece_5=false", "Unloading_8 animates"}},
        {"Hit_End_lvl10",
         {"Confetti_9=true", "Delivered_9=true", "Piece_9=false", "Unloading_9 animates"}},
        {"Hit", {"Loading_0 animates", "Waiting_0=false", "Piece_0=true"}},
        {"Hit_Level2", {"Loading_1 animates", "Waiting_1=false", "Piece_2=true"}},
        {"Hit_Level3", {"Loading_2 animates", "Waiting_2=false", "Piece_13=true"}},
        {"Hit_Item_Start_lvl6", {"Loading_4 animates", "Waiting_4=false", "Piece_4=true"}},
        {"Hit_Item_Start_lvl7", {"Loading_5 animates", "Waiting_5=false", "Piece_7=true"}},
        {"Hit_Item_Start_lvl8", {"Loading_6 animates", "Waiting_6=false", "Piece_5=true"}},
        {"Hit_Item_Start_lvl10", {"Loading_7 animates", "Waiting_7=false", "Piece_9=true"}},
        {"Car_Collision_lvl_1", {"Crash_Scene=true", "Crash_Scene=false", "Wrecked_Car=true"}},
        {"Hit_End_LEvel_4_Animal", {"Animals_4=true", "Animals_4=false"}},
        {"Animal_Animation_lvl_5", {"Animals_5=true", "Animals_5=false"}},
        {"Animal_Animation_lvl_6", {"Animals_6=true", "Animals_6=false"}},
        {"Animal_Animation_lvl_8", {"Animals_8=true", "Animals_8=false"}},
    };
    const S police = {"Security_Checking=true", "Security_Checking=false"};
    // Builds the six strings expected of police stop k: the shared Security_Checking pair, and a
    // shown and a hidden string each for Police_Scene_k and Police_Men_k.
    auto stop = [&](int k) {
        S s = police;
        for (std::string what : {"Police_Scene_", "Police_Men_"})
            for (const char* v : {"=true", "=false"}) s.insert(what + std::to_string(k) + v);
        return s;
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Police cases are taken from the truck's own table of stops, so a stop added there is checked
    // here without a new row.
    for (const PoliceStopPlace& p : police_stops()) all.push_back({p.tag, stop(p.entry)});

    for (const Case& c : all) {
        // Each case gets a fresh run, since hidden entries, loaded cargo and journal lines would
        // otherwise carry over into the next one.
        TruckRun run;
        run.run_to(kEntry);
        // A finish takes a load off the truck: put every piece on first.
        if (std::string(c.tag).rfind("Hit_End_lvl", 0) == 0)
            for (auto& piece : run.gm().Wood) piece->set_active(true);
        // The cargo shown above is not reported by touched(), because this call empties the
        // journal before entering the volume.
        enter_at_entry(run, c.tag);
        // Twenty seconds outlast the longest sequence timed in the tests below, a police stop of
        // 15 s, so the checks after it see the final state: truck free, overlay down.
        run.run_for(20);
        EXPECT_EQ(touched(run), c.entries) << c.tag;
        EXPECT_FALSE(run.held()) << c.tag;
        EXPECT_FALSE(run.shown("/Canvas/Black_Panel")) << c.tag;
        EXPECT_EQ(run.h.engine.fault_count(), 0u) << c.tag;
    }
}

TEST(TruckSequences, AFinishUnloadsAtItsTimesAndTheCompletePanelFollowsAtSixAndAHalfSeconds) {
    TruckRun run;
    run.run_to(kEntry);
    // Wood[0] is the piece this finish hides. It goes on before the entry so that the hide at 0.5
    // s is a real change and the show is not in the journal.
    run.gm().Wood[0]->set_active(true);
    enter_at_entry(run, "Hit_End_lvl1");
    run.run_for(8);
    // The swap of cargo for the delivered load at 0.5 s happens while the overlay is up, from 0 to
    // 3.5 s. The truck is let go as the overlay lifts, and the panel follows 3 s later, at 6.5 s.
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", true), ElementsAre(At(0.0)));
    EXPECT_THAT(holds(run, true), ElementsAre(At(0.0)));
    EXPECT_THAT(shows(run, "/Events/Confetti_0", true), ElementsAre(At(0.5)));
    EXPECT_THAT(shows(run, "/Events/Delivered_0", true), ElementsAre(At(0.5)));
    EXPECT_THAT(shows(run, "/Trucks/Truck_0/Cargo/Piece_0", false), ElementsAre(At(0.5)));
    EXPECT_THAT(times(run, {"\"anim\"", "/Events/Unloading_0", "enabled"}), ElementsAre(At(1.5)));
    EXPECT_THAT(times(run, {"\"sound\"", "/Sounds/Win", "\"play\""}), ElementsAre(At(1.5)));
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", false), ElementsAre(At(3.5)));
    EXPECT_THAT(holds(run, false), ElementsAre(At(3.5)));
    EXPECT_THAT(times(run, {"\"body\"", "\"drag\"", "\"value\":5"}), ElementsAre(At(3.5)));
    EXPECT_THAT(shows(run, "/Canvas/Complete_Panel", true), ElementsAre(At(6.5)));
    EXPECT_EQ(run.h.engine.prefs().get("Points"), 100);
}

// From the win sound on, everything comes one second earlier than in the level 1 finish: the sound
// at 0.5 instead of 1.5 s, the release at 2.5 instead of 3.5 s, the panel at 5.5 instead of 6.5 s.
TEST(TruckSequences, LevelFourFinishesSoonerWithoutAnUnloadingAnimation) {
    TruckRun run;
    run.run_to(kEntry);
    run.gm().Wood[6]->set_active(true);
    enter_at_entry(run, "Hit_End_lvl4");
    run.run_for(7);
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", true), ElementsAre(At(0.0)));
    for (const char* path : {"/Events/Confetti_3", "/Events/Delivered_3"})
        EXPECT_THAT(shows(run, path, true), ElementsAre(At(0.5))) << path;
    EXPECT_THAT(shows(run, "/Events/Desert_Rock", false), ElementsAre(At(0.5)));
    EXPECT_THAT(shows(run, "/Trucks/Truck_0/Cargo/Piece_6", false), ElementsAre(At(0.5)));
    EXPECT_THAT(times(run, {"\"sound\"", "/Sounds/Win", "\"play\""}), ElementsAre(At(0.5)));
    EXPECT_THAT(holds(run, false), ElementsAre(At(2.5)));
    EXPECT_THAT(shows(run, "/Canvas/Complete_Panel", true), ElementsAre(At(5.5)));
    // No path is given, so an animation line from any object would fail this.
    EXPECT_EQ(run.h.count({"\"anim\""}), 0);
}

TEST(TruckSequences, AFinishAfterAFailPlaysButTheLevelStaysFailed) {
    TruckRun run;
    // The water is entered half a second before the finish, so the level has already failed when
    // the finish begins. Those earlier lines are then cleared from the journal, though the failed
    // state remains.
    run.run_to(kEntry - 0.5);
    run.enter(run.volume("Water_hit"));
    enter_at_entry(run, "Hit_End_lvl2");
    run.run_for(8);
    // The finish sequence itself is not cut short: its win sound still comes at the usual 1.5 s.
    // Only its outcome is withheld, with no complete panel and no points.
    EXPECT_THAT(times(run, {"\"sound\"", "/Sounds/Win", "\"play\""}), ElementsAre(At(1.5)));
    EXPECT_TRUE(run.shown("/Canvas/Fail_Panel"));
    EXPECT_FALSE(run.shown("/Canvas/Complete_Panel"));
    EXPECT_EQ(run.h.engine.prefs().get("Points"), 0);
}

TEST(TruckSequences,
     ACargoLoadingShowsTheLoadAtOneAndAHalfSecondsAndLetsTheTruckGoAtThreeAndAHalf) {
    TruckRun run;
    enter_at_entry(run, "Hit_Level2");
    run.run_for(5);
    EXPECT_THAT(times(run, {"\"anim\"", "/Events/Loading_1", "enabled"}), ElementsAre(At(0.0)));
    EXPECT_THAT(holds(run, true), ElementsAre(At(0.0)));
    // Here the overlay comes up a second after the entry, unlike at a finish, so the loading
    // animation shows first. The waiting load is exchanged for the cargo piece at 1.5 s, behind
    // the overlay.
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", true), ElementsAre(At(1.0)));
    EXPECT_THAT(shows(run, "/Events/Waiting_1", false), ElementsAre(At(1.5)));
    EXPECT_THAT(shows(run, "/Trucks/Truck_0/Cargo/Piece_2", true), ElementsAre(At(1.5)));
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", false), ElementsAre(At(3.5)));
    EXPECT_THAT(holds(run, false), ElementsAre(At(3.5)));
}

TEST(TruckSequences, AnAnimalCutSceneReplacesTheDrivingViewForItsLength) {
    TruckRun run;
    enter_at_entry(run, "Animal_Animation_lvl_5");
    // Checked before any more time is run: the hold belongs to the entry itself and not to the
    // first timed step.
    EXPECT_TRUE(run.held());
    run.run_for(14);
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", true), ElementsAre(At(0.0)));
    // All three driving views go and come back together, 12 s apart, matching the time Animals_5
    // is on show.
    for (const char* view : {"/View/Vex_Camera", "/View/Vex_Canvas", "/View/Mini_map"}) {
        EXPECT_THAT(shows(run, view, false), ElementsAre(At(0.5))) << view;
        EXPECT_THAT(shows(run, view, true), ElementsAre(At(12.5))) << view;
    }
    EXPECT_THAT(shows(run, "/Events/Animals_5", true), ElementsAre(At(0.5)));
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", false), ElementsAre(At(0.5)));
    EXPECT_THAT(shows(run, "/Events/Animals_5", false), ElementsAre(At(12.5)));
    EXPECT_THAT(holds(run, false), ElementsAre(At(12.5)));
}

TEST(TruckSequences, LevelOnesCrashKeepsTheOverlayAndLeavesTheWreckOnTheRoad) {
    TruckRun run;
    enter_at_entry(run, "Car_Collision_lvl_1");
    run.run_for(30);
    // Unlike the animal scene, which lifts the overlay at 0.5 s, this one leaves it up until the
    // driving view returns at 10.5 s.
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", true), ElementsAre(At(0.0)));
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", false), ElementsAre(At(10.5)));
    EXPECT_THAT(shows(run, "/Events/Crash_Scene", true), ElementsAre(At(0.5)));
    EXPECT_THAT(shows(run, "/Events/Wrecked_Car", true), ElementsAre(At(10.5)));
    EXPECT_THAT(shows(run, "/View/Vex_Canvas", true), ElementsAre(At(10.5)));
    // Still shown 30 s after the entry, which is 19.5 s after the sequence ended: nothing hides
    // the wreck again.
    EXPECT_TRUE(run.shown("/Events/Wrecked_Car"));
}

TEST(TruckSequences, APoliceStopPlacesTheTruckKeepsItsHeadingAndGivesTheViewBackAfterTheCheck) {
    TruckRun run;
    run.run_to(kEntry);
    // A heading of 37 degrees is unlike any plain default, so a stop that reset the rotation along
    // with the position would be caught.
    const Quat heading = Quat::euler_deg(0, 37, 0);
    run.truck_object().set_rotation(heading);
    enter_at_entry(run, "Police_Lvl_1");
    EXPECT_THAT(times(run, {"\"sound\"", "/Sounds/Siren", "\"play\""}), ElementsAre(At(0.0)));
    // The truck is moved at 0.5 s, not at the entry, so the position is read at exactly that
    // moment.
    run.run_to(kEntry + 0.5);
    const Vec3 p = run.truck_object().position();
    EXPECT_EQ(p, (Vec3{-668.4881f, 2.142418f, 18.04909f}));
    EXPECT_LT(angle_deg(run.truck_object().rotation(), heading), 1e-3f);
    run.run_for(20);
    // One move in the whole run: the truck is put in place once and is not carried back after the
    // check.
    EXPECT_THAT(times(run, {"\"move\"", "/Trucks/Truck_0"}), ElementsAre(At(0.5)));
    // The overlay is up twice, from 0 to 0.5 s around the move and from 4.5 to 15 s, so the police
    // men and the checking entry appear at 5 s underneath it.
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", true), ElementsAre(At(0.0), At(4.5)));
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", false), ElementsAre(At(0.5), At(15.0)));
    EXPECT_THAT(shows(run, "/Events/Police_Scene_0", true), ElementsAre(At(0.5)));
    EXPECT_THAT(shows(run, "/Events/Police_Men_0", true), ElementsAre(At(5.0)));
    EXPECT_THAT(shows(run, "/Events/Security_Checking", true), ElementsAre(At(5.0)));
    // One loop covers both directions: for paths under /View/ the expected value is true, a show,
    // and for those under /Events/ it is false, a hide. All six must change at the same 15 s.
    for (const char* back :
         {"/View/Vex_Camera", "/View/Vex_Canvas", "/View/Mini_map", "/Events/Police_Men_0",
          "/Events/Police_Scene_0", "/Events/Security_Checking"})
        EXPECT_THAT(shows(run, back, std::string(back).rfind("/View/", 0) == 0),
                    ElementsAre(At(15.0)))
            << back;
    EXPECT_THAT(holds(run, false), ElementsAre(At(15.0)));
    // The play filter is left off here, so any second sound line for the siren would fail the
    // check.
    EXPECT_EQ(run.h.count({"\"sound\"", "/Sounds/Siren"}), 1);
}

TEST(TruckSequences, EveryPoliceStopHasItsPlaceAndCheckLength) {
    struct Case {
        const char* tag;
        double back;  // driving view back after the entry
    };
    const Case cases[] = {
        {"Police_Lvl_1", 15},       {"Police_Lvl_2", 10.5},       {"Police_Lvl_3", 10.5},
        {"Police_Car_Level_5", 10}, {"Police_Car_Level_6", 10.5}, {"Police_Car_Level_10", 10.5},
        {"Police_Car_Level_7", 11}, {"Police_Car_Level_9", 10.5},
    };
    // Comparing the sizes makes a stop added to the truck's table fail here until it has a row.
    // Rows are matched by tag, so their order is free.
    ASSERT_EQ(std::size(cases), police_stops().size());
    for (const Case& c : cases) {
        TruckRun run;
        enter_at_entry(run, c.tag);
        run.run_for(0.5);
        EXPECT_EQ(run.truck_object().position(), police_stop_tagged(c.tag).place) << c.tag;
        // Together with the first half second this reaches 15.5 s, just past the longest stop, the
        // 15 s of Police_Lvl_1.
        run.run_for(15);
        EXPECT_THAT(shows(run, "/View/Vex_Canvas", true), ElementsAre(At(c.back))) << c.tag;
        EXPECT_THAT(holds(run, false), ElementsAre(At(c.back))) << c.tag;
    }
}

TEST(TruckSequences, LevelSevensStopLiftsTheOverlayDuringTheCheckAndFadesOnceMore) {
    TruckRun run;
    enter_at_entry(run, "Police_Car_Level_7");
    run.run_for(12);
    // Three short fades, 0 to 0.5, 4.5 to 5 and 10.5 to 11 s, where the first level's stop has two
    // and keeps the second up through its check. The last one ends as the driving view returns.
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", true), ElementsAre(At(0.0), At(4.5), At(10.5)));
    EXPECT_THAT(shows(run, "/Canvas/Black_Panel", false), ElementsAre(At(0.5), At(5.0), At(11.0)));
    EXPECT_THAT(shows(run, "/Events/Police_Men_6", true), ElementsAre(At(5.0)));
    EXPECT_THAT(shows(run, "/Events/Police_Men_6", false), ElementsAre(At(11.0)));
}

TEST(TruckSequences, OverlappingSequencesLeaveWhatTheLastStepDecided) {
    // A loading started 1 s into a cut scene releases the truck at 4.5 s,
    // while the cut scene still shows; the cut scene's end releases it again.
    TruckRun run;
    enter_at_entry(run, "Animal_Animation_lvl_6");
    run.run_for(1.0);
    // The loading counts from its own entry, so its release at 3.5 s falls 1 + 3.5 = 4.5 s after
    // the cut scene began.
    run.enter(run.volume("Hit"));
    // This stops at 4.5 s, after the loading's release and before the cut scene's end at 8.5 s,
    // the one stretch in which the truck is free while the driving view is still hidden.
    run.run_for(3.5);
    EXPECT_FALSE(run.held());
    EXPECT_TRUE(run.shown("/Events/Animals_6"));
    EXPECT_FALSE(run.shown("/View/Vex_Canvas"));
    run.run_for(5);
    EXPECT_TRUE(run.shown("/View/Vex_Canvas"));
    // Both releases are in the journal, although the truck is already free at the second. Neither
    // sequence cancels or waits for the other.
    EXPECT_THAT(holds(run, false), ElementsAre(At(4.5), At(8.5)));
}

}  // namespace
}  // namespace hl
