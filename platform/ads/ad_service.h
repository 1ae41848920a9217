// The ad service: four requests the game makes at its natural breaks. Each
// returns at once and is journaled as `ad`; the game never learns what was
// shown. The ads are our own house ads (docs/ads.md).
#pragma once

#include "platform/core/engine.h"

namespace hl {

class AdService : public Script {
public:
    static constexpr const char* kTypeName = "AdService";
    static void describe(Describe<AdService>& d);

    /// The first live service in the scene; empty when there is none, in
    /// which case callers skip the request.
    static inline Ref<AdService> instance;

    void ShowTopBanner();
    void ShowRectangleBannerBottomLeft();
    void HideAllBanners();
    void ShowInterstitial();

    void awake() override;

private:
    void journal(const char* op);
};

/// The live ad service, or nullptr.
inline AdService* ads() { return AdService::instance.get_or_null(); }

void register_ad_classes();

}  // namespace hl
