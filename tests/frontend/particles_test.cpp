// The particle system: bursts, lifetimes, emitters and their ids, capacity.
#include "app/frontend/particles.h"

#include <gtest/gtest.h>

namespace hl::frontend {
namespace {

TEST(Particles, BurstsLiveTheirLifeAndAreGone) {
    ParticleSystem ps(3);
    ps.burst(ParticleKind::Confetti, {0, 1, 0}, 50);
    ps.burst(ParticleKind::Spark, {0, 1, 0}, 20);
    EXPECT_EQ(ps.size(), 70u);
    ps.update(0.2f);
    EXPECT_EQ(ps.size(), 70u);  // sparks live at least 0.25 s
    float top = 0;
    for (const Particle& p : ps.particles())
        if (p.kind == ParticleKind::Confetti) top = std::max(top, p.position.y);
    EXPECT_GT(top, 1.5f);  // confetti is thrown up
    for (int i = 0; i < 300; ++i) ps.update(1.0f / 60);
    EXPECT_EQ(ps.size(), 0u);  // nothing lives 5 s
}

TEST(Particles, EmittersSpawnAtTheirRateUntilSwitchedOff) {
    ParticleSystem ps;
    int id = ps.add_emitter(ParticleKind::Glow, {5, 0, 5}, 30);
    EXPECT_NE(id, 0);
    for (int i = 0; i < 30; ++i) ps.update(1.0f / 60);  // half a second
    EXPECT_NEAR(static_cast<int>(ps.size()), 15, 1);
    ps.set_emitter_active(id, false);
    std::size_t before = ps.size();
    ps.update(0.1f);
    EXPECT_LE(ps.size(), before);
    // Ids that are not emitters are ignored.
    ps.move_emitter(id + 100, {0, 0, 0});
    ps.remove_emitter(id + 100);
    ps.remove_emitter(id);
    ps.set_emitter_active(id, true);
    ps.clear();
    ps.update(0.5f);
    EXPECT_EQ(ps.size(), 0u);
}

TEST(Particles, CapacityCapsLiveParticlesAndSeedsRepeat) {
    ParticleSystem a(9, 100), b(9, 100);
    a.burst(ParticleKind::Confetti, {}, 500);
    b.burst(ParticleKind::Confetti, {}, 500);
    EXPECT_EQ(a.size(), 100u);
    a.update(0.3f);
    b.update(0.3f);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
}

}  // namespace
}  // namespace hl::frontend
