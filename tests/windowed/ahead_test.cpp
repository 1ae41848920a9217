// The gameplay map's terrain, roads and sprites, made ahead behind the menu,
// draw as those made when first shown; a level restarted, or another level after
// the first, draws from them and builds nothing. The renderer's warm-up behind
// the menu changes no pixel of the level's first frame.
#include "app/game.h"
#include "app/windowed/scene_meshes.h"
#include "tests/windowed/windowed_fixture.h"

namespace hl::test {
namespace {

// Which renderer gives an asset its colour: the first shown one in scene
// order; hidden objects, disabled renderers and canvases show nothing.
constexpr const char* kAheadScene = R"({"scene": "Ahead",
  "assets": {
    "materials": {"red": {"color": [1, 0, 0]}, "green": {"color": [0, 1, 0]}},
    "meshes": {
      "hill": {"primitive": "terrain", "size": [40, 2, 40], "rows": 3, "cols": 3,
               "heights": [0, 1, 0, 1, 2, 1, 0, 1, 0]},
      "unseen": {"primitive": "terrain", "size": [40, 2, 40], "rows": 2, "cols": 2,
                 "heights": [0, 1, 1, 0]},
      "lane": {"primitive": "road", "width": 4, "points": [[0, 0, 0], [0, 0, 10], [5, 0, 20]]},
      "in_ui": {"primitive": "road", "width": 4, "points": [[0, 0, 0], [0, 0, 10]]}}},
  "objects": [
    {"name": "Hidden", "active": false, "children": [
      {"name": "Hill_A", "components": {"MeshRenderer": {"mesh": "hill", "material": "red"}}}]},
    {"name": "Hill_B", "components": {"MeshRenderer": {"mesh": "hill", "material": "green"}}},
    {"name": "Hill_C", "components": {"MeshRenderer": {"mesh": "hill", "material": "red"}}},
    {"name": "Off", "components": {"MeshRenderer": {"mesh": "unseen", "enabled": false}}},
    {"name": "Lane", "components": {"MeshRenderer": {"mesh": "lane", "material": "red"}}},
    {"name": "Canvas", "components": {"Canvas": {}}, "children": [
      {"name": "Road", "components": {"MeshRenderer": {"mesh": "in_ui"}}}]}]})";

TEST(MeshesAhead, EachAssetIsMadeInTheColourOfItsFirstShownRenderer) {
    app::register_all_classes();
    std::vector<SceneError> errors;
    auto file = SceneFile::parse(kAheadScene, "ahead.json", errors);
    ASSERT_TRUE(file) << (errors.empty() ? "" : errors.front().text());
    const std::vector<app::AheadMesh> made = app::build_meshes_ahead(*file);
    ASSERT_EQ(made.size(), 2u) << "the terrain only a disabled renderer shows, and the road "
                                  "inside a canvas, are not made";
    const Color green{0, 1, 0, 1}, red{1, 0, 0, 1};
    EXPECT_EQ(made[0].name, "hill");
    EXPECT_EQ(made[0].colour, green) << "the hidden red hill comes first but is not shown";
    EXPECT_EQ(made[1].name, "lane");
    EXPECT_EQ(made[1].colour, red);
    EXPECT_TRUE(made[0].meshes.terrain);
    EXPECT_EQ(made[0].meshes.near.size(), made[0].meshes.far.size());
    EXPECT_FALSE(made[1].meshes.near.empty());
}

// The labels a scene shows as it is built, sized by their canvas for the
// window: not those of hidden objects, disabled texts, empty ones, or
// texts without a rectangle, which the UI does not draw.
TEST(MeshesAhead, TheLabelsShownFirstAreFoundSizedForTheWindow) {
    app::register_all_classes();
    std::vector<SceneError> errors;
    auto file = SceneFile::parse(R"({"scene": "Labels", "objects": [
      {"name": "Canvas", "components": {"Canvas": {"referenceWidth": 1280, "referenceHeight": 720}},
       "children": [
        {"name": "Timer", "components": {"RectTransform": {}, "Text": {"text": "05:30", "fontSize": 40, "bold": true}}},
        {"name": "Pause_Panel", "active": false, "children": [
          {"name": "Title", "components": {"RectTransform": {}, "Text": {"text": "Paused"}}}]},
        {"name": "Off", "components": {"RectTransform": {}, "Text": {"text": "off", "enabled": false}}},
        {"name": "Blank", "components": {"RectTransform": {}, "Text": {"text": ""}}},
        {"name": "Loose", "components": {"Text": {"text": "loose"}}},
        {"name": "Group", "children": [
          {"name": "Level", "components": {"RectTransform": {}, "Text": {"text": "LEVEL", "fontSize": 22}}}]}]}]})",
                                 "labels.json", errors);
    ASSERT_TRUE(file) << (errors.empty() ? "" : errors.front().text());
    const std::vector<app::AheadLabel> labels = app::build_ahead(*file, 640, 360).labels;
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "05:30");
    EXPECT_FLOAT_EQ(labels[0].size, 20) << "the canvas at half its reference size";
    EXPECT_TRUE(labels[0].bold);
    EXPECT_EQ(labels[1].text, "LEVEL");
    EXPECT_FLOAT_EQ(labels[1].size, 11);
    EXPECT_TRUE(app::build_ahead(*file, 0, 0).labels.empty()) << "no window, no labels";
}

