// Personal bests: a level completed twice by the autopilot keeps the first,
// faster time, its medal and its ghost; a damaged records file goes aside
// without touching the saved progress, a ghost file of another version is
// refused and replaced; the files' formats and the medal rule.
#include "records/records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/drive.h"
#include "records/ghost.h"

namespace hl::test {
namespace {

namespace fs = std::filesystem;

constexpr int kParkingOne = 10;  // the quickest level for the autopilot

// The binary mode keeps every byte as stored, so a comparison with the result is exact. A file
// that can't be opened gives an empty string, which parse_records refuses, so the tests then stop
// at their check of the parsed result.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A missing object or label gives a marker with its path instead of a null, so a failed comparison
// names the label it looked for. A label that exists but is empty still gives "", which the level
// tile test relies on.
std::string text_at(Engine& e, const std::string& path) {
    Object* o = e.find_path(path);
    Text* t = o ? o->get<Text>() : nullptr;
    return t ? t->text() : "<no label at " + path + ">";
}

// A missing object counts as not shown, so a false result alone doesn't prove that the path
// exists.
bool shown(Engine& e, const std::string& path) {
    Object* o = e.find_path(path);
    return o && o->active_self();
}

// The process id in the name keeps test processes that run side by side apart. Tests within one
// process share the same path, so each directory must be gone before the next is made. Declare it
// before the GameRun that uses it: locals are destroyed in reverse order, so the run ends before
// its files are removed.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("haulage_records_" + std::to_string(::getpid()));
    TempDir() {
        // Leftovers of a crashed process with the same id would otherwise be read as this test's
        // records.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // With an error code the removal reports failure instead of throwing, and an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const std::string kCard = "/Canvas/Complete_Panel/Card";

// Two runs in separate scopes share one records file. The first GameRun is destroyed before the
// second is made, so the second starts from what the first left on disk, while first_time and
// first_ghost carry the expected values across.
TEST(Records, ASlowerSecondRunKeepsTheFirstTimeAndMedal) {
    TempDir tmp;
    const fs::path file = tmp.path / "records.json";
    double first_time = 0;
    Ghost first_ghost;
    {
        GameRun run("Gameplay", {{"level", kParkingOne}}, true, file.string());
        ASSERT_TRUE(run.started);
        DriveResult r = autopilot_level(run, kParkingOne);
        ASSERT_TRUE(r.completed);
        run.run_for(1.0 / 60);
        auto parsed = parse_records(read_all(file));
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->count({kParkingOne, 0}), 1u) << read_all(file);
        const Record& rec = parsed->at({kParkingOne, 0});
        first_time = rec.best_time;
        // A time near zero would make the later comparisons with the slower run say nothing.
        EXPECT_GT(first_time, 10);
        EXPECT_EQ(rec.medal, Medal::Gold);
        EXPECT_EQ(rec.fewest_penalties, 0);
        EXPECT_TRUE(shown(run.engine(), kCard + "/New_Best"));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(shown(run.engine(), kCard + "/Stars/Star_" + std::to_string(i)));
        EXPECT_EQ(text_at(run.engine(), kCard + "/Result/Time"),
                  "TIME " + format_clock(first_time, true));
        // The records are written after the complete panel's own lines, in the same frame.
        auto rec_lines = run.lines_with("\"ev\":\"records\"");
        ASSERT_EQ(rec_lines.size(), 1u);
        EXPECT_NE(rec_lines[0].find("\"medal\":\"gold\",\"best\":"), std::string::npos)
            << rec_lines[0];
        EXPECT_NE(rec_lines[0].find("\"new_best\":true"), std::string::npos) << rec_lines[0];
        auto panel = run.lines_with("/Complete_Panel/Card/Coins/Amount");
        ASSERT_EQ(panel.size(), 1u);
        // An equal "f" puts both lines in one frame; their positions in the journal then settle
        // the order within it. The search compares whole lines, so both lists were first checked
        // to hold exactly one.
        EXPECT_EQ(nlohmann::json::parse(panel[0])["f"], nlohmann::json::parse(rec_lines[0])["f"]);
        EXPECT_LT(std::find(run.journal.begin(), run.journal.end(), panel[0]),
                  std::find(run.journal.begin(), run.journal.end(), rec_lines[0]));
        // The ghost: 20 samples a second from the countdown's start to the completion.
        auto ghost = parse_ghost(read_all(ghost_path(file, kParkingOne, 0)));
        ASSERT_TRUE(ghost) << ghost_path(file, kParkingOne, 0);
        first_ghost = *ghost;
        // The comparison is exact on purpose: the same time went through two text files and must
        // come back as the same double from both.
        EXPECT_EQ(ghost->time, first_time);
        EXPECT_NEAR(ghost->duration(), first_time, 1.0 / Ghost::kRate);
        // The first sample is at time zero, hence the one added. A time of 30.34 s gives
        // floor(606.8) + 1 = 607 samples, the last at 30.30 s, less than one sample interval
        // before the end.
        EXPECT_EQ(ghost->samples.size(),
                  static_cast<std::size_t>(std::floor(first_time * Ghost::kRate)) + 1);
        // The recording must follow the truck; a ghost that stayed at the start would still pass
        // the count above.
        EXPECT_GT(distance(ghost->samples.front().position, ghost->samples.back().position), 20.0f);
        EXPECT_FALSE(ghost->checkpoints.empty());
        EXPECT_TRUE(run.lines_with("ghost").empty()) << "the ghost adds nothing to the journal";
    }
    {
        GameRun run("Gameplay", {{"level", kParkingOne}}, true, file.string());
        ASSERT_TRUE(run.started);
        // A slower drive: the truck waits 40 s at the start before the autopilot takes it on.
        run.game().autopilot().set_enabled(false);
        run.run_for(40);
        run.game().autopilot().set_enabled(true);
        DriveResult r = autopilot_level(run, kParkingOne);
        ASSERT_TRUE(r.completed);
        run.run_for(1.0 / 60);
        auto parsed = parse_records(read_all(file));
        ASSERT_TRUE(parsed);
        const Record& rec = parsed->at({kParkingOne, 0});
        EXPECT_EQ(rec.best_time, first_time);
        EXPECT_EQ(rec.medal, Medal::Gold);
        EXPECT_FALSE(shown(run.engine(), kCard + "/New_Best"));
        // The card shows the kept record beside this run's own time, so Best must equal the first
        // time and Time must differ from it.
        EXPECT_EQ(text_at(run.engine(), kCard + "/Result/Best"),
                  "BEST " + format_clock(first_time, true));
        EXPECT_NE(text_at(run.engine(), kCard + "/Result/Time"),
                  "TIME " + format_clock(first_time, true));
        auto rec_lines = run.lines_with("\"ev\":\"records\"");
        // A run that improves nothing still journals one records line, marked as no new best.
        ASSERT_EQ(rec_lines.size(), 1u);
        EXPECT_NE(rec_lines[0].find("\"new_best\":false"), std::string::npos) << rec_lines[0];
        // The slower run raced the first one's ghost, behind it at every checkpoint, and did not
        // replace it.
        const GhostRecorder* ghosts = run.engine().system<GhostRecorder>();
        // Both the rival and the gap can be absent, so these checks stop the test before the gap
        // is dereferenced.
        ASSERT_TRUE(ghosts && ghosts->rival());
        ASSERT_TRUE(ghosts->last_gap());
        // Checkpoints count from zero, so with four of them the last gap belongs to number 3. The
        // first run has already shown that the list isn't empty.
        EXPECT_EQ(ghosts->last_gap()->checkpoint,
                  static_cast<int>(first_ghost.checkpoints.size()) - 1);
        // A positive gap means behind the ghost. The 40 s wait accounts for it, and the limit of
        // 30 leaves ten seconds for differences between the two drives.
        EXPECT_GT(ghosts->last_gap()->seconds, 30);
        // Putting both ghosts through format_ghost lets one text comparison cover everything the
        // file stores.
        EXPECT_EQ(format_ghost(*parse_ghost(read_all(ghost_path(file, kParkingOne, 0)))),
                  format_ghost(first_ghost));
    }
}

TEST(Records, AGhostOfAnotherVersionIsRefusedAndReplaced) {
    TempDir tmp;
    const fs::path file = tmp.path / "records.json";
    const fs::path ghost = ghost_path(file, kParkingOne, 0);
    // An output stream creates no directories, so the ghost's own must exist before the file is
    // written.
    fs::create_directories(ghost.parent_path());
    std::ofstream(ghost) << R"({"haulage_ghost": 2, "samples": []})";
    GameRun run("Gameplay", {{"level", kParkingOne}}, true, file.string());
    ASSERT_TRUE(run.started);
    std::vector<std::string> log;
    // The sink is added once the run has started, so it catches the refusal only if that is logged
    // after this point.
    run.engine().log().add_sink([&](LogLevel, std::string_view line) { log.emplace_back(line); });
    ASSERT_TRUE(autopilot_level(run, kParkingOne).completed);
    run.run_for(1.0 / 60);
    // A refused ghost isn't raced: the level is completed with no rival.
    EXPECT_EQ(run.engine().system<GhostRecorder>()->rival(), nullptr);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
        return l ==
               ghost.string() +
                   ": refused the ghost: version 2, this game reads version 1; the next completed "
                   "run replaces it";
    }));
    auto kept = parse_ghost(read_all(ghost));
    ASSERT_TRUE(kept) << read_all(ghost);
    EXPECT_EQ(kept->level, kParkingOne);
    // At 20 samples a second, more than 100 samples means at least 5 s of driving, so the empty
    // list written above is gone.
    EXPECT_GT(kept->samples.size(), 100u);
}

