// Our house ads behind the ad service: what shows for each request, the gap
// between interstitials, the driving screen they never cover, and the
// player's switch that turns them off.
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "platform/ads/ad_service.h"

namespace hl::test {
namespace {

/// A scene with the ad service and a driving canvas it is told about.
struct AdScene {
    /// `pass_first_break`: the run's first break, which shows no interstitial, is behind it.
    explicit AdScene(bool bind_driving_screen = true, int64_t frame_us = 100000,
                     bool pass_first_break = true)
        : frame_us(frame_us) {
        // The flag is captured by value because the function is kept by the engine for loading the
        // scene.
        h.engine.register_scene("Gameplay", [bind_driving_screen](Engine& e) {
            auto& service = e.create("Ads").add<AdService>();
            Object& canvas = e.create("Vex_Canvas");
            // Starts hidden, so the driving screen blocks no ad until a test shows it.
            canvas.set_active(false);
            if (bind_driving_screen) service.drivingScreen = Ref<Object>(&canvas);
        });
        // This scene has a service of its own with no driving screen bound, which lets a test see
        // what the board carries over from one service to the next.
        h.engine.register_scene("MainMenu", [](Engine& e) { e.create("Ads").add<AdService>(); });
        h.engine.load_scene_now("Gameplay");
        h.frames(1, frame_us);
        // Goes straight to the board. Without it, the first ShowInterstitial of a test would be
        // declined as "first" whatever else the test set up.
        if (pass_first_break) board.show_interstitial(false);
    }
    // Looked up at each call, because a scene load replaces the service; a reference kept from
    // before the load must not be used after it.
    AdService& service() const { return *ads(); }
    Object& driving_screen() const { return *h.engine.find_path("/Vex_Canvas"); }
    const AdView& view() const { return board.view(); }
    // Takes an absolute time on the real clock, so it also ends when the time scale is 0. It stops
    // at the first frame at or past `t`, and a time already reached runs no frame.
    void run_to(double t) {
        while (h.engine.clock().real_us() < to_us(t)) h.frames(1, frame_us);
    }
    // Counts over the whole journal since the start of the test, not since the last call;
    // placement and reason must stand on the same line.
    int declined(const char* placement, const char* why) const {
        return h.count({"\"ev\":\"ad_view\"", "\"op\":\"decline\"",
                        std::string("\"placement\":\"") + placement + "\"",
                        std::string("\"why\":\"") + why + "\""});
    }