const Rect kWhole{0, 0, WindowedGame::kWidth, WindowedGame::kHeight};

/// Loads `scene` behind the game's back and draws its first frame.
void load(WindowedGame& g, const char* scene) {
    g.engine().load_scene(scene);
    g.frames(1);
}

struct FirstFrame {
    frontend::Image image;
    app::SceneDrawStats stats;
    int texts_made = 0;  // labels rasterised in the level's first draw
};

FirstFrame first_level_frame(bool ahead) {
    WindowedGame g("MainMenu", {{"level", 0}});
    EXPECT_TRUE(g.started);
    g.app().set_meshes_ahead(ahead);
    g.frames(2);
    g.app().finish_ahead();
    load(g, "Gameplay");
    g.frames(1);  // the frame after the load draws the level first
    const int texts_made = g.app().render_stats().texts_made;
    return {g.shot(ahead ? "ahead_first_frame" : "ahead_off_first_frame"),
            g.app().scene_draw().stats(), texts_made};
}

TEST(MeshesAhead, TheFirstLevelFrameDrawsAsWhenBuiltOnShow) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    const FirstFrame ahead = first_level_frame(true);
    const FirstFrame on_show = first_level_frame(false);
    EXPECT_GT(ahead.stats.meshes_made_ahead, 0);
    EXPECT_EQ(ahead.stats.meshes_built_on_show, 0) << "every terrain and road was made ahead";
    EXPECT_EQ(on_show.stats.meshes_made_ahead, 0);
    EXPECT_EQ(on_show.stats.meshes_built_on_show, ahead.stats.meshes_made_ahead);
    EXPECT_EQ(ahead.stats.uploaded_meshes, on_show.stats.uploaded_meshes);
    EXPECT_GT(on_show.texts_made, 5);
    // Only the countdown's first tick, which a script writes, is new.
    EXPECT_LE(ahead.texts_made, 1) << "the labels of the level's first frame were made ahead";
    EXPECT_EQ(differing(ahead.image, on_show.image, kWhole), 0);
}

/// The frame `frames` frames after loading level `level`, after `before`
/// (levels played first, each left for the menu).
frontend::Image level_frame(const std::vector<int>& before, int level, bool restart,
                            app::SceneDrawStats& stats, const std::string& settings = "") {
    WindowedGame g("MainMenu", {}, false, settings);
    g.frames(2);
    g.app().finish_ahead();
    for (int earlier : before) {
        g.engine().prefs().set("level", earlier);
        load(g, "Gameplay");
        g.frames(30);
        load(g, "MainMenu");
        g.frames(2);
    }
    g.engine().prefs().set("level", level);
    load(g, "Gameplay");
    if (restart) {
        g.frames(30);
        load(g, "GamePlay");  // as the restart button spells it
    }
    g.frames(30);
    stats = g.app().scene_draw().stats();
    return g.shot("ahead_level_" + std::to_string(level) + (before.empty() ? "" : "_again") +
                  (restart ? "_restarted" : "") + (settings.empty() ? "" : "_low"));
}