TEST(Records, ADamagedFileGoesAsideAndTheProgressIsUntouched) {
    TempDir tmp;
    // The first text breaks off inside the array and isn't valid JSON; the second is valid but has
    // an unsupported version. Both must be treated alike.
    for (const char* damaged :
         {"{\"haulage_records\": 1, \"records\": [", "{\"haulage_records\": 7, \"records\": []}"}) {
        const fs::path file = tmp.path / "records.json";
        std::ofstream(file) << damaged;
        GameRun run("Gameplay", {{"level", kParkingOne}, {"Points", 250}}, false, file.string());
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(fs::exists(file)) << damaged;
        // The damaged text is kept byte for byte under the new name.
        EXPECT_EQ(read_all(tmp.path / "records.json.corrupt"), damaged);
        EXPECT_EQ(read_all(run.dir() / "prefs.json"),
                  "{\"haulage_prefs\":1,\"values\":{\"Points\":250,\"level\":10}}");
        EXPECT_FALSE(fs::exists(run.dir() / "prefs.json.corrupt"));
        // Without this the next turn could find the previous turn's file and pass on it.
        fs::remove(tmp.path / "records.json.corrupt");
    }
}

TEST(Records, LevelTilesShowTheBestMedalAndTimeOfEveryTruck) {
    TempDir tmp;
    const fs::path file = tmp.path / "records.json";
    RecordMap m;
    // Level 1 has records from two trucks, and its tile takes the best of each value separately:
    // the gold from truck 2, and the time from truck 0, whose 142.7 s reads 2:22.7.
    m[{1, 0}] = Record{142.7, 1, Medal::Silver, "2026-12-25"};
    m[{1, 2}] = Record{150.2, 0, Medal::Gold, "2026-12-25"};
    m[{10, 0}] = Record{30.34, 0, Medal::Bronze, "2026-12-25"};
    std::ofstream(file) << format_records(m);
    GameRun run("MainMenu", {{"LevelsUnlocked", 3}, {"LevelsUnlocked_1", 11}}, false,
                file.string());
    ASSERT_TRUE(run.started);
    run.run_for(0.5);
    const std::string cargo = "/Canvas/Level_Selection_Panel",
                      parking = "/Canvas/Level_Selection_Panel_1";
    // The panels are switched on directly instead of by clicks through the menu, then given a
    // tenth of a second to run before their labels are read.
    for (const std::string& panel : {cargo, parking})
        run.engine().find_path(panel)->set_active(true);
    run.run_for(0.1);
    struct Case {
        std::string tile, medal, best;
    };
    // Level 2 has no record, so its labels must exist and be empty. The second panel starts at
    // level 10, so that level is its tile 0.
    for (const Case& c :
         {Case{cargo + "/1/Open", "\u2605 GOLD", "2:22.7"}, Case{cargo + "/2/Open", "", ""},
          Case{parking + "/0/Open", "\u2605 BRONZE", "0:30.3"}}) {
        EXPECT_EQ(text_at(run.engine(), c.tile + "/Medal"), c.medal) << c.tile;
        EXPECT_EQ(text_at(run.engine(), c.tile + "/Best"), c.best) << c.tile;
    }
}

