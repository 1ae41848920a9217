// Particles for the scene's effect objects. The effects pack exists in the
// scenes only as objects that the game shows and hides; while one is shown,
// particles come from it:
//   - an object with a ParticleEffect component, as that component says;
//   - otherwise, outside the UI, by name: "Confetti" (paper flakes),
//     "Spark" (sparks) and "PArticle" or "Particle" (a soft glow), and
//     objects tagged "Check_point" (a glow rising from the gate).
// Only the outermost effect object of a subtree emits, so a "Sparks" group
// of "Spark_N" parts makes one fountain, not six.
#pragma once

#include <string_view>
#include <unordered_map>

#include "app/frontend/particles.h"
#include "platform/core/engine.h"

namespace hl::app {

/// What particles an object gives while it is shown, if any.
struct EffectLook {
    frontend::ParticleKind kind = frontend::ParticleKind::Glow;
    float per_second = 0;  // a continuous stream
    int burst = 0;         // at once, each time the object is shown
};

/// The look of `o` by the rules above; `none` when it is no effect.
bool effect_look(const Object& o, EffectLook& out);

class Effects {
  public:
    explicit Effects(std::uint32_t seed = 11) : particles_(seed) {}

    /// Called once a frame for each shown effect object, before update().
    void seen(const Object& o, const EffectLook& look);
    /// Ends emitters whose objects were not seen this frame, and moves every particle by `dt`.
    void update(float dt);
    /// Drops every emitter and particle (a new scene).
    void clear();

    const frontend::ParticleSystem& particles() const { return particles_; }

  private:
    struct Emitter {
        Ref<Object> object;
        int id = 0;
        bool seen = false;
    };
    frontend::ParticleSystem particles_;
    std::unordered_map<const Object*, Emitter> emitters_;
};

}  // namespace hl::app
