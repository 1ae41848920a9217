/*
 * Hands the game's ad requests to the engine's HouseAds board. Each request is journaled first and
 * then looks the board up anew, so without a board the journal entry is all that happens. Requests
 * to show something carry the state of the driving screen at that moment. The board also asks this
 * service about the driving screen and the dialogs at the end of each frame.
 */
#include "platform/ads/ad_service.h"

namespace hl {

void AdService::describe(Describe<AdService>& d) {
    d.field("drivingScreen", &AdService::drivingScreen)
        .field("dialogs", &AdService::dialogs)
        .field("keepClear", &AdService::keepClear)
        .op("ShowTopBanner", &AdService::ShowTopBanner)
        .op("ShowRectangleBannerBottomLeft", &AdService::ShowRectangleBannerBottomLeft)
        .op("HideAllBanners", &AdService::HideAllBanners)
        .op("ShowInterstitial", &AdService::ShowInterstitial);
}

void AdService::awake() {
    // A service that wakes while the reference is still set leaves it alone, so the first one
    // keeps taking the requests.
    if (!instance) instance = this;
}

void AdService::journal(const char* op) {
    engine().journal().event("ad").str("op", op);
}

HouseAds* AdService::board() const {
    return engine().system<HouseAds>();
}

bool AdService::driving_screen_up() const {
    // An empty reference counts as not up, and so does a screen hidden through one of its parents.
    const Object* screen = drivingScreen.get_or_null();
    return screen && screen->active_in_hierarchy();
}

bool AdService::dialog_up() const {
    for (const Ref<Object>& d : dialogs)
        if (const Object* o = d.get_or_null(); o && o->active_in_hierarchy()) return true;
    return false;
}

AdView AdService::visible() const {
    const HouseAds* b = board();
    // Returned by value: a snapshot that later shows and hides do not change.
    return b ? b->view() : AdView{};
}

void AdService::ShowTopBanner() {
    journal("ShowTopBanner");
    if (HouseAds* b = board()) b->show_top(driving_screen_up());
}

void AdService::ShowRectangleBannerBottomLeft() {
    journal("ShowRectangleBannerBottomLeft");
    if (HouseAds* b = board()) b->show_rectangle(driving_screen_up());
}

void AdService::HideAllBanners() {
    journal("HideAllBanners");
    if (HouseAds* b = board()) b->hide_banners();
}

void AdService::ShowInterstitial() {
    journal("ShowInterstitial");
    if (HouseAds* b = board()) b->show_interstitial(driving_screen_up());
}

void register_ad_classes() {
    Registry::get().add<AdService>();
}

}  // namespace hl
