// The scene's 2D interface as the renderer's UI list, and our house ads.
//
// Canvases are drawn back to front as the UI system hit-tests them: by sort
// order, then each tree depth first, a parent before its children and later
// siblings in front. Each shown element draws its image (sprite, colour,
// fill, nine-slice borders from the sprite asset), its label, and a slider
// track. Images turn with their objects' rotation about Z (a steering
// wheel), positive counter-clockwise on screen. Buttons look pressed while a finger is on them and
// greyed when not interactable, with everything under them. The focused button gets a highlight. A
// minimap element's own image is not drawn: its colour clears the map drawn into its rectangle, and
// its children are drawn over the map. The transition overlay's elements take the fade's opacity.
#pragma once

#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/frontend/renderer.h"
#include "platform/ads/house_ads.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace hl {
class UiSystem;
}

namespace hl::app {

class TransitionFade;
class SceneIndex;

/// The renderer's rectangle over `r`: colour, rounded corners and an outline
/// drawn inside it.
frontend::UiRect ui_box(const Rect& r, Color c, float radius = 0, float border = 0,
                        Color border_color = {});

/// Where the house ads sit in a window of the given (logical) size: boxes of
/// the 1280 x 720 reference canvas, scaled like the game's UI and anchored to
/// their edges.
struct AdLayout {
    Rect top, rectangle, interstitial, close;
    float scale = 1;
};
/// `clear_from`: the window's y from which the full-screen ad leaves the
/// screen in view (the top of the loading bar); the window's height for none.
AdLayout ad_layout(float window_w, float window_h, float clear_from = 1e9f);

/// Highlight colour of the focused button.
inline constexpr Color kFocusColor{1.0f, 0.82f, 0.18f, 1.0f};

class UiDraw {
  public:
    UiDraw(frontend::Renderer& renderer, std::filesystem::path content_dir);

    struct Context {
        const SceneIndex* index = nullptr;
        const UiSystem* ui = nullptr;
        const SceneFile* file = nullptr;       // the running scene's file, for its sprites
        const TransitionFade* fade = nullptr;  // may be null
        const Object* focus = nullptr;         // the focused button's object
        std::vector<const Object*> minimaps;   // elements whose rectangle shows a map
    };

    /// Appends the scene's canvases to `out`, in UI units (logical window pixels).
    void canvases(const Context& c, frontend::UiList& out);
    /// Appends what the house ads show now.
    void ads(const AdView& view, float window_w, float window_h, float clear_from,
             frontend::UiList& out);

    /// The texture of a sprite asset of the running scene, or of
    /// content/sprites/NAME.png; 0 when there is neither. Textures stay for
    /// the run, each scene file's apart.
    frontend::TextureId sprite(const std::string& name, const SpriteAsset** asset = nullptr);

    /// Starts decoding the sprite assets of `file` on a worker thread, for a
    /// load to come; the file must outlive this. Does nothing for a file
    /// prepared or drawn before.
    void prepare(const SceneFile& file);
    /// Makes textures of decoded sprites, at most `count`; canvases() calls it
    /// each frame. True while some preparation is still under way.
    bool upload_ahead(std::size_t count = kAheadSpritesAFrame);
    /// Waits for every preparation and makes all its textures.
    void finish_ahead();
    static constexpr std::size_t kAheadSpritesAFrame = 2;

    /// `text` broken into lines no wider than `width` at `size`.
    std::vector<std::string> wrap(const std::string& text, float size, bool bold,
                                  float width) const;

  private:
    /// The picture at `file` under the content folder; 0 when it cannot be read or lies outside.
    frontend::TextureId load_sprite(const std::filesystem::path& file);
    void ad_mark(float x, float y, float scale, frontend::UiList& out);
    struct Paint {
        float bright = 1, alpha = 1;
        bool disabled = false;
        float turn_deg =
            0;  // the element's turn about the screen's normal, summed from the canvas down
        Color apply(Color c) const;
    };
    void element(const Context& c, const Object& o, Paint paint, float scale,
                 frontend::UiList& out);
    void image(const Object& o, const Rect& r, Paint paint, float scale, frontend::UiList& out);
    void label(const Object& o, const Rect& r, Paint paint, float scale, frontend::UiList& out);
    void slider(const Object& o, const Rect& r, Paint paint, float scale, frontend::UiList& out);

    frontend::Renderer& renderer_;
    std::filesystem::path content_;
    const SceneFile* file_ = nullptr;
    struct SpriteEntry {
        frontend::TextureId texture = 0;
        SpriteAsset asset;
        bool has_asset = false;
    };
    using Sprites = std::unordered_map<std::string, SpriteEntry>;
    std::map<const SceneFile*, Sprites> files_;
    Sprites* sprites_ = nullptr;  // the running file's
    struct Decoded {
        std::string name;
        SpriteAsset asset;
        std::optional<frontend::Image> image;
    };
    struct Ahead {
        const SceneFile* file = nullptr;
        std::future<std::vector<Decoded>> decoded;
        std::deque<Decoded> to_upload;
    };
    std::vector<Ahead> ahead_;
};

}  // namespace hl::app
