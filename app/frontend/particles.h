// CPU particles for the game's effects: confetti at a delivery, sparks at a
// crash, the soft glow that rises from a checkpoint. The renderer draws them
// as camera-facing billboards; this class only moves them.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/math.h"

namespace hl::frontend {

enum class ParticleKind : std::uint8_t {
    Confetti,  // paper flakes that flutter down, drawn opaque
    Spark,     // short bright streaks, drawn additive
    Glow,      // soft rising motes, drawn additive
};

struct Particle {
    glm::vec3 position{0.0f}, velocity{0.0f};
    Color color{};
    glm::vec2 size{0.2f};
    float age = 0, life = 1;
    float angle = 0, spin = 0;
    ParticleKind kind = ParticleKind::Confetti;
};

class ParticleSystem {
  public:
    /// `seed` makes runs repeatable; at most `capacity` particles live at once
    /// (new ones are dropped beyond it).
    explicit ParticleSystem(std::uint32_t seed = 1, std::size_t capacity = 8192);

    /// Emits `count` particles of `kind` at once from `at`.
    void burst(ParticleKind kind, glm::vec3 at, int count);

    /// A continuous source of `per_second` particles; returns its id (never 0).
    int add_emitter(ParticleKind kind, glm::vec3 at, float per_second);
    /// These ignore ids that are not (or no longer) emitters.
    void move_emitter(int id, glm::vec3 at);
    void set_emitter_active(int id, bool active);
    void remove_emitter(int id);

    /// Advances every particle by `dt` seconds and emits from the emitters.
    void update(float dt);

    const std::vector<Particle>& particles() const { return particles_; }
    std::size_t size() const { return particles_.size(); }
    void clear() { particles_.clear(); }

  private:
    struct Emitter {
        int id;
        ParticleKind kind;
        glm::vec3 at;
        float per_second;
        float owed = 0;
        bool active = true;
    };
    Emitter* find(int id);
    void spawn(ParticleKind kind, glm::vec3 at);
    float random();  // [0, 1)
    float random(float a, float b) { return a + (b - a) * random(); }

    std::vector<Particle> particles_;
    std::vector<Emitter> emitters_;
    std::size_t capacity_;
    std::uint32_t state_;
    int next_id_ = 1;
};

}  // namespace hl::frontend
