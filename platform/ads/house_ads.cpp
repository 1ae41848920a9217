/*
 * Decides which house ad is up in each placement. A request first passes the checks of its show
 * method, each of which can decline it with a reason for the journal; then show() picks the next
 * text and sets the flag in view_, and hide() clears it. At the end of each frame the board looks
 * again at the driving screen and the dialogs, so an ad that was allowed when asked for goes once
 * one of them comes up. An ad withdrawn this way does not come back by itself; it takes a new
 * request.
 */
#include "platform/ads/house_ads.h"

#include <algorithm>

#include "platform/ads/ad_service.h"

namespace hl {

namespace {

const std::vector<HouseAd> kTopAds = {
    {"Parking mode", "Ten tight yards. Back in clean before the clock runs out."},
    {"Cargo mode", "Ten deliveries across the map, one load at a time."},
    {"The garage", "Every delivery pays coins. Save up for a bigger truck."},
};

const std::vector<HouseAd> kRectangleAds = {
    {"New trucks in the garage", "Spend the coins you earn on a heavier rig."},
    {"Try Parking mode", "Reverse through gates and stop on the mark."},
    {"Cargo mode", "Load up, follow the checkpoints, deliver on time."},
};

const std::vector<HouseAd> kInterstitialAds = {
    {"Cargo mode", "Ten hand-built delivery runs. Keep the load on and beat 5:30."},
    {"Parking mode", "Ten yards of tight turns. The brake holds hard; use it."},
    {"The garage", "Each truck drives its own way. Earn coins and try them all."},
};

}  // namespace

// The lists last as long as the program, so the returned reference stays valid. Each list must
// hold at least one text, because show() takes a remainder by its size.
const std::vector<HouseAd>& house_ads_for(AdPlacement p) {
    switch (p) {
        case AdPlacement::Top:
            return kTopAds;
        case AdPlacement::Rectangle:
            return kRectangleAds;
        case AdPlacement::Interstitial:
            break;
    }
    return kInterstitialAds;
}

const char* placement_name(AdPlacement p) {
    switch (p) {
        case AdPlacement::Top:
            return "top";
        case AdPlacement::Rectangle:
            return "rectangle";
        case AdPlacement::Interstitial:
            break;
    }
    return "interstitial";
}

// Joining the engine's systems is what gets frame_end() called and lets AdService find the board.
HouseAds::HouseAds(Engine& e, bool enabled) : engine_(e), enabled_(enabled) {
    e.add_system(this);
}

HouseAds::~HouseAds() {
    engine_.remove_system(this);
}

// Returns the flag itself, not a copy: show() and hide() change view_ through this reference.
bool& HouseAds::shown(AdPlacement p) {
    switch (p) {
        case AdPlacement::Top:
            return view_.top;
        case AdPlacement::Rectangle:
            return view_.rectangle;
        case AdPlacement::Interstitial:
            break;
    }
    return view_.interstitial;
}

void HouseAds::set_enabled(bool on) {
    enabled_ = on;
    if (on) return;
    // Placements that are not up are skipped by hide(). An interstitial cut short here starts the
    // gap just as a closed one does.
    for (AdPlacement p : {AdPlacement::Top, AdPlacement::Rectangle, AdPlacement::Interstitial})
        hide(p, "off");
}

void HouseAds::close_interstitial() {
    hide(AdPlacement::Interstitial, "close");
}

void HouseAds::show_top(bool driving) {
    if (!enabled_) return decline(AdPlacement::Top, "off");
    // The strip would lie over the driving screen's top row (time, level,
    // penalties, pause), so nothing is shown while driving.
    if (driving) return decline(AdPlacement::Top, "driving");
    show(AdPlacement::Top);
}

void HouseAds::show_rectangle(bool driving) {
    if (!enabled_) return decline(AdPlacement::Rectangle, "off");
    if (driving) return decline(AdPlacement::Rectangle, "driving");
    // The top strip has no such check and may stay up beside a dialog.
    if (dialog_showing()) return decline(AdPlacement::Rectangle, "dialog");
    show(AdPlacement::Rectangle);
}

void HouseAds::hide_banners() {
    hide(AdPlacement::Top, "HideAllBanners");
    hide(AdPlacement::Rectangle, "HideAllBanners");
}

void HouseAds::show_interstitial(bool driving) {
    const AdPlacement p = AdPlacement::Interstitial;
    if (!enabled_) return decline(p, "off");
    if (driving) return decline(p, "driving");
    if (view_.interstitial) return decline(p, "open");
    if (dialog_showing()) return decline(p, "dialog");
    // A new player's first break goes to the game, not to an ad.
    if (!first_break_passed_) {
        // Reached only after the checks above, so a request declined for driving or for a dialog
        // does not use up the first break. The flag is the board's own and therefore outlasts
        // scene loads.
        first_break_passed_ = true;
        return decline(p, "first");
    }
    if (gap_left_us() > 0) return decline(p, "gap");
    show(p);
}

// An interstitial that ends at 50,000,000 on the real clock sets the limit to 230,000,000; at
// 100,000,000 there are 130,000,000 microseconds left, and from 230,000,000 on the result stays 0.
int64_t HouseAds::gap_left_us() const {
    return std::max<int64_t>(0, gap_until_us_ - engine_.clock().real_us());
}

void HouseAds::set_gap_left_us(int64_t us) {
    // The time left becomes a deadline on this run's clock. A negative value counts as 0, and
    // 200,000,000 is cut to 180,000,000.
    gap_until_us_ = engine_.clock().real_us() + std::clamp<int64_t>(us, 0, kInterstitialGapUs);
}

void HouseAds::set_dialog_open(bool open) {
    dialog_open_ = open;
    // Opening withdraws the ads at once instead of at the end of the frame. Closing only lets
    // later requests through again.
    if (open) dialog_up();
}

bool HouseAds::dialog_showing() const {
    const AdService* service = ads();
    // The service reference is class-wide and may belong to another engine, so its dialogs count
    // only when it runs on this board's engine.
    return dialog_open_ || (service && &service->engine() == &engine_ && service->dialog_up());
}

void HouseAds::driving_screen_up() {
    hide(AdPlacement::Top, "driving");
    hide(AdPlacement::Rectangle, "driving");
    hide(AdPlacement::Interstitial, "driving");
}

void HouseAds::dialog_up() {
    hide(AdPlacement::Rectangle, "dialog");
    hide(AdPlacement::Interstitial, "dialog");
}

void HouseAds::frame_end(Engine& e) {
    AdService* service = ads();
    // This repeats on each frame the screen is up, which costs little because hide() returns early
    // for what is already hidden.
    if (service && &service->engine() == &e && service->driving_screen_up()) driving_screen_up();
    if (dialog_showing()) dialog_up();
}

// A banner asked for while it is up stays as it is, so a repeated request does
// not make the strip flicker to the next text.
void HouseAds::show(AdPlacement p) {
    bool& on = shown(p);
    if (on) return;
    const auto& texts = house_ads_for(p);
    // Each placement has its own counter, found by its position in the enum. With three texts the
    // counts 0, 1, 2, 3 pick texts 0, 1, 2, 0. Declined requests never get here, so they skip no
    // text.
    std::size_t& next = next_[static_cast<int>(p)];
    const HouseAd& ad = texts[next % texts.size()];
    ++next;
    // Only this flag says whether the ad is on screen; the text copied below stays in view_ after
    // a hide.
    on = true;
    switch (p) {
        case AdPlacement::Top:
            view_.top_ad = ad;
            break;
        case AdPlacement::Rectangle:
            view_.rectangle_ad = ad;
            break;
        case AdPlacement::Interstitial:
            view_.interstitial_ad = ad;
            break;
    }
    engine_.journal()
        .event("ad_view")
        .str("op", "show")
        .str("placement", placement_name(p))
        .str("ad", ad.headline);
}

void HouseAds::hide(AdPlacement p, const char* why) {
    bool& on = shown(p);
    // frame_end() asks for the same hide on every frame a dialog is up. Without this return each
    // of those frames would restart the gap and add a journal entry.
    if (!on) return;
    on = false;
    // The gap runs from the end of the last interstitial, however it ended.
    if (p == AdPlacement::Interstitial)
        gap_until_us_ = engine_.clock().real_us() + kInterstitialGapUs;
    engine_.journal()
        .event("ad_view")
        .str("op", "hide")
        .str("placement", placement_name(p))
        .str("why", why);
}

void HouseAds::decline(AdPlacement p, const char* why) {
    engine_.journal()
        .event("ad_view")
        .str("op", "decline")
        .str("placement", placement_name(p))
        .str("why", why);
}

}  // namespace hl
