// Panels that carry the ad script: sound pauses and ads are asked for while
// the panel is shown, sound resumes and banners go when it is hidden or its
// scene is left.
#include "controls/Banner_Ads.h"

#include <gtest/gtest.h>

#include <memory>

#include "controls_fixture.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio.h"

namespace hl::test {
namespace {

// These four-quote fragments are the tail of a journal line from its "op" field on. They leave out
// the closing brace, which op() adds. The pause value is part of the text, so a pause and a resume
// compare as different effects.
const std::string kPauseOn = "\"op\":\"global_pause\",\"value\":true";
const std::string kPauseOff = "\"op\":\"global_pause\",\"value\":false";
const std::string kRect = "\"op\":\"ShowRectangleBannerBottomLeft\"";
const std::string kFull = "\"op\":\"ShowInterstitial\"";
const std::string kHide = "\"op\":\"HideAllBanners\"";

struct PanelScene {
    // When false, the scene has no AdService, so the panel's script finds no service to ask.
    bool with_service = true;
    // Applies to Loading_Panel only; Shop_Panel, when present, is created active and counts as
    // shown from the load on.
    bool first_shown = false;
    bool second_panel = false;
};

/// A menu scene: the ad service first, then a canvas with one or two panels
/// that carry the ad script; and an empty scene to go to.
struct Panels {
    // The scene function is kept by the engine, so it takes its own copy of `s` rather than a
    // reference to the parameter.
    explicit Panels(PanelScene s = {}) {
        h.engine.register_scene("Menu", [s](Engine& e) {
            if (s.with_service) e.create("Ads").add<AdService>();
            Object& canvas = e.create("Canvas");
            Object& first = e.create("Loading_Panel", &canvas);
            first.add<Banner_Ads>();
            if (!s.first_shown) first.set_active(false);
            if (s.second_panel) e.create("Shop_Panel", &canvas).add<Banner_Ads>();
        });
        h.engine.register_scene("Next", [](Engine& e) { e.create("Nothing"); });
        h.engine.load_scene_now("Menu");
        h.frames(1);
        // Without this, the first interstitial asked for by a panel that starts hidden would be
        // declined, and the check that one is up would fail.
        board.show_interstitial(false);  // the run's first break, which shows no ad
    }
    // Finds a hidden panel as well, which is how the tests switch one on. The path exists only
    // while the Menu scene is loaded and the panel was created.
    Object& panel(const char* name = "Loading_Panel") {
        return *h.engine.find_path(std::string("/Canvas/") + name);
    }
    /// Sound pauses and ad requests from `mark` on, in order, as their ops.
    std::vector<std::string> effects(std::size_t mark) const {
        // Cutting each line at "op" drops what stands before it, such as the time, while sound and
        // ad lines stay in one common order. A line without an "op" would make substr throw.
        std::vector<std::string> out;
        for (const std::string& l : lines_since(h, mark, {"sound", "ad"}))
            out.push_back(l.substr(l.find("\"op\"")));
        return out;
    }
    std::size_t mark() const { return h.journal.size(); }

    Harness h;
    // Declared after `h`, whose engine it uses, and built before the constructor body loads the
    // scene, so it already receives requests made during the load.
    HouseAds board{h.engine};
};

// With the brace in place the comparison is exact: a further field after the op would fail the
// test.
std::string op(const std::string& s) {
    return s + "}";
}

TEST(BannerAds, ShownPausesSoundThenAsksForARectangleAndAnInterstitialAndHiddenUndoesIt) {
    Panels p;
    std::size_t m = p.mark();
    p.panel().set_active(true);
    // The order matters as well as the content: sound must be paused before the first ad is asked
    // for.
    EXPECT_EQ(p.effects(m), (std::vector<std::string>{op(kPauseOn), op(kRect), op(kFull)}));
    EXPECT_TRUE(Audio::paused(p.h.engine));
    EXPECT_TRUE(p.board.view().rectangle);
    EXPECT_TRUE(p.board.view().interstitial);

    m = p.mark();
    p.panel().set_active(false);
    EXPECT_EQ(p.effects(m), (std::vector<std::string>{op(kPauseOff), op(kHide)}));
    EXPECT_FALSE(Audio::paused(p.h.engine));
    EXPECT_FALSE(p.board.view().rectangle);
    EXPECT_FALSE(p.board.view().top);
}

TEST(BannerAds, APanelShownAsItsSceneLoadsAsksAtOnce) {
    Harness h;
    h.engine.register_scene("Menu", [](Engine& e) {
        e.create("Ads").add<AdService>();
        e.create("Loading_Panel").add<Banner_Ads>();
    });
    // No frame is run after this, so the expected lines must come from the load itself; reading
    // from 0 takes in the whole journal.
    h.engine.load_scene_now("Menu");
    std::vector<std::string> ops;
    for (const std::string& l : lines_since(h, 0, {"sound", "ad"}))
        ops.push_back(l.substr(l.find("\"op\"")));
    EXPECT_EQ(ops, (std::vector<std::string>{op(kPauseOn), op(kRect), op(kFull)}));
}

TEST(BannerAds, HidingOneOfTwoShownPanelsResumesSoundAndHidesEveryBanner) {
    Panels p({.first_shown = true, .second_panel = true});
    ASSERT_TRUE(Audio::paused(p.h.engine));
    const std::size_t m = p.mark();
    p.panel("Shop_Panel").set_active(false);
    // The pause is a single switch, not a count of shown panels: two panels turned it on, and one
    // being hidden turns it off.
    EXPECT_EQ(p.effects(m), (std::vector<std::string>{op(kPauseOff), op(kHide)}));
    EXPECT_FALSE(Audio::paused(p.h.engine)) << "the other panel is still shown, yet sound is back";
    EXPECT_TRUE(p.panel().active_in_hierarchy());
    EXPECT_FALSE(p.board.view().rectangle);
}

TEST(BannerAds, LeavingTheSceneWithThePanelShownResumesSoundForTheNextScene) {
    Panels p({.first_shown = true});
    ASSERT_TRUE(Audio::paused(p.h.engine));
    ASSERT_TRUE(p.board.view().rectangle);
    const std::size_t m = p.mark();
    // Nobody hides the panel here; the resume and the hiding of banners must come from its scene
    // being left.
    p.h.engine.load_scene("Next");
    p.h.frames(1);
    EXPECT_EQ(p.effects(m), (std::vector<std::string>{op(kPauseOff), op(kHide)}));
    EXPECT_EQ(p.h.engine.scene_name(), "Next");
    EXPECT_FALSE(Audio::paused(p.h.engine));
    EXPECT_FALSE(p.board.view().rectangle)
        << "the rectangle does not follow the player into the next scene";
}

TEST(BannerAds, WithoutTheServiceTheSoundIsStillPausedAndResumed) {
    Panels p({.with_service = false});
    const std::size_t m = p.mark();
    p.panel().set_active(true);
    p.panel().set_active(false);
    // Only the two ad lines and the hide request are gone compared with a scene that has the
    // service, and the absent service must not raise a fault.
    EXPECT_EQ(p.effects(m), (std::vector<std::string>{op(kPauseOn), op(kPauseOff)}));
    EXPECT_EQ(p.h.count({"\"ev\":\"fault\""}), 0);
}

}  // namespace
}  // namespace hl::test
