// The ad service: four requests the game makes at its natural breaks. Each
// returns at once and is journaled as `ad`; the game never learns what was
// shown. Behind it stand our own house ads (house_ads.h, docs/ads.md): when
// the app runs a HouseAds board, the service passes each request on to it,
// together with whether the scene's driving screen is up.
#pragma once

#include "platform/ads/house_ads.h"
#include "platform/core/engine.h"

namespace hl {

class AdService : public Script {
  public:
    static constexpr const char* kTypeName = "AdService";
    static void describe(Describe<AdService>& d);

    /// The first live service in the scene; empty when there is none, in
    /// which case callers skip the request.
    static inline Ref<AdService> instance;

    /// The scene's driving screen (the canvas with the driving controls);
    /// while it is active, nothing is shown over it. Empty in scenes without
    /// one.
    Ref<Object> drivingScreen;
    /// The scene's dialogs that wait for the player's answer ("Leave the
    /// game?"); while one is active, no rectangle or interstitial shows.
    List<Ref<Object>> dialogs;
    /// UI elements that ads leave in view while they are active (the
    /// loading bar): the full-screen ad ends above the highest of them.
    List<Ref<Object>> keepClear;

    void ShowTopBanner();
    void ShowRectangleBannerBottomLeft();
    void HideAllBanners();
    void ShowInterstitial();

    void awake() override;

    /// Whether the driving screen is up now.
    bool driving_screen_up() const;
    /// Whether one of `dialogs` is up now.
    bool dialog_up() const;
    /// What the player sees of the ads, for the front end; all hidden when
    /// the app runs no board. Game scripts do not read it.
    AdView visible() const;

  private:
    void journal(const char* op);
    HouseAds* board() const;
};

/// The live ad service, or nullptr.
inline AdService* ads() {
    return AdService::instance.get_or_null();
}

void register_ad_classes();

}  // namespace hl
