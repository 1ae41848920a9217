// The transition overlay. Level sequences show and hide the object that
// scripts bind as "Black_Panel" around their cuts, and keep it shown for
// seconds while the scene behind it is meant to be watched. So it is drawn
// as a fade, not a cover: each time it is shown the screen dips to black
// (0.3 s down, black until 0.5 s, back by 1 s, whether or not the panel is
// still shown), while the panel's own elements (letterbox bars, a light
// shade) fade in over the first 0.3 s and then stay as the scene made them.
//
// The overlays are the objects bound to any script field named
// "Black_Panel", and objects of that name; they are found as each scene
// loads. The fade follows game time, so it stops while the game does.
#pragma once

#include <vector>

#include "platform/core/engine.h"

namespace hl::app {

class TransitionFade : public System {
  public:
    static constexpr float kDown = 0.3f, kHold = 0.5f, kUp = 1.0f;

    /// Adds itself to `e`'s systems while it lives.
    explicit TransitionFade(Engine& e);
    ~TransitionFade() override;
    TransitionFade(const TransitionFade&) = delete;
    TransitionFade& operator=(const TransitionFade&) = delete;

    void scene_loaded(Engine& e) override;
    void scene_unloading(Engine&) override { overlays_.clear(); }
    void frame_end(Engine& e) override;

    /// Black's strength over the whole frame (0 to 1).
    float black() const;
    /// Opacity for `o`'s look: below 1 while an overlay that is `o` or holds
    /// it is fading in, 1 otherwise.
    float opacity(const Object& o) const;
    bool is_overlay(const Object& o) const;
    std::size_t overlay_count() const { return overlays_.size(); }

  private:
    struct Overlay {
        Ref<Object> object;
        bool shown = false;
        float age = 1e9f;  // seconds since it was last shown
    };
    void add(Object* o);

    Engine& engine_;
    std::vector<Overlay> overlays_;
    float fade_age_ = 1e9f;  // seconds into the dip to black
};

}  // namespace hl::app
