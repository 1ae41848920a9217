#include "controls/Banner_Ads.h"

#include "platform/ads/ad_service.h"
#include "platform/audio/audio.h"

namespace hl {

void Banner_Ads::on_enable() {
    Audio::set_paused(engine(), true);
    if (AdService* ad = ads()) ad->ShowRectangleBannerBottomLeft();
    if (AdService* ad = ads()) ad->ShowInterstitial();
}

// Also runs when the scene is torn down with the panel shown, so the next
// scene starts with sound.
void Banner_Ads::on_disable() {
    Audio::set_paused(engine(), false);
    if (AdService* ad = ads()) ad->HideAllBanners();
}

}  // namespace hl
