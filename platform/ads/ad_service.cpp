#include "platform/ads/ad_service.h"

namespace hl {

void AdService::describe(Describe<AdService>& d) {
    d.op("ShowTopBanner", &AdService::ShowTopBanner)
        .op("ShowRectangleBannerBottomLeft", &AdService::ShowRectangleBannerBottomLeft)
        .op("HideAllBanners", &AdService::HideAllBanners)
        .op("ShowInterstitial", &AdService::ShowInterstitial);
}

void AdService::awake() {
    if (!instance) instance = this;
}

void AdService::journal(const char* op) { engine().journal().event("ad").str("op", op); }

void AdService::ShowTopBanner() { journal("ShowTopBanner"); }
void AdService::ShowRectangleBannerBottomLeft() { journal("ShowRectangleBannerBottomLeft"); }
void AdService::HideAllBanners() { journal("HideAllBanners"); }
void AdService::ShowInterstitial() { journal("ShowInterstitial"); }

void register_ad_classes() { Registry::get().add<AdService>(); }

}  // namespace hl