    int64_t frame_us;
    Harness h;
    // Exists before the constructor body loads the scene, and is destroyed before the harness
    // whose engine it uses.
    HouseAds board{h.engine};
};

TEST(HouseAds, TheFirstBreakOfARunShowsNoInterstitial) {
    AdScene s(true, 100000, false);
    s.service().ShowInterstitial();
    EXPECT_FALSE(s.view().interstitial);
    // The refused request still uses up the first break, which is why the next one is shown.
    EXPECT_EQ(s.declined("interstitial", "first"), 1);
    s.service().ShowInterstitial();
    EXPECT_TRUE(s.view().interstitial) << "the second break may show one";
    // The closing quote after "ad" keeps the "ad_view" lines, such as the decline above, out of
    // the count.
    EXPECT_EQ(s.h.count({"\"ev\":\"ad\"", "ShowInterstitial"}), 2) << "both requests are journaled";
}

TEST(HouseAds, AtMostOneInterstitialEveryThreeMinutesOfPlayFromTheEndOfTheLast) {
    struct Row {
        double at;
        bool shown;
        double closed_at;  // when the player closes it, if shown
        const char* why;
    };
    // The times must rise, since one scene plays through all rows and its clock only goes forward.
    // The gap is 180 s from each close: closed at 20, free at 200; closed at 500, free at 680. At
    // 600 the last showing is 400 s back, but the close only 100 s.
    const Row rows[] = {
        {0, true, 20, "the first after the first break"},
        {100, false, 0, "within three minutes"},
        {199.9, false, 0, "just short of three minutes after it was closed"},
        {200, true, 500, "three minutes after it was closed"},
        {600, false, 0, "the gap counts from the close, not from the showing"},
        {680, true, 680, "three minutes after that close"},
    };
    AdScene s;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        s.run_to(r.at);
        s.service().ShowInterstitial();
        EXPECT_EQ(s.view().interstitial, r.shown);
        if (r.shown) {
            // The ad stays up until here, which sets the close apart from the showing; a close
            // time equal to the show time closes it at once.
            s.run_to(r.closed_at);
            s.board.close_interstitial();
        }
    }
    // The requests at 100, 199.9 and 600. Being declined does not restart the gap, or the request
    // at 200 would fail too.
    EXPECT_EQ(s.declined("interstitial", "gap"), 3);
}

TEST(HouseAds, TheInterstitialGapHoldsAcrossSceneLoadsAndWhileGameTimeStands) {
    AdScene s;
    s.service().ShowInterstitial();
    ASSERT_TRUE(s.view().interstitial);
    s.board.close_interstitial();
    // The scene changes during the frames run below, so the next request goes to the service of
    // MainMenu while the board stays the same.
    s.h.engine.load_scene("MainMenu");
    s.run_to(20);
    s.service().ShowInterstitial();
    EXPECT_FALSE(s.view().interstitial) << "a new scene does not restart the gap";
    EXPECT_EQ(s.declined("interstitial", "gap"), 1);

    s.h.engine.clock().set_time_scale(0);
    // The ad was closed at the very start, so 181 s lies just past the gap of 180 s.
    s.run_to(181);
    s.service().ShowInterstitial();
    EXPECT_TRUE(s.view().interstitial)
        << "the gap is real time: a stopped game clock does not stretch it";
}

TEST(HouseAds, TheGapLeftCanBeKeptAndRestoredForTheNextRun) {
    int64_t kept = 0;
    {
        // The inner scope ends the first run, with its engine and board, before the second is
        // built; only `kept` passes between them.
        AdScene s;
        s.service().ShowInterstitial();
        s.run_to(60);
        s.board.close_interstitial();
        s.run_to(100);
        kept = s.board.gap_left_us();
        // Closed at 60, the next interstitial is free at 60 + 180 = 240; at 100 that leaves 140 s,
        // counted in microseconds.
        EXPECT_EQ(kept, 140'000'000);
    }
    AdScene next;  // the game started again
    // The new run's clock starts over, so the 140 s left end at about 140: the request at 139 is
    // declined and the one at 141 is shown.
    next.board.set_gap_left_us(kept);
    next.run_to(139);
    next.service().ShowInterstitial();
    EXPECT_FALSE(next.view().interstitial) << "the gap goes on from where the last run left it";
    next.run_to(141);
    next.service().ShowInterstitial();
    EXPECT_TRUE(next.view().interstitial);
    // 1000 s is far more than the full gap, so the board cuts it down; a wrong stored value cannot
    // hold interstitials back for longer than 180 s.
    next.board.set_gap_left_us(1'000'000'000);
    EXPECT_EQ(next.board.gap_left_us(), HouseAds::kInterstitialGapUs)
        << "a gap is never longer than the full one";
}

TEST(HouseAds, NothingBigShowsOverADialogThatWaitsForAnAnswer) {
    AdScene s;
    Object& dialog = s.h.engine.create("Exit_Panel");
    // The service keeps a list of dialogs, and a listed one blocks the big ads only while it is
    // active.
    s.service().dialogs.push_back(Ref<Object>(&dialog));
    s.h.frames(1, s.frame_us);
    s.service().ShowTopBanner();
    s.service().ShowRectangleBannerBottomLeft();
    s.service().ShowInterstitial();
    EXPECT_TRUE(s.view().top) << "the strip lies along the top edge, clear of the dialog";
    EXPECT_FALSE(s.view().rectangle);
    EXPECT_FALSE(s.view().interstitial);
    EXPECT_EQ(s.declined("rectangle", "dialog"), 1);
    EXPECT_EQ(s.declined("interstitial", "dialog"), 1);

    dialog.set_active(false);
    s.service().ShowRectangleBannerBottomLeft();
    // Shown at once, so the earlier decline because of the dialog did not start the gap.
    s.service().ShowInterstitial();
    ASSERT_TRUE(s.view().rectangle && s.view().interstitial);
    s.board.set_dialog_open(true);  // the app's settings panel opens over them
    EXPECT_FALSE(s.view().rectangle);
    EXPECT_FALSE(s.view().interstitial);
    s.board.set_dialog_open(false);
    // Closing the dialog does not bring back what it took away; the rectangle has to be asked for
    // again.
    s.service().ShowRectangleBannerBottomLeft();
    EXPECT_TRUE(s.view().rectangle);
    dialog.set_active(true);  // shown by a script between two frames
    // Unlike set_dialog_open, which acts at once, a listed dialog that becomes active is noticed
    // when a frame runs.
    s.h.frames(1, s.frame_us);
    EXPECT_FALSE(s.view().rectangle) << "withdrawn before the frame is drawn";
}

TEST(HouseAds, TheCloseButtonClosesTheInterstitialAtOnceAndHideAllBannersLeavesIt) {
    AdScene s;
    s.service().ShowTopBanner();
    s.service().ShowRectangleBannerBottomLeft();
    s.service().ShowInterstitial();
    ASSERT_TRUE(s.view().top && s.view().rectangle && s.view().interstitial);
    EXPECT_FALSE(s.view().top_ad.headline.empty());

    s.service().HideAllBanners();
    EXPECT_FALSE(s.view().top);
    EXPECT_FALSE(s.view().rectangle);
    EXPECT_TRUE(s.view().interstitial) << "an interstitial is not a banner";
    s.board.close_interstitial();
    EXPECT_FALSE(s.view().any());
}

TEST(HouseAds, BannersShownAgainTakeTheNextHouseAd) {
    AdScene s;
    const auto& texts = house_ads_for(AdPlacement::Top);
    std::vector<HouseAd> seen;
    // Runs one round more than there are ads, so the last banner must be the first ad again. With
    // three ads the expected order would be 0, 1, 2, 0.
    for (std::size_t i = 0; i <= texts.size(); ++i) {
        s.service().ShowTopBanner();
        // If this repeated request moved on to the next ad, every later entry in `seen` would be
        // shifted and the comparison below would fail.
        s.service().ShowTopBanner();  // asked again while up: it stays as it is
        seen.push_back(s.view().top_ad);
        s.service().HideAllBanners();
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], texts[i % texts.size()]);
}

TEST(HouseAds, NothingCoversTheDrivingScreen) {
    AdScene s;
    // No frame is run before the requests, so the screen's state must be read at the moment of
    // each request.
    s.driving_screen().set_active(true);
    s.service().ShowTopBanner();
    s.service().ShowRectangleBannerBottomLeft();
    s.service().ShowInterstitial();
    EXPECT_FALSE(s.view().top) << "the strip would cover the driving screen's top row";
    EXPECT_FALSE(s.view().rectangle);
    EXPECT_FALSE(s.view().interstitial);
    // One decline for each placement, with the reason "driving"; here the top strip is refused
    // too, while an open dialog lets it show.
    EXPECT_EQ(s.declined("top", "driving"), 1);
    EXPECT_EQ(s.declined("rectangle", "driving"), 1);
    EXPECT_EQ(s.declined("interstitial", "driving"), 1);

    s.driving_screen().set_active(false);
    s.service().ShowTopBanner();
    s.service().ShowRectangleBannerBottomLeft();
    s.service().ShowInterstitial();
    ASSERT_TRUE(s.view().top && s.view().rectangle && s.view().interstitial)
        << "a declined interstitial does not start the gap";
    s.driving_screen().set_active(true);  // a level starts under the ads
    // The ads were allowed when asked for, so it takes the check made in a frame to withdraw them
    // once the screen is up.
    s.h.frames(1, s.frame_us);
    EXPECT_FALSE(s.view().rectangle) << "withdrawn before the frame is drawn";
    EXPECT_FALSE(s.view().interstitial);
    EXPECT_FALSE(s.view().top);
}

TEST(HouseAds, SwitchedOffInTheSettingsEveryRequestIsJournaledAndNothingShows) {
    AdScene s;
    s.service().ShowTopBanner();
    s.service().ShowInterstitial();
    ASSERT_TRUE(s.view().any());
    // No frame is run before the next check: the switch itself must clear what is showing.
    s.board.set_enabled(false);
    EXPECT_FALSE(s.view().any()) << "what was up goes at once";

    const std::size_t mark = s.h.journal.size();
    s.service().ShowTopBanner();
    s.service().ShowRectangleBannerBottomLeft();
    s.service().ShowInterstitial();
    s.service().HideAllBanners();
    // The four calls include HideAllBanners: requests reach the journal whether or not the board
    // shows anything.
    EXPECT_EQ(lines_since(s.h, mark, {"ad"}).size(), 4u);
    EXPECT_FALSE(s.view().any());
    // Three, not four, since hiding banners is no request to show something and so is not
    // declined.
    EXPECT_EQ(s.declined("top", "off") + s.declined("rectangle", "off") +
                  s.declined("interstitial", "off"),
              3);

    s.board.set_enabled(true);
    EXPECT_FALSE(s.view().any()) << "switched back on, ads show only when next asked for";
}

TEST(HouseAds, WithoutABoardRequestsAreJournaledAsBeforeAndNothingShows) {
    Harness h;
    h.engine.create("Ads").add<AdService>();
    h.frames(1);
    ads()->ShowTopBanner();
    ads()->ShowInterstitial();
    EXPECT_FALSE(ads()->visible().any());
    std::vector<std::string> ops;
    // Lines of the kind "ad_view" are collected too, so that one written without a board would
    // turn up as an extra entry.
    for (const std::string& l : lines_since(h, 0, {"ad", "ad_view"}))
        ops.push_back(l.substr(l.find("\"ev\"")));
    EXPECT_EQ(ops, (std::vector<std::string>{"\"ev\":\"ad\",\"op\":\"ShowTopBanner\"}",
                                             "\"ev\":\"ad\",\"op\":\"ShowInterstitial\"}"}));
}

TEST(HouseAds, AnUnboundDrivingScreenIsNeverUp) {
    // The canvas exists, but the service's drivingScreen is left empty, so showing the canvas has
    // no effect on ads.
    AdScene s(false);
    s.driving_screen().set_active(true);
    s.service().ShowRectangleBannerBottomLeft();
    EXPECT_TRUE(s.view().rectangle);
    // The service's own view agrees with the board's, so code that asks the service sees the same
    // ads.
    EXPECT_EQ(s.service().visible().rectangle, true);
}

}  // namespace
}  // namespace hl::test
