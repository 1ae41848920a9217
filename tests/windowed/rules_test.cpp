// The windowed game's rules that need no window: which camera is drawn, the
// transition overlay's timeline, which objects make particles, and the
// settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/game.h"
#include "app/settings.h"
#include "app/windowed/effects.h"
#include "app/windowed/scene_index.h"
#include "app/windowed/transition.h"
#include "app/windowed/views.h"
#include "platform/scene/scene.h"
#include "support/harness.h"

namespace hl::test {
namespace {

// Takes the objects without their enclosing brackets, separated by commas, so that a test can join
// several pieces before they are wrapped into one scene.
std::string scene(const std::string& objects) {
    return R"({"scene": "T", "objects": [)" + objects + "]}";
}

struct CameraCase {
    const char* why;
    std::string objects;
    const char* expect;  // path, or "" for the default view
    app::CameraKind kind;
};

// Each row loads its scene into a fresh harness, so no camera is left over from the row before.
// The classes are registered first because the scenes name components by class.
TEST(CameraRule, PriorityFirstThenFollowCutSceneShowroomIdle) {
    app::register_all_classes();
    // The trailing comma lets further objects follow directly. The last row has the truck alone
    // and cuts the comma off, since JSON allows none before the closing bracket.
    const std::string truck = R"({"name": "Truck"},)";
    const CameraCase cases[] = {
        {"a follow camera with a target beats another camera of the same priority",
         truck + R"({"name": "Cut", "components": {"Camera": {}}},
                    {"name": "Follow", "components": {"Camera": {}, "VehicleCamera": {"target": "/Truck"}}})",
         "/Follow", app::CameraKind::Follow},
        {"a cut scene's camera of higher priority takes over",
         truck +
             R"({"name": "Follow", "components": {"Camera": {}, "VehicleCamera": {"target": "/Truck"}}},
                    {"name": "Cut", "components": {"Camera": {"priority": 10}}})",
         "/Cut", app::CameraKind::Scene},
        {"a hidden camera is no candidate",
         truck + R"({"name": "Follow", "components": {"VehicleCamera": {"target": "/Truck"}}},
                    {"name": "Cut", "active": false, "components": {"Camera": {"priority": 10}}})",
         "/Follow", app::CameraKind::Follow},
        {"a disabled camera component is no candidate",
         truck + R"({"name": "Follow", "components": {"VehicleCamera": {"target": "/Truck"}}},
                    {"name": "Cut", "components": {"Camera": {"priority": 10, "enabled": false}}})",
         "/Follow", app::CameraKind::Follow},
        {"the showroom orbit beats a follow camera with nothing to follow",
         truck + R"({"name": "Idle", "components": {"Camera": {}, "VehicleCamera": {}}},
                    {"name": "Orbit", "components": {"RotateAround": {"target": "/Truck"}}})",
         "/Orbit", app::CameraKind::Showroom},
        {"a minimap's camera never shows the main view",
         truck + R"({"name": "Map", "components": {"Camera": {"priority": 50}, "Minimap": {}}},
                    {"name": "Orbit", "components": {"RotateAround": {"target": "/Truck"}}})",
         "/Orbit", app::CameraKind::Showroom},
        {"equals go by scene order",
         R"({"name": "A", "components": {"Camera": {}}}, {"name": "B", "components": {"Camera": {}}})",
         "/A", app::CameraKind::Scene},
        {"no camera at all gives the default view", truck.substr(0, truck.size() - 1), "",
         app::CameraKind::Default},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.why);
        Harness h;
        load_scene_text(h.engine, scene(c.objects));
        app::SceneIndex index(h.engine);
        // The choice is made from the index, not from the scene itself, so the index is refreshed
        // after loading and before choosing.
        index.refresh();
        app::CameraChoice got = app::choose_camera(index);
        // An empty path stands for no object at all: the default view comes from no camera in the
        // scene, and the choice then holds a null pointer.
        EXPECT_EQ(got.object, c.expect[0] ? h.engine.find_path(c.expect) : nullptr);
        EXPECT_EQ(got.kind, c.kind);
    }
}

// The y rotation of 90 degrees gives a forward x of sin 90 = 1. That value comes out of
// trigonometry and gets a tolerance, while the position and the lens numbers are expected as
// written in the scene.
TEST(CameraRule, TheChosenCameraTakesItsObjectsPlaceAndLens) {
    app::register_all_classes();
    Harness h;
    load_scene_text(
        h.engine,
        scene(R"({"name": "Cut", "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0]},
                                         "components": {"Camera": {"fov": 35, "near": 0.5, "far": 700}}})"));
    app::SceneIndex index(h.engine);
    index.refresh();
    app::CameraChoice got = app::choose_camera(index);
    EXPECT_FLOAT_EQ(got.camera.position.x, 1);
    EXPECT_FLOAT_EQ(got.camera.position.z, 3);
    EXPECT_NEAR(got.camera.forward.x, 1, 1e-5) << "turned 90 degrees, it looks along +X";
    EXPECT_FLOAT_EQ(got.camera.fov_deg, 35);
    EXPECT_FLOAT_EQ(got.camera.near_clip, 0.5f);
    EXPECT_FLOAT_EQ(got.camera.far_clip, 700);
}

