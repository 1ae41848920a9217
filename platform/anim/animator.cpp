#include "platform/anim/animator.h"

#include <algorithm>

namespace hl {

void Animator::describe(Describe<Animator>&) {}

void Animator::awake() {
    for (auto& [k, v] : initial) flags_[k] = v;
}

void Animator::set_bool(const std::string& flag, bool value) {
    auto it = flags_.find(flag);
    bool changed = it == flags_.end() || it->second != value;
    flags_[flag] = value;
    // Setting a flag to the value it holds changes nothing a player sees.
    if (changed) engine().journal().event("anim").str("path", object().path()).str("flag", flag).boolean("value", value);
}

bool Animator::get_bool(const std::string& flag) const {
    auto it = flags_.find(flag);
    return it != flags_.end() && it->second;
}

void Animator::set_controller_enabled(bool e) {
    engine().journal().event("anim").str("path", object().path()).str("flag", "enabled").boolean("value", e);
    set_enabled(e);
}

void Animator::apply(const AnimClip& c, float t) {
    // For each target, the last key at or before t wins; positions,
    // rotations and scales between two keys of the same target are
    // interpolated.
    std::map<std::string, std::pair<const AnimKey*, const AnimKey*>> span;
    for (const AnimKey& k : c.keys) {
        auto& s = span[k.path];
        if (k.time <= t) s.first = &k;
        else if (!s.second) s.second = &k;
    }
    for (auto& [path, s] : span) {
        Object* target = &object();
        if (!path.empty()) target = engine().find_path(object().path() + "/" + path);
        if (!target || !s.first) continue;
        const AnimKey& a = *s.first;
        float f = 0;
        if (s.second && s.second->time > a.time) f = (t - a.time) / (s.second->time - a.time);
        if (a.has_position) {
            Vec3 p = a.position;
            if (s.second && s.second->has_position) p = lerp(a.position, s.second->position, f);
            target->set_local_position(p);
        }
        if (a.has_rotation) {
            Quat q = Quat::euler_deg(a.euler.x, a.euler.y, a.euler.z);
            if (s.second && s.second->has_rotation)
                q = slerp(q, Quat::euler_deg(s.second->euler.x, s.second->euler.y, s.second->euler.z), f);
            target->set_local_rotation(q);
        }
        if (a.has_scale) {
            Vec3 sc = a.scale;
            if (s.second && s.second->has_scale) sc = lerp(a.scale, s.second->scale, f);
            target->set_local_scale(sc);
        }
        if (a.has_active && target->active_self() != a.active) target->set_active(a.active);
    }
}

void Animator::update() {
    float dt = delta_time();
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const AnimClip& c = clips[i];
        bool on = c.flag.empty() || get_bool(c.flag) == c.when;
        auto it = std::find_if(playing_.begin(), playing_.end(), [i](const Playing& p) { return p.clip == i; });
        if (!on) {
            if (it != playing_.end()) playing_.erase(it);
            continue;
        }
        if (it == playing_.end()) {
            playing_.push_back({i, 0, false});
            it = playing_.end() - 1;
            journal_clip(c, i, "start");
        } else {
            it->time += dt;
        }
        float len = c.keys.empty() ? 0 : c.keys.back().time;
        float t = it->time;
        if (c.loop && len > 0) t = std::fmod(t, len);
        apply(c, std::min(t, len));
        if (!c.loop && !it->ended && it->time >= len) {
            it->ended = true;
            journal_clip(c, i, "end");
        }
    }
}

void Animator::journal_clip(const AnimClip& c, std::size_t index, const char* op) {
    std::string name = c.name.empty() ? "#" + std::to_string(index) : c.name;
    engine().journal().event("anim").str("path", object().path()).str("clip", name).str("op", op);
}

void register_anim_classes() { Registry::get().add<Animator>(); }

}  // namespace hl