TEST(Records, FileFormatAndMedals) {
    RecordMap m;
    m[{3, 1}] = Record{83.42, 1, Medal::Silver, "2026-12-25"};
    m[{10, 0}] = Record{30.5, 0, Medal::Gold, "2026-01-02"};
    auto back = parse_records(format_records(m));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ(back->at({3, 1}).best_time, 83.42);
    EXPECT_EQ(back->at({3, 1}).medal, Medal::Silver);
    EXPECT_EQ(back->at({10, 0}).date, "2026-01-02");

    // Bad entries are left out one by one; the rest is kept.
    std::vector<std::string> dropped;
    // Only the first entry stays. The second repeats its level and truck and is dropped although
    // 80 s is faster; the others have a negative time, an unknown medal and a date that isn't one.
    auto some = parse_records(R"({"haulage_records": 1, "records": [
        {"level": 0, "truck": 0, "best_time": 90, "fewest_penalties": 0, "medal": "gold", "date": "2026-12-25"},
        {"level": 0, "truck": 0, "best_time": 80, "fewest_penalties": 0, "medal": "gold", "date": "2026-12-25"},
        {"level": 1, "truck": 0, "best_time": -3, "fewest_penalties": 0, "medal": "gold", "date": "2026-12-25"},
        {"level": 2, "truck": 0, "best_time": 60, "fewest_penalties": 0, "medal": "platinum", "date": "2026-12-25"},
        {"level": 3, "truck": 0, "best_time": 60, "fewest_penalties": 0, "medal": "none", "date": "today"}]})",
                              nullptr, &dropped);
    ASSERT_TRUE(some);
    EXPECT_EQ(some->size(), 1u);
    EXPECT_EQ(some->at({0, 0}).best_time, 90);
    EXPECT_EQ(dropped.size(), 4u);
    std::string error;
    // Another version refuses the whole file, unlike a bad entry, and the error names the version.
    EXPECT_FALSE(parse_records(R"({"haulage_records": 2, "records": []})", &error));
    EXPECT_NE(error.find("version 2"), std::string::npos) << error;
    EXPECT_FALSE(parse_records("", &error));

    // Each target is a time and a number of penalties, both inclusive, and a medal needs both. At
    // 80.01 s gold is missed by time alone; 60 s with one penalty is fast enough for gold but gets
    // silver, and with two penalties bronze.
    const MedalTarget gold{80, 0}, silver{110, 1}, bronze{150, 3};
    struct Case {
        double seconds;
        int penalties;
        Medal want;
    };
    for (const Case& c :
         {Case{80, 0, Medal::Gold}, Case{80.01, 0, Medal::Silver}, Case{60, 1, Medal::Silver},
          Case{60, 2, Medal::Bronze}, Case{150, 3, Medal::Bronze}, Case{151, 0, Medal::None}})
        EXPECT_EQ(medal_for(gold, silver, bronze, c.seconds, c.penalties), c.want)
            << c.seconds << " s, " << c.penalties;
    EXPECT_EQ(format_clock(80, false), "1:20");
    EXPECT_EQ(format_clock(83.46, true), "1:23.5");
    // Rounding comes before the split into minutes and seconds: 59.96 becomes 60.0 and carries
    // over, where splitting first would give 0:60.0.
    EXPECT_EQ(format_clock(59.96, true), "1:00.0");
}