// The points fit a rise to black over 0.3 s, a hold, and a fall that is half done at 0.75 s and
// over by 1.0 s. The bar inside the panel comes in with the black but stays fully opaque while the
// black fades.
TEST(TransitionFade, EachShowingDipsToBlackOnItsOwnTimeline) {
    app::register_all_classes();
    Harness h;
    load_scene_text(
        h.engine,
        scene(R"({"name": "Black_Panel", "active": false, "children": [{"name": "Bar"}]})"));
    app::TransitionFade fade(h.engine);
    // The overlays are looked up once the scene is there. The panel counts although it is
    // inactive, and its child is not counted as an overlay of its own, hence exactly one.
    fade.scene_loaded(h.engine);
    ASSERT_EQ(fade.overlay_count(), 1u);
    Object& panel = *h.engine.find_path("/Black_Panel");
    Object& bar = *h.engine.find_path("/Black_Panel/Bar");
    h.frames(1);
    EXPECT_EQ(fade.black(), 0.0f);

    panel.set_active(true);
    h.frames(1, 1);  // the showing is seen at the end of this frame
    struct Point {
        double at;
        float black, bar;
    };
    const Point timeline[] = {{0.15, 0.5f, 0.5f}, {0.3, 1, 1}, {0.45, 1, 1},
                              {0.75, 0.5f, 1},    {1.0, 0, 1}, {3, 0, 1}};
    double t = 0;
    for (const Point& p : timeline) {
        // The table holds times since the showing was seen, but the harness is told how long to
        // run, so only the difference is passed: from 0.45 to 0.75 it runs 0.3 s.
        h.run_for(p.at - t, 1000);
        t = p.at;
        SCOPED_TRACE(t);
        EXPECT_NEAR(fade.black(), p.black, 0.02f);
        EXPECT_NEAR(fade.opacity(bar), p.bar, 0.02f);
    }
    // Hidden at the blackest point, the dip still ends as before.
    panel.set_active(false);
    // Hidden and shown again with no frame in between. The run then stops at 0.4 s, inside the
    // black hold, where the panel is hidden; 0.6 s more makes 1.0 s, the point at which the table
    // above has the black gone.
    panel.set_active(true);
    h.frames(1, 1);
    h.run_for(0.4, 1000);
    panel.set_active(false);
    h.run_for(0.6, 1000);
    EXPECT_NEAR(fade.black(), 0.0f, 0.02f);
}