TEST(MeshesAhead, ARestartOrAnotherLevelDrawsAsTheFirstLoadDid) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    app::SceneDrawStats fresh_stats, again_stats, restart_stats;
    const frontend::Image fresh = level_frame({}, 1, false, fresh_stats);
    const frontend::Image again = level_frame({0}, 1, false, again_stats);
    const frontend::Image restarted = level_frame({}, 1, true, restart_stats);
    EXPECT_GT(fresh_stats.meshes_made_ahead, 0);
    EXPECT_EQ(again_stats.meshes_built_on_show, 0) << "the first load's meshes serve the second";
    EXPECT_EQ(restart_stats.meshes_built_on_show, 0);
    // Moving things (particles, the route's arrows) may differ; a stale or
    // missing piece of ground would change far more.
    const int most = static_cast<int>(kWhole.w * kWhole.h * 0.01f);
    EXPECT_LE(differing(fresh, again, kWhole), most);
    EXPECT_LE(differing(fresh, restarted, kWhole), most);
}

// Low draws the world, the minimap and the insets through targets of their
// own, which the warm-up behind the menu draws into first.
constexpr const char* kLow = R"({"quality": "low"})";

/// Grass or road in the minimap: it was drawn, not left at its clear colour.
int map_ground(WindowedGame& g, const frontend::Image& img) {
    return count_in(img, g.rect("/Canvas/Mini_map"),
                    [](Color c) { return c.g > c.r + 0.12f && c.g > c.b + 0.12f; });
}

TEST(RenderWarmUp, TheFirstLevelFramesAtLowAreThePicturesDrawnWithoutIt) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    struct Shots {
        frontend::Image first, set_up;
    };
    auto level_start = [](bool warm_up) {
        WindowedGame g("MainMenu", {{"level", 0}}, false, kLow);
        EXPECT_TRUE(g.started);
        g.app().set_warm_up(warm_up);
        g.frames(2);
        g.app().finish_ahead();
        load(g, "Gameplay");
        const std::string name = warm_up ? "warm" : "cold";
        Shots s{g.shot(name + "_first_frame"), {}};
        // The level is set up in the frame after the load: the truck placed,
        // the map centred on it, the driver's HUD shown.
        int texts_made = 0;
        for (int i = 0; i < 6; ++i) {
            g.frames(1);
            texts_made += g.app().render_stats().texts_made;
        }
        s.set_up = g.shot(name + "_level_set_up");
        EXPECT_GT(map_ground(g, s.set_up), 1000) << name;
        // Only the countdown's first tick, which a script writes, is new.
        EXPECT_EQ(texts_made, 1) << "the HUD's labels were made ahead too";
        return s;
    };
    const Shots warm = level_start(true), cold = level_start(false);
    EXPECT_EQ(differing(warm.first, cold.first, kWhole), 0);
    EXPECT_EQ(differing(warm.set_up, cold.set_up, kWhole), 0);
}

// The frame that loads a scene does not also draw it: the window keeps the
// last picture for that frame, and the next frame draws the new scene, with
// what Low keeps between frames (shadow map, minimap) drawn afresh.
TEST(RenderWarmUp, TheFrameThatLoadsASceneLeavesItsFirstDrawToTheNext) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    WindowedGame g("MainMenu", {{"level", 0}}, false, kLow);
    ASSERT_TRUE(g.started);
    g.frames(2);
    EXPECT_TRUE(g.app().last_turn().drawn);
    for (int load = 0; load < 2; ++load) {  // a level, then the same level again
        g.engine().load_scene("Gameplay");
        g.frames(1);
        EXPECT_FALSE(g.app().last_turn().drawn) << load;
        EXPECT_GT(g.app().last_turn().scene_load_ms, 0) << load;
        g.frames(1);
        EXPECT_TRUE(g.app().last_turn().drawn) << load;
        EXPECT_EQ(g.app().last_turn().scene_load_ms, 0) << load;
        g.frames(4);
        EXPECT_GT(map_ground(g, g.shot("load_" + std::to_string(load))), 1000) << load;
    }
}

TEST(RenderWarmUp, AtLowARestartOrAnotherLevelDrawsAsTheFirstLoadDid) {
    if (auto why = no_display_reason(); !why.empty()) GTEST_SKIP() << why;
    app::SceneDrawStats stats;
    const frontend::Image fresh = level_frame({}, 1, false, stats, kLow);
    const frontend::Image again = level_frame({0}, 1, false, stats, kLow);
    const frontend::Image restarted = level_frame({}, 1, true, stats, kLow);
    const int most = static_cast<int>(kWhole.w * kWhole.h * 0.01f);
    EXPECT_LE(differing(fresh, again, kWhole), most);
    EXPECT_LE(differing(fresh, restarted, kWhole), most);
}

}  // namespace
}  // namespace hl::test
