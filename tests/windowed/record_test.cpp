// --record: a windowed run of the shipped game, played with the mouse, the
// keyboard and the settings' control scheme, is written as a scenario that
// a headless run replays to the same journal.
#include <fstream>
#include <sstream>

#include "app/game.h"
#include "app/scenario_run.h"
#include "app/windowed/player_tools.h"
#include "app/windowed/recorder.h"
#include "windowed/tools_fixture.h"

namespace hl::test {

namespace {

/// The journal of `scenario` played headless on the shipped game.
std::vector<std::string> replay_headless(const fs::path& scenario, const fs::path& dir) {
    app::Options o;
    o.headless = true;
    o.scenario = scenario.string();
    o.prefs = (dir / "replay_prefs.json").string();
    o.width = ToolsGame::kWidth;
    o.height = ToolsGame::kHeight;
    std::vector<std::string> journal;
    app::Game game(o);
    game.engine().journal().set_omit_real_time(true);
    game.engine().journal().add_listener([&](const std::string& l) { journal.push_back(l); });
    EXPECT_TRUE(game.start());
    EXPECT_EQ(app::play_scenario(game, [&] { game.frame(to_us(o.dt)); }), 0);
    return journal;
}

}  // namespace

TEST(Recorder, WordsAreQuotedAsTheScenarioReaderWantsAndWaitsCountFrames) {
    using app::Recorder;
    EXPECT_EQ(Recorder::word("/Canvas/Play"), "/Canvas/Play");
    EXPECT_EQ(Recorder::word("Left Shift"), "\"Left Shift\"");
    EXPECT_EQ(Recorder::word(R"(a"b\c)"), R"("a\"b\\c")");
    EXPECT_EQ(Recorder::word(""), "\"\"");
    EXPECT_EQ(Recorder::wait_line(60, 16667), "wait 1.000020");
    EXPECT_EQ(Recorder::wait_line(3, 16667), "wait 0.050001");

    const fs::path file =
        fs::temp_directory_path() / ("haulage_rec_" + std::to_string(::getpid()) + ".txt");
    {
        Recorder r(file.string(), 16667, "a header");
        r.frame_done();
        r.key("Left Shift", true);  // after the first frame: no wait
        for (int i = 0; i < 3; ++i) r.frame_done();
        r.press(true, "/Canvas/Gas");
        r.frame_done();
        r.press(false, "/Canvas/Gas");
        for (int i = 0; i < 10; ++i) r.frame_done();
        ASSERT_TRUE(r.finish());
    }
    // The replay runs one frame after its last command: 1 + 3 + 1 + 9 + 1 = 15 frames.
    EXPECT_EQ(
        read(file),
        "# a header\nkey \"Left Shift\" down\nwait 0.050001\ndown /Canvas/Gas\nwait 0.016667\n"
        "up /Canvas/Gas\nwait 0.150003\n");
    std::string error;
    auto parsed = Scenario::load(file.string(), &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->commands().size(), 6u);
    fs::remove(file);
}

class RecordTest : public ToolsTest {};

TEST_F(RecordTest, AWindowedRunReplaysHeadlessToTheSameJournal) {
    fs::path recording;
    auto g = open([&](app::Options& o, const fs::path& dir) {
        recording = dir / "run.scenario";
        o.record = recording.string();
        // The driving controls on the steering wheel, which the app puts
        // on the level's control set: a call the recording must carry.
        std::ofstream(dir / "config" / "haulage" / "settings.json") << R"({"controlScheme": 2})";
    });
    if (!g) return;
    g->frames(1);  // the first frame, as run() has before any input
    g->frames(20);
    g->click("/Canvas/MainMenu_Panel/Play", 3);
    g->frames(20);
    // A press on the next button let go off it: no click, and none replayed.
    const Rect next = g->rect("/Canvas/Truck_Selection_Panel/Next");
    g->mouse(true, g->cx(next), g->cy(next));
    g->frames(2);
    g->mouse(false, 5, 5);
    g->frames(10);
    g->click("/Canvas/Truck_Selection_Panel/Select_btn");
    g->frames(20);
    g->click("/Canvas/Mode_Selection_Panel/Cargo");
    g->frames(20);
    g->click("/Canvas/Level_Selection_Panel/0");
    g->frames(280);  // the level's opening
    g->key(SDLK_UP, true);
    g->frames(60);
    g->key(SDLK_LEFT, true);
    g->frames(15);
    g->key(SDLK_LEFT, false);
    g->key(SDLK_UP, false);
    g->frames(10);
    g->key(SDLK_ESCAPE, true);  // pause
    g->key(SDLK_ESCAPE, false);
    g->frames(20);
    g->key(SDLK_ESCAPE, true);  // and resume
    g->key(SDLK_ESCAPE, false);
    g->frames(30);
    ASSERT_TRUE(g->app().finish_recording());
    g->close();  // the scene is left, as at the end of the replay
    const std::vector<std::string> windowed = g->journal;

    const std::string text = read(recording);
    for (const char* want :
         {"down /Canvas/MainMenu_Panel/Play\n", "up /Canvas/MainMenu_Panel/Play\n",
          "# released off /Canvas/Truck_Selection_Panel/Next: no click\n", "key Up down\n",
          "key Left up\n", "VehicleControls.SetControlScheme 2\n", "click /Canvas/"})
        EXPECT_NE(text.find(want), std::string::npos) << "the recording lacks " << want << ":\n"
                                                      << text;
    EXPECT_EQ(text.find("up /Canvas/Truck_Selection_Panel/Next"), std::string::npos) << text;

    const std::vector<std::string> headless = replay_headless(recording, g->dir());
    ASSERT_GT(windowed.size(), 50u);
    EXPECT_EQ(std::count_if(windowed.begin(), windowed.end(),
                            [](const std::string& l) {
                                return l.find(R"("ev":"fault")") != std::string::npos;
                            }),
              0);
    // Line by line, so a difference shows where it starts.
    for (std::size_t i = 0; i < std::min(windowed.size(), headless.size()); ++i)
        ASSERT_EQ(windowed[i], headless[i]) << "line " << i << "; the recording:\n" << text;
    EXPECT_EQ(windowed.size(), headless.size())
        << "first extra line: "
        << (windowed.size() < headless.size()   ? headless[windowed.size()]
            : headless.size() < windowed.size() ? windowed[headless.size()]
                                                : std::string());
}

}  // namespace hl::test

namespace hl::test {

// The shipped main menu and pause panel each have a settings button a
// player can press; headless, the press is journaled and nothing else.
// A scenario's screenshot writes under the working folder or the screenshot
// folder; before, any path was written and its folders made.
TEST(ScenarioScreenshots, StayUnderTheWorkingOrTheScreenshotFolder) {
    const fs::path root =
        fs::temp_directory_path() / ("haulage_shots_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    fs::create_directories(root / "shots");
    fs::create_directory_symlink("/tmp", root / "work" / "out");
    const fs::path here = root / "work", shots = root / "shots";
    struct Row {
        std::string file;
        bool allowed;
    };
    for (const Row& r :
         {Row{"a.png", true}, Row{"sub/dir/a.png", true}, Row{(shots / "a.png").string(), true},
          Row{"../a.png", false}, Row{"sub/../../a.png", false}, Row{"/tmp/a.png", false},
          Row{(shots / ".." / "a.png").string(), false},
          Row{"out/a.png", false}}) {  // a link that leads out
        std::string why;
        auto p = app::scenario_screenshot_path(r.file, here, shots, &why);
        EXPECT_EQ(p.has_value(), r.allowed) << r.file << ": " << why;
        if (!r.allowed) {
            EXPECT_NE(why.find("screenshot \"" + r.file + "\" is refused"), std::string::npos)
                << why;
        }
    }
    fs::remove_all(root);
}

TEST(ShippedScenes, TheMainMenuAndThePausePanelHaveASettingsButton) {
    const fs::path dir =
        fs::temp_directory_path() / ("haulage_shipped_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("HAULAGE_CONTENT", HL_SOURCE_DIR "/content", 1);
    std::ofstream(dir / "run.scenario") << "wait 0.2\n"
                                           "click /Canvas/MainMenu_Panel/Settings\n"
                                           "click /Canvas/MainMenu_Panel/Play\n"
                                           "click /Canvas/Truck_Selection_Panel/Select_btn\n"
                                           "click /Canvas/Mode_Selection_Panel/Cargo\n"
                                           "click /Canvas/Level_Selection_Panel/0\n"
                                           "wait 5\n"
                                           "call /GP_Manager GP_Manager.Gp_Manager Paused\n"
                                           "wait 0.2\n"
                                           "click /Canvas/Paused_Panel/Card/Settings\n";
    std::vector<std::string> journal = replay_headless(dir / "run.scenario", dir);
    int opens = 0;
    for (const std::string& l : journal) {
        opens +=
            l.find(R"("ev":"settings","op":"open","path":"/Canvas/MainMenu_Panel/Settings")") !=
            std::string::npos;
        opens +=
            l.find(R"("ev":"settings","op":"open","path":"/Canvas/Paused_Panel/Card/Settings")") !=
            std::string::npos;
    }
    EXPECT_EQ(opens, 2);
    fs::remove_all(dir);
}

}  // namespace hl::test