// The overlay is the object the field points to, not the one that holds the field. The cover is
// inactive and has a name that says nothing, so the binding alone must mark it.
TEST(TransitionFade, ObjectsBoundToABlackPanelFieldAreOverlaysWhateverTheirName) {
    app::register_all_classes();
    Harness h;
    load_scene_text(
        h.engine,
        scene(R"({"name": "Hub", "components": {"GameManager": {"Black_Panel": "/Cover"}}},
                                       {"name": "Cover", "active": false})"));
    app::TransitionFade fade(h.engine);
    fade.scene_loaded(h.engine);
    EXPECT_TRUE(fade.is_overlay(*h.engine.find_path("/Cover")));
    EXPECT_FALSE(fade.is_overlay(*h.engine.find_path("/Hub")));
}

// Names are matched whatever their case, a tag can mark an object as well, and a ParticleEffect
// component overrides the name: the marked confetti makes sparks. A disabled component makes no
// effect.
TEST(Effects, WhichObjectsMakeParticles) {
    app::register_all_classes();
    Harness h;
    load_scene_text(h.engine,
                    scene(R"({"name": "Confetti_Pack"}, {"name": "Spark_HIT_Particle_Truck_1"},
        {"name": "PArticle_1"}, {"name": "Gate", "tag": "Check_point"}, {"name": "Crate"},
        {"name": "Confetti_Marked", "components": {"ParticleEffect": {"kind": "spark", "rate": 5, "burst": 3}}},
        {"name": "Switched_Off", "components": {"ParticleEffect": {"enabled": false}}})"));
    using K = frontend::ParticleKind;
    struct Case {
        const char* path;
        bool effect;
        K kind;
    };
    // The truck's name holds both Spark and Particle, and the more specific spark is expected over
    // the glow. In rows without an effect the kind is only a filler and is not compared.
    const Case cases[] = {
        {"/Confetti_Pack", true, K::Confetti},
        {"/Spark_HIT_Particle_Truck_1", true, K::Spark},
        {"/PArticle_1", true, K::Glow},
        {"/Gate", true, K::Glow},
        {"/Crate", false, K::Glow},
        {"/Confetti_Marked", true, K::Spark},
        {"/Switched_Off", false, K::Glow},
    };
    for (const Case& c : cases) {
        app::EffectLook look;
        EXPECT_EQ(app::effect_look(*h.engine.find_path(c.path), look), c.effect) << c.path;
        if (c.effect) {
            EXPECT_EQ(look.kind, c.kind) << c.path;
        }
    }
    app::EffectLook marked;
    // The burst of 3 is set on the component, so this shows that its numbers are taken over along
    // with its kind.
    app::effect_look(*h.engine.find_path("/Confetti_Marked"), marked);
    EXPECT_EQ(marked.burst, 3);

    app::Effects fx;
    Object& pack = *h.engine.find_path("/Confetti_Pack");
    app::EffectLook look;
    app::effect_look(pack, look);
    // An object is reported as seen before each update that should feed its effect. The first step
    // is only 0.01 s long, so the count is compared with the burst alone, before the stream adds
    // to it.
    fx.seen(pack, look);
    fx.update(0.01f);
    EXPECT_EQ(fx.particles().size(), static_cast<std::size_t>(look.burst))
        << "a burst as it is shown";
    // This update has no report before it. Particles already in the air may live on or die during
    // the next half second, so the count may fall but must not grow.
    fx.update(1.0f);  // no longer seen: its stream stops
    const std::size_t after = fx.particles().size();
    fx.update(0.5f);
    EXPECT_LE(fx.particles().size(), after);
}

// Gives each test an empty folder of its own. The process id in the name keeps test processes
// running at the same time apart, and the folder is cleared before the test as well, in case an
// earlier run left one behind.
class SettingsFile : public ::testing::Test {
  protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("haulage_settings_" + std::to_string(::getpid()));
    // Built from the folder's path, so it has to be declared after it: members are initialized in
    // the order of their declaration.
    std::filesystem::path file = dir / "settings.json";
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before the next line loads it. Binary mode keeps the bytes as given for the later
    // comparison.
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

// Three outcomes are told apart: a file taken as it is, without a warning; one that parses but has
// a bad value, which is kept aside and rewritten; and one that yields no settings object, which is
// kept aside with nothing written in its place.
TEST_F(SettingsFile, MissingGoodAndBadFiles) {
    struct Case {
        const char* why;
        const char* text;  // nullptr: no file
        bool fullscreen;
        float music;
        const char* place;  // named in the one warning; nullptr: no warning
        bool parsed;        // the file parsed, so the good values are written back
    };
    // The expected defaults come from a default-constructed object, so the table stays right when
    // a default changes.
    const app::Settings d;
    // Columns count from 1 and name the character at which reading failed. In "fullscreen = yes"
    // the f could begin false, so the u in column 2 is the first wrong one. In the second line of
    // the syntax error, the stray false ends in column 15. That row also reads fullscreen as true
    // before failing, yet expects the default: a file that does not parse gives no values at all.
    // A clamped number, such as 7 becoming 1, is no problem worth a warning.
    const Case cases[] = {
        {"no file: the defaults, silently", nullptr, d.fullscreen, d.music_volume, nullptr, false},
        {"values are read", R"({"fullscreen": true, "musicVolume": 0.25})", true, 0.25f, nullptr,
         false},
        {"out of range is clamped", R"({"musicVolume": 7})", d.fullscreen, 1.0f, nullptr, false},
        {"a wrong type keeps the default and the rest",
         R"({"fullscreen": "yes", "musicVolume": 0.5})", d.fullscreen, 0.5f,
         "/fullscreen: expected true or false", true},
        {"a whole number of the wrong kind", R"({"maxFps": "x", "musicVolume": 0.5})", d.fullscreen,
         0.5f, "/maxFps: expected a whole number from 0 to 1000", true},
        {"not JSON at all", "fullscreen = yes", d.fullscreen, d.music_volume, "line 1, column 2",
         false},
        {"an empty file", "", d.fullscreen, d.music_volume, "line 1, column 1", false},
        {"a list", "[]", d.fullscreen, d.music_volume,
         "top level: expected an object of settings, found an array", false},
        {"a syntax error on line 2", "{\"fullscreen\": true,\n  \"vsync\" false}", d.fullscreen,
         d.music_volume, "line 2, column 15", false},
        {"a number too large", "{\"musicVolume\":\n 1e999}", d.fullscreen, d.music_volume,
         "line 2, column 6: number overflow", false},
        {"control bytes are escaped", "{\"fullscreen\": \"\x1b[2J\"}", d.fullscreen, d.music_volume,
         "line 1, column 17", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The file and the .corrupt copy of the row before would otherwise be taken for results of
        // this one.
        for (const auto& e : std::filesystem::directory_iterator(dir))
            std::filesystem::remove(e.path());
        if (c.text) write(c.text);
        std::vector<std::string> problems;
        app::Settings s = app::Settings::load(file, &problems);
        EXPECT_EQ(s.fullscreen, c.fullscreen);
        EXPECT_FLOAT_EQ(s.music_volume, c.music);
        if (!c.place) {
            // The message is built only when the check fails, and then the list has a first entry
            // to show.
            EXPECT_TRUE(problems.empty()) << problems[0];
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        const std::string& p = problems[0];
        // A search that may match only at position 0 is a test for the beginning: the warning must
        // start with the file's path.
        EXPECT_EQ(p.rfind(file.string() + ": ", 0), 0u) << p;
        EXPECT_NE(p.find(c.place), std::string::npos) << p;
        // A raw escape byte from the file could drive the terminal in which the warning is
        // printed.
        EXPECT_EQ(p.find('\x1b'), std::string::npos) << p;
        // The file as it was is kept aside, byte for byte.
        std::ifstream aside(file.string() + ".corrupt");
        // The text is not null here: the one row without a file expects no warning and has left
        // the loop body above.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.text);
        // What could be read is what the file now holds.
        EXPECT_EQ(std::filesystem::exists(file), c.parsed);
        // Loading the rewritten file must give the same settings and no warning, so a bad value is
        // reported once and not at each start.
        if (c.parsed) {
            std::vector<std::string> again;
            EXPECT_EQ(app::Settings::load(file, &again).to_json(), s.to_json());
            EXPECT_TRUE(again.empty());
        }
    }
}

// The second number is the largest unsigned 64-bit value. Wrapped into a signed type it would be
// -1 and end up at 0, the bottom of the range, instead of at 1000, the top.
TEST_F(SettingsFile, WholeNumbersTooLargeForTheirTypeAreClampedNotWrapped) {
    for (const char* big : {"99999999999", "18446744073709551615"}) {
        write(std::string("{\"maxFps\": ") + big + "}");
        std::vector<std::string> problems;
        EXPECT_EQ(app::Settings::load(file, &problems).max_fps, 1000) << big;
        EXPECT_TRUE(problems.empty());
    }
}

// Opening a fifo for reading normally waits for a writer, and there is none here, so a load that
// did so would hang the test. Unlike a file with bad content, the fifo is not moved aside.
TEST_F(SettingsFile, AFileThatCannotBeReadStaysWhereItIsAndAFifoDoesNotBlock) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    std::vector<std::string> problems;
    app::Settings s = app::Settings::load(file, &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(
        problems[0].find(file.string() + ": is not a regular file; using the default settings"),
        std::string::npos)
        << problems[0];
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".corrupt"));
}

// A single entry in the folder after the save shows both that the old file was replaced and that
// no helper file stayed behind.
TEST_F(SettingsFile, SavingLeavesNoTemporaryFileAndReplacesTheOldOne) {
    write("{\"fullscreen\": false}");
    app::Settings s;
    s.fullscreen = true;
    std::string why;
    ASSERT_TRUE(s.save(file, &why)) << why;
    EXPECT_TRUE(app::Settings::load(file).fullscreen);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
    // A folder where the file should go: the save fails, saying why.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    // With an entry inside, the folder cannot be removed as an empty one could, so a save that
    // first cleared the way would fail as well.
    std::filesystem::create_directory(file / "inside");
    EXPECT_FALSE(s.save(file, &why));
    EXPECT_NE(why.find(file.string()), std::string::npos) << why;
}

// The numbers lie within their allowed ranges, since clamping on load would change them.
TEST_F(SettingsFile, SavedSettingsReadBackTheSame) {
    app::Settings s;
    s.fullscreen = true;
    s.effects_volume = 0.3f;
    s.show_ads = false;
    s.max_fps = 90;
    s.window_width = 1000;
    s.window_height = 640;
    ASSERT_TRUE(s.save(file));
    std::vector<std::string> problems;
    app::Settings back = app::Settings::load(file, &problems);
    EXPECT_TRUE(problems.empty());
    // Comparing the whole JSON text also covers the settings left at their defaults.
    EXPECT_EQ(back.to_json(), s.to_json());
}

}  // namespace
}  // namespace hl::test
