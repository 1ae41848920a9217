// Each scenario verb on the UI fixture, and the lines that stop a run.
#include "platform/scenario/scenario.h"

#include <gtest/gtest.h>

#include "platform/physics/rigidbody.h"
#include "platform/ui/ui_system.h"
#include "probe.h"
#include "support/harness.h"

namespace hl {
namespace {

// Members are built in order, so `h` exists before `ui` takes its engine, and `ui` is destroyed
// first. `game` points at the script the loaded scene owns, which lets tests read what a run did
// to it.
class Scenarios : public ::testing::Test {
  protected:
    // The script classes are registered before the load, because the scene file binds them by
    // name. The result of `find_path` is used unchecked, so the fixture must hold `/Game` with a
    // Probe.
    void SetUp() override {
        test::register_test_classes();
        load_scene_file(h.engine, std::string(HL_TEST_DATA) + "/fixtures/ui.json");
        game = h.engine.find_path("/Game")->get<test::Probe>();
    }
    // Parses under the fixed name `run.txt`, which is why the expected messages begin with it. A
    // text that does not parse fails the test and returns a failed result with 0 frames, so `s` is
    // not dereferenced when empty.
    ScenarioResult play(const std::string& text, const ScenarioHooks& hooks = {}) {
        std::string error;
        auto s = Scenario::parse(text, "run.txt", &error);
        EXPECT_TRUE(s) << error;
        if (!s) return {false, error, 0};
        // Each frame the run asks for advances 16667 us, about 1/60 s, so waits depend on this
        // step and not on the wall clock.
        return s->play(
            h.engine, [&] { h.engine.frame(16667); }, hooks);
    }
    test::Harness h;
    UiSystem ui{h.engine};
    test::Probe* game = nullptr;
};

TEST_F(Scenarios, MalformedLinesAreRejectedBeforeTheRun) {
    struct Row {
        // A view with its own length lets a row hold a NUL: `"wait 1\0"` with length 7 keeps the
        // last byte, where a plain C string would end at 6.
        std::string_view text;
        const char* expected;
    };
    const Row rows[] = {
        {"wait 1\n\n  # a comment\npress /UI/Back",
         "run.txt:4: unknown command \"press\"; the commands are wait, "
         "click, down, up, key, call, teleport, autopilot, screenshot"},
        {"wait soon",
         "run.txt:1: expected \"wait SECONDS\" with a number of seconds of 0 or more, got "
         "\"soon\""},
        {"wait -1",
         "run.txt:1: expected \"wait SECONDS\" with a number of seconds of 0 or more, got \"-1\""},
        {"click /UI/My Button",
         "run.txt:1: expected \"click PATH\" (quote a path that has spaces)"},
        {"key Space pressed",
         "run.txt:1: expected \"key NAME down\" or \"key NAME up\", got \"pressed\""},
        {"call /Game Say hi", "run.txt:1: expected \"Class.Operation\", got \"Say\""},
        {"autopilot maybe",
         "run.txt:1: expected \"autopilot on\" or \"autopilot off\", got \"maybe\""},
        {"teleport /A",
         "run.txt:1: expected \"teleport PATH TO_PATH\" (quote a path that has spaces)"},
        {"click \"/UI/Back", "run.txt:1: a quote is not closed"},
        // Control bytes are refused with their line, and never echoed raw.
        {"wait 1\nclick /UI/\x1b[2JBack",
         "run.txt:2: a control character (\\x1b at column 11) has no place in a "
         "scenario"},
        {std::string_view("wait 1\0", 7),
         "run.txt:1: a control character (\\x00 at column 7) has no place in a scenario"},
        {"# \x7f in a comment",
         "run.txt:1: a control character (\\x7f at column 3) has no place in a scenario"},
        // An unknown verb or a bad argument is quoted escaped.
        {"wait \xff",
         "run.txt:1: expected \"wait SECONDS\" with a number of seconds of 0 or more, got "
         "\"\\xff\""},
    };
    for (const Row& r : rows) {
        std::string error;
        EXPECT_FALSE(Scenario::parse(r.text, "run.txt", &error));
        EXPECT_EQ(error, r.expected);
    }
}

// A line of only a vertical tab, a form feed or a stray carriage return once
// crashed the parser; every kind of blank separates words.
TEST_F(Scenarios, EveryKindOfBlankIsBlank) {
    // The first five texts hold nothing but blanks and must give no commands, so the inner loop
    // has nothing to check for them. The last one must split into the verb `wait` and the argument
    // `1`.
    for (const char* text : {"\v", "\f", "\r", "\r\r\n", " \t\v\f\r", "\vwait\f1\r"}) {
        std::string error;
        auto s = Scenario::parse(text, "run.txt", &error);
        ASSERT_TRUE(s) << error;
        for (const ScenarioCommand& c : s->commands()) {
            EXPECT_EQ(c.verb, "wait");
            EXPECT_EQ(c.args, std::vector<std::string>{"1"});
        }
    }
}

TEST_F(Scenarios, AFileThatIsNotRegularIsRefusedAtOnce) {
    std::string error;
    // `/dev/zero` has no end, so the refusal has to come from the kind of file and not from
    // reading it.
    EXPECT_FALSE(Scenario::load("/dev/zero", &error));
    EXPECT_EQ(error, "/dev/zero: is not a regular file");
    EXPECT_FALSE(Scenario::load(HL_TEST_DATA, &error));
    EXPECT_EQ(error, std::string(HL_TEST_DATA) + ": is a folder, not a file");
    EXPECT_FALSE(Scenario::load("/nonexistent/run.txt", &error));
    EXPECT_EQ(error, "/nonexistent/run.txt: no such file");
}

TEST_F(Scenarios, WaitRunsFramesOfRealTime) {
    ScenarioResult r = play("wait 0.5\nwait 0");
    // At 16667 us a frame, 29 frames make 483343 us, still short of half a second, and 30 make
    // 500010 us. `wait 0` adds no frames of its own.
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.frames, 32)
        << "the first frame, 30 frames of 1/60 s, and one after the last command";
    // The clock stands one step behind the frame count: 32 frames were run, but 31 * 16667 =
    // 516677 us have passed.
    EXPECT_EQ(h.engine.clock().real_us(), 31 * 16667);
}

TEST_F(Scenarios, ClickDownAndUpPressLikeAFinger) {
    // The wait keeps the pedal held across several frames, so press and release arrive as separate
    // events and each is logged once.
    ScenarioResult r = play("click /Top/Banner\ndown /UI/Pedal\nwait 0.1\nup /UI/Pedal");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(game->said, std::vector<std::string>{"banner"});
    EXPECT_EQ(h.count({"down Pedal"}), 1);
    EXPECT_EQ(h.count({"up Pedal"}), 1);
}

TEST_F(Scenarios, ARunStopsAtTheFirstCommandThatCannotBeDone) {
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"wait 0\nclick /UI/Panel/Close\nclick /Top/Banner",
         "run.txt:2: /UI/Panel/Close is hidden"},
        {"click /UI/Back", "run.txt:1: /UI/Back is covered by /Top/Banner at (640, 360)"},
        {"click /UI/Bakc", "run.txt:1: no object at \"/UI/Bakc\": \"/UI\" has no child \"Bakc\""},
        {"teleport /Game Game",
         "run.txt:1: \"Game\" is not a path; paths start at the scene root, as \"/Canvas/Panel\""},
        {"call /UI Probe.Hit", "run.txt:1: /UI has no Probe component"},
        {"call /Game Probe.Hop", "run.txt:1: Probe has no operation \"Hop\""},
        {"call /Game Probe.Step two",
         "run.txt:1: Probe.Step takes an integer argument, got \"two\""},
        {"call /Game Probe.Hit 3", "run.txt:1: Probe.Hit takes no argument"},
    };
    for (const Row& r : rows) {
        ScenarioResult res = play(r.text);
        EXPECT_FALSE(res.ok) << r.text;
        EXPECT_EQ(res.message, r.expected);
    }
    // A click on the banner would have added `banner` to this list, so an empty list shows the
    // first row stopped at its second line.
    EXPECT_TRUE(game->said.empty()) << "nothing after a failed command ran";
}

