/*
 * Keeps a bounded pool of short-lived particles, moves them in simple time steps and feeds the
 * pool from one-off bursts and continuous emitters. Both sources go through spawn, which rolls a
 * particle's look, speed and life from a private random generator, so the same seed and the same
 * calls repeat the same effect. An update ages and moves the living, removes the expired, and only
 * then lets the emitters fill the freed room.
 */
#include "app/frontend/particles.h"

#include <algorithm>
#include <cmath>

namespace hl::frontend {

namespace {

constexpr Color kConfettiColors[] = {{0.95f, 0.26f, 0.30f}, {1.00f, 0.80f, 0.18f},
                                     {0.25f, 0.70f, 0.98f}, {0.40f, 0.86f, 0.40f},
                                     {0.86f, 0.42f, 0.95f}, {1.00f, 0.55f, 0.20f}};
constexpr float kGravity = 9.81f;

}  // namespace

// Xorshift maps zero to zero for good, so a seed of 0 becomes 1. The reserve is only a starting
// size; the vector grows past 1024 when the capacity allows it.
ParticleSystem::ParticleSystem(std::uint32_t seed, std::size_t capacity)
    : capacity_(capacity), state_(seed ? seed : 1) {
    particles_.reserve(std::min<std::size_t>(capacity, 1024));
}

float ParticleSystem::random() {
    // xorshift32: small, fast and the same on every platform.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits over 2^24 are exact in a float, so the result can be 0 but stays below 1;
    // dividing all 32 bits could round up to 1.
    return static_cast<float>(state_ >> 8) / 16777216.0f;
}

void ParticleSystem::spawn(ParticleKind kind, glm::vec3 at) {
    if (particles_.size() >= capacity_) return;
    Particle p;
    p.kind = kind;
    p.position = at;
    float a = random(0, 2 * kPi);
    switch (kind) {
        case ParticleKind::Confetti: {
            float up = random(6, 11), out = random(1.5f, 5);
            p.velocity = {std::cos(a) * out, up, std::sin(a) * out};
            p.color = kConfettiColors[static_cast<int>(random() * 6) % 6];
            p.size = {random(0.18f, 0.28f), random(0.10f, 0.16f)};
            p.life = random(2.5f, 4.0f);
            p.angle = random(0, 2 * kPi);
            p.spin = random(-8, 8);
            break;
        }
        case ParticleKind::Spark: {
            float out = random(3, 9);
            p.velocity = {std::cos(a) * out, random(1, 6), std::sin(a) * out};
            p.color = {1.0f, random(0.55f, 0.85f), 0.25f, 1};
            p.size = glm::vec2(random(0.06f, 0.12f));
            p.life = random(0.25f, 0.6f);
            break;
        }
        case ParticleKind::Glow: {
            float r = random(0, 1.5f);
            p.position += glm::vec3(std::cos(a) * r, random(0, 0.5f), std::sin(a) * r);
            p.velocity = {0, random(0.8f, 1.8f), 0};
            p.color = {0.55f, 1.0f, 0.65f, 1};
            p.size = glm::vec2(random(0.35f, 0.7f));
            p.life = random(1.2f, 2.2f);
            break;
        }
    }
    particles_.push_back(p);
}

void ParticleSystem::burst(ParticleKind kind, glm::vec3 at, int count) {
    for (int i = 0; i < count; ++i) spawn(kind, at);
}

ParticleSystem::Emitter* ParticleSystem::find(int id) {
    auto it = std::find_if(emitters_.begin(), emitters_.end(),
                           [id](const Emitter& e) { return e.id == id; });
    return it == emitters_.end() ? nullptr : &*it;
}

int ParticleSystem::add_emitter(ParticleKind kind, glm::vec3 at, float per_second) {
    emitters_.push_back({next_id_, kind, at, std::max(per_second, 0.0f)});
    return next_id_++;
}

void ParticleSystem::move_emitter(int id, glm::vec3 at) {
    if (Emitter* e = find(id)) e->at = at;
}

void ParticleSystem::set_emitter_active(int id, bool active) {
    if (Emitter* e = find(id)) e->active = active;
}

void ParticleSystem::remove_emitter(int id) {
    std::erase_if(emitters_, [id](const Emitter& e) { return e.id == id; });
}

void ParticleSystem::update(float dt) {
    if (dt <= 0) return;
    for (Particle& p : particles_) {
        p.age += dt;
        switch (p.kind) {
            case ParticleKind::Confetti: {
                // Paper falls at a slow terminal speed and drifts as it turns.
                p.velocity.y -= kGravity * dt;
                // At small steps the fall settles near 9.81 / 2.2, about 4.5 units per second. The
                // clamp matters for steps above 0.45 s, where the factor would turn negative and
                // reverse the flight.
                float drag = std::max(0.0f, 1.0f - 2.2f * dt);
                p.velocity *= drag;
                p.velocity.x += std::sin(p.age * 3.0f + p.spin) * 1.5f * dt;
                p.angle += p.spin * dt;
                break;
            }
            case ParticleKind::Spark:
                p.velocity.y -= kGravity * dt;
                break;
            case ParticleKind::Glow:
                break;
        }
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    for (Emitter& e : emitters_) {
        if (!e.active) continue;
        e.owed += e.per_second * dt;
        // The fraction left over carries to the next update: at 10 per second and a dt of 0.25,
        // owed reaches 2.5, two spawn and 0.5 stays, so the next update spawns three. Owed falls
        // even when the pool is full, so no backlog builds up.
        for (; e.owed >= 1.0f; e.owed -= 1.0f) spawn(e.kind, e.at);
    }
}

}  // namespace hl::frontend
