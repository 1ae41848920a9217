/*
 * Ties particle emitters to objects of the scene. effect_look decides whether an object has an
 * effect and which; seen starts or moves its emitter and marks it; update removes those left
 * unmarked since the last update, then advances the particles. So seen must be called for every
 * lasting effect before each update.
 */
#include "app/windowed/effects.h"

#include <array>

#include "app/windowed/scene_index.h"
#include "platform/packs/packs.h"

namespace hl::app {

namespace {

using frontend::ParticleKind;

struct NameRule {
    std::string_view part;
    EffectLook look;
};

// Tried in order, and the match is case-sensitive, anywhere in the name. The numbers are particles
// a second, then the size of the opening burst.
constexpr std::array<NameRule, 4> kNameRules{{
    {"Confetti", {ParticleKind::Confetti, 30, 120}},
    {"Spark", {ParticleKind::Spark, 60, 40}},
    {"PArticle", {ParticleKind::Glow, 25, 12}},
    {"Particle", {ParticleKind::Glow, 25, 12}},
}};
constexpr EffectLook kCheckpointLook{ParticleKind::Glow, 12, 0};

glm::vec3 at(const Object& o) {
    Vec3 p = o.position();
    return {p.x, p.y, p.z};
}

}  // namespace

bool effect_look(const Object& o, EffectLook& out) {
    if (const ParticleEffect* fx = exact<ParticleEffect>(o)) {
        // An inactive effect component ends the search; the name and tag rules are not tried.
        if (!fx->is_active()) return false;
        out = {fx->kind == "confetti" ? ParticleKind::Confetti
               : fx->kind == "spark"  ? ParticleKind::Spark
                                      : ParticleKind::Glow,
               fx->rate, fx->burst};
        return true;
    }
    for (const NameRule& r : kNameRules)
        if (o.name().find(r.part) != std::string::npos) {
            out = r.look;
            return true;
        }
    if (o.tag() == "Check_point") {
        out = kCheckpointLook;
        return true;
    }
    return false;
}

void Effects::seen(const Object& o, const EffectLook& look) {
    auto it = emitters_.find(&o);
    // The map is keyed by address, which a new object can reuse after the old one is gone. The
    // reference then no longer leads to this object, and the stale entry is dropped so the
    // newcomer gets its own burst.
    if (it != emitters_.end() && it->second.object.get_or_null() != &o) {
        particles_.remove_emitter(it->second.id);
        emitters_.erase(it);
        it = emitters_.end();
    }
    if (it == emitters_.end()) {
        if (look.burst > 0) particles_.burst(look.kind, at(o), look.burst);
        Emitter e;
        e.object = Ref<Object>(const_cast<Object*>(&o), "effect");
        // Zero stands for no continuous emitter, and such an entry is never moved.
        e.id = look.per_second > 0 ? particles_.add_emitter(look.kind, at(o), look.per_second) : 0;
        it = emitters_.emplace(&o, e).first;
    } else if (it->second.id) {
        particles_.move_emitter(it->second.id, at(o));
    }
    it->second.seen = true;
}

void Effects::update(float dt) {
    for (auto it = emitters_.begin(); it != emitters_.end();) {
        if (!it->second.seen) {
            particles_.remove_emitter(it->second.id);
            it = emitters_.erase(it);
            continue;
        }
        // Clears the mark, so the object must be reported again before the next update.
        it->second.seen = false;
        ++it;
    }
    particles_.update(dt);
}

void Effects::clear() {
    for (auto& [o, e] : emitters_) particles_.remove_emitter(e.id);
    emitters_.clear();
    particles_.clear();
}

}  // namespace hl::app