TEST_F(Scenarios, CallPassesEachKindOfArgument) {
    game->speed = 2;
    // The quoted text must arrive as one argument without its quotes. Scale turns the speed of 2
    // into 2 * 1.5 = 3, which a float holds exactly, so plain equality works below.
    ScenarioResult r = play(
        "call /Game Probe.Hit\ncall /Game Probe.Say \"two words\"\ncall /Game Probe.Step -3\n"
        "call /Game Probe.Scale 1.5");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(game->hits, 1);
    EXPECT_EQ(game->said, std::vector<std::string>{"two words"});
    EXPECT_EQ(game->count, -3);
    EXPECT_EQ(game->speed, 3.0f);
}

TEST_F(Scenarios, KeysTeleportAutopilotAndScreenshots) {
    Object& game_obj = *h.engine.find_path("/Game");
    // The body starts out moving, so the zero velocity checked after the teleport is an effect of
    // the command and not the starting state.
    game_obj.add<RigidBody>().set_velocity({0, 0, 9});
    h.engine.find_path("/Top")->set_position({4, 5, 6});
    std::vector<bool> pilot;
    ScenarioHooks hooks;
    hooks.autopilot = [&](bool on) { pilot.push_back(on); };
    // The screenshot hook is still unset here and the run must succeed all the same. Space is
    // never let go, so it still reads as held afterwards.
    ScenarioResult r =
        play("key Space down\nteleport /Game /Top\nautopilot on\nautopilot off\nscreenshot a.png",
             hooks);
    EXPECT_TRUE(r.ok) << r.message << " (headless, screenshots are skipped)";
    EXPECT_TRUE(h.engine.input().key("Space"));
    EXPECT_EQ(game_obj.position(), (Vec3{4, 5, 6}));
    EXPECT_EQ(game_obj.get<RigidBody>()->velocity(), (Vec3{0, 0, 0})) << "a teleported body stops";
    EXPECT_EQ(h.count({"\"ev\":\"move\"", "/Game"}), 1);
    EXPECT_EQ(pilot, (std::vector<bool>{true, false}));

    // A hook that returns false fails its command, and the text it leaves in `why` becomes the
    // message behind the file name and line.
    hooks.screenshot = [](const std::string& file, std::string* why) {
        *why = "cannot write " + file;
        return false;
    };
    EXPECT_EQ(play("screenshot /nope/a.png", hooks).message, "run.txt:1: cannot write /nope/a.png");
    EXPECT_TRUE(play("autopilot on").ok) << "accepted before the vehicle code fills the hook";
}

}  // namespace
}  // namespace hl
