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
    explicit AdScene(bool bind_driving_screen = true, int64_t frame_us = 100000)
        : frame_us(frame_us) {
        h.engine.register_scene("Gameplay", [bind_driving_screen](Engine& e) {
            auto& service = e.create("Ads").add<AdService>();
            Object& canvas = e.create("Vex_Canvas");
            canvas.set_active(false);
            if (bind_driving_screen) service.drivingScreen = Ref<Object>(&canvas);
        });
        h.engine.register_scene("MainMenu", [](Engine& e) { e.create("Ads").add<AdService>(); });
        h.engine.load_scene_now("Gameplay");
        h.frames(1, frame_us);
    }
    AdService& service() const { return *ads(); }
    Object& driving_screen() const { return *h.engine.find_path("/Vex_Canvas"); }
    const AdView& view() const { return board.view(); }
    void run_to(double t) {
        while (h.engine.clock().real_us() < to_us(t)) h.frames(1, frame_us);
    }
    int declined(const char* placement, const char* why) const {
        return h.count({"\"ev\":\"ad_view\"", "\"op\":\"decline\"",
                        std::string("\"placement\":\"") + placement + "\"",
                        std::string("\"why\":\"") + why + "\""});
    }

    int64_t frame_us;
    Harness h;
    HouseAds board{h.engine};
};

TEST(HouseAds, AtMostOneInterstitialEverySixtySecondsOfRealTime) {
    struct Row {
        double at;
        bool shown;
        const char* why;
    };
    const Row rows[] = {
        {0, true, "the first one"},
        {30, false, "half a minute later"},
        {59.9, false, "just short of the gap"},
        {60, true, "sixty seconds after the last one shown"},
        {100, false, "the gap counts from the last one shown, not the last request"},
        {120, true, "sixty seconds on again"},
    };
    AdScene s;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        s.run_to(r.at);
        s.service().ShowInterstitial();
        EXPECT_EQ(s.view().interstitial, r.shown);
        s.board.close_interstitial();
    }
    EXPECT_EQ(s.h.count({"\"ev\":\"ad\"", "ShowInterstitial"}), 6) << "every request is journaled";
    EXPECT_EQ(s.declined("interstitial", "gap"), 3);
}

TEST(HouseAds, TheInterstitialGapHoldsAcrossSceneLoadsAndWhileGameTimeStands) {
    AdScene s;
    s.service().ShowInterstitial();
    ASSERT_TRUE(s.view().interstitial);
    s.board.close_interstitial();
    s.h.engine.load_scene("MainMenu");
    s.run_to(20);
    s.service().ShowInterstitial();
    EXPECT_FALSE(s.view().interstitial) << "a new scene does not restart the gap";
    EXPECT_EQ(s.declined("interstitial", "gap"), 1);

    s.h.engine.clock().set_time_scale(0);
    s.run_to(61);
    s.service().ShowInterstitial();
    EXPECT_TRUE(s.view().interstitial)
        << "the gap is real time: a stopped game clock does not stretch it";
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
    for (std::size_t i = 0; i <= texts.size(); ++i) {
        s.service().ShowTopBanner();
        s.service().ShowTopBanner();  // asked again while up: it stays as it is
        seen.push_back(s.view().top_ad);
        s.service().HideAllBanners();
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], texts[i % texts.size()]);
}

TEST(HouseAds, NothingCoversTheDrivingScreen) {
    AdScene s;
    s.driving_screen().set_active(true);
    s.service().ShowTopBanner();
    s.service().ShowRectangleBannerBottomLeft();
    s.service().ShowInterstitial();
    EXPECT_FALSE(s.view().top) << "the strip would cover the driving screen's top row";
    EXPECT_FALSE(s.view().rectangle);
    EXPECT_FALSE(s.view().interstitial);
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
    s.board.set_enabled(false);
    EXPECT_FALSE(s.view().any()) << "what was up goes at once";

    const std::size_t mark = s.h.journal.size();
    s.service().ShowTopBanner();
    s.service().ShowRectangleBannerBottomLeft();
    s.service().ShowInterstitial();
    s.service().HideAllBanners();
    EXPECT_EQ(lines_since(s.h, mark, {"ad"}).size(), 4u);
    EXPECT_FALSE(s.view().any());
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
    for (const std::string& l : lines_since(h, 0, {"ad", "ad_view"}))
        ops.push_back(l.substr(l.find("\"ev\"")));
    EXPECT_EQ(ops, (std::vector<std::string>{"\"ev\":\"ad\",\"op\":\"ShowTopBanner\"}",
                                             "\"ev\":\"ad\",\"op\":\"ShowInterstitial\"}"}));
}

TEST(HouseAds, AnUnboundDrivingScreenIsNeverUp) {
    AdScene s(false);
    s.driving_screen().set_active(true);
    s.service().ShowRectangleBannerBottomLeft();
    EXPECT_TRUE(s.view().rectangle);
    EXPECT_EQ(s.service().visible().rectangle, true);
}

}  // namespace
}  // namespace hl::test