TEST(Records, GhostFileFormat) {
    Ghost g;
    g.level = 3;
    g.truck = 1;
    // At 20 samples a second, 0.1 s needs exactly the three samples below, at 0, 0.05 and 0.1 s,
    // and the checkpoint falls on the middle one.
    g.time = 0.1;
    g.checkpoints = {0.05};
    g.samples = {{{0, 0, 0}, {}, 0, 0},
                 {{1, 0, 2}, Quat::axis_angle({0, 1, 0}, 1.0f), 0.2f, 3},
                 {{2, 0, 4}, Quat::axis_angle({0, 1, 0}, 2.0f), 0.4f, 6}};
    auto back = parse_ghost(format_ghost(g));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samples.size(), 3u);
    EXPECT_EQ(back->checkpoints, g.checkpoints);
    // Between samples: position, steering and roll linearly, rotation by slerp.
    const GhostPose mid = back->pose_at(0.05 + 0.05 / 4);
    EXPECT_NEAR(mid.position.x, 1.25f, 1e-3f);
    EXPECT_NEAR(mid.spin, 3.75f, 1e-3f);
    EXPECT_NEAR(angle_deg(mid.rotation, Quat::axis_angle({0, 1, 0}, 1.25f)), 0.0f, 0.1f);
    EXPECT_EQ(back->pose_at(9).position.x, 2.0f);  // past the end: the last pose
    EXPECT_EQ(gap_text(-2.44), "-2.4 s");
    EXPECT_EQ(gap_text(1.06), "+1.1 s");
    // A gap that rounds to zero takes the plus sign, never "-0.0"; one over a minute, as in the
    // next line, stays in seconds.
    EXPECT_EQ(gap_text(-0.04), "+0.0 s");
    EXPECT_EQ(gap_text(-62.5), "-62.5 s");

    struct Case {
        const char* text;
        const char* why;
    };
    // After the wrong version and the text that isn't JSON, each file breaks one rule: a rate
    // other than 20, a checkpoint at 2 s in a run of 1 s, a rotation of zero length, and no
    // samples. The error must name the part at fault, for a sample by its position in the list.
    for (
        const Case& c :
        {Case{"{\"haulage_ghost\": 2}", "version 2"}, Case{"not json", "parse"},
         Case{
             R"({"haulage_ghost":1,"level":0,"truck":0,"rate":10,"time":1,"checkpoints":[],"samples":[[0,0,0,0,0,0,1,0,0]]})",
             "rate"},
         Case{
             R"({"haulage_ghost":1,"level":0,"truck":0,"rate":20,"time":1,"checkpoints":[2],"samples":[[0,0,0,0,0,0,1,0,0]]})",
             "checkpoints"},
         Case{
             R"({"haulage_ghost":1,"level":0,"truck":0,"rate":20,"time":1,"checkpoints":[],"samples":[[0,0,0,0,0,0,0,0,0]]})",
             "/samples/0"},
         Case{
             R"({"haulage_ghost":1,"level":0,"truck":0,"rate":20,"time":1,"checkpoints":[],"samples":[]})",
             "samples"}}) {
        std::string error;
        EXPECT_FALSE(parse_ghost(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
    }
}

}  // namespace
}  // namespace hl::test
