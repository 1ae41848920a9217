// Our house ads: what the ad service puts on screen and the rules it keeps
// (docs/ads.md). The board lives as long as the engine, across scene loads,
// so the gap between two interstitials holds from one scene to the next. The
// front end draws view() as UI and wires the interstitial's close button to
// close_interstitial(). Nothing here touches the network or remembers the
// player: the ads are fixed texts about the game's own modes and garage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace hl {

/// One house ad: a headline and a line of copy.
struct HouseAd {
    std::string headline;
    std::string line;
    bool operator==(const HouseAd&) const = default;
};

/// A box in canvas units of the reference canvas (origin top left).
struct AdBox {
    float x = 0, y = 0, w = 0, h = 0;
};

/// Where the front end draws each placement on a 1280 x 720 reference canvas,
/// scaled like the game's own UI. The top strip stays clear of the driving
/// controls, which sit in the lower part of the screen.
inline constexpr float kAdCanvasWidth = 1280, kAdCanvasHeight = 720;
inline constexpr AdBox kTopStripBox{0, 0, kAdCanvasWidth, 56};
inline constexpr AdBox kRectangleBox{16, kAdCanvasHeight - 16 - 250, 300, 250};
inline constexpr AdBox kInterstitialBox{0, 0, kAdCanvasWidth, kAdCanvasHeight};
inline constexpr AdBox kCloseButtonBox{kAdCanvasWidth - 16 - 88, 16, 88, 88};

/// What is on screen now. Banners take no touches; the interstitial takes
/// every touch while it is up, and its close button closes it.
struct AdView {
    bool top = false;
    bool rectangle = false;
    bool interstitial = false;
    HouseAd top_ad, rectangle_ad, interstitial_ad;
    bool any() const { return top || rectangle || interstitial; }
};

enum class AdPlacement { Top, Rectangle, Interstitial };

class HouseAds : public System {
  public:
    /// Real time of play that must pass from the end of one interstitial
    /// before the next is shown.
    static constexpr int64_t kInterstitialGapUs = 180'000'000;

    /// Adds itself to the engine's systems while it lives; destroy it before
    /// the engine. `enabled` is the player's "show ads" setting.
    explicit HouseAds(Engine& e, bool enabled = true);
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    const AdView& view() const { return view_; }

    /// The player's setting. Switched off, requests still arrive (and are
    /// journaled by the service) but nothing shows; what is up goes at once.
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);

    /// The interstitial's close button: closes it at once, with no countdown.
    void close_interstitial();

    /// Real time still to pass before an interstitial may show, so that the
    /// app can keep the gap across a restart; 0 when one may show now.
    int64_t gap_left_us() const;
    /// Restores a gap kept from an earlier run (clamped to the full gap).
    void set_gap_left_us(int64_t us);

    /// A dialog of the app's own (the settings) waits for the player: while
    /// it is up, neither the rectangle nor the interstitial shows.
    void set_dialog_open(bool open);

    // Requests as the service passes them on. `driving` says the driving
    // screen is up; ads that would cover its controls are then declined.
    void show_top(bool driving);
    void show_rectangle(bool driving);
    void hide_banners();
    void show_interstitial(bool driving);

    /// The driving screen is up: the rectangle and the interstitial go.
    void driving_screen_up();
    /// A dialog waits for the player's answer: the rectangle and the
    /// interstitial go, and none is shown until it is answered.
    void dialog_up();

    /// After every frame: withdraws covering ads when the scene's driving
    /// screen has come up, before anything is drawn.
    void frame_end(Engine& e) override;

  private:
    bool& shown(AdPlacement p);
    bool dialog_showing() const;
    void show(AdPlacement p);
    void hide(AdPlacement p, const char* why);
    void decline(AdPlacement p, const char* why);

    Engine& engine_;
    AdView view_;
    bool enabled_;
    bool dialog_open_ = false;
    bool first_break_passed_ = false;
    int64_t gap_until_us_ = 0;  // on the engine's real clock
    std::size_t next_[3] = {0, 0, 0};
};

/// The texts each placement rotates through, in order.
const std::vector<HouseAd>& house_ads_for(AdPlacement p);
const char* placement_name(AdPlacement p);

}  // namespace hl
