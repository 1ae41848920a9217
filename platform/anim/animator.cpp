/*
 * Reads flags and keyframed clips from scene data and poses objects from them each frame. Loading
 * checks every key and sorts a clip's keys by time, which playback relies on. awake() copies the
 * initial flags into the live ones; update() then compares each clip's flag with the value it
 * wants, starts, advances or drops the clip, and hands its time to apply(). apply() works through
 * tracks, the clip's keys grouped by target, and caches the objects their paths lead to. Clips run
 * in list order, so when two set the same property of one object, the later clip wins.
 */
#include "platform/anim/animator.h"

#include <algorithm>

namespace hl {

namespace {

// "flags": {"Dead": false}, the flags set before anything runs.
void read_flags(const SceneValue& v, Animator* anim) {
    // Without an animator the values are still read, but nothing is stored; read_clips() treats a
    // null animator the same way.
    if (!v.is_object()) {
        v.problem("expected an object of flags by name, such as {\"Dead\": false}, got " +
                  v.shown());
        return;
    }
    v.each([&](const std::string& flag, const SceneValue& value) {
        bool b;
        // An entry that is not a boolean is left out, and the others still count.
        if (value.read(b) && anim) anim->initial[flag] = b;
    });
}

// Returns false if the key must not be used. Reading goes on after a failure, so one pass can
// report several problems in the same key.
bool read_key(const SceneValue& v, AnimKey& k) {
    if (!v.is_object()) {
        v.problem(
            "expected a key {\"time\", \"path\", \"position\", \"rotation\", \"scale\", "
            "\"active\"}, got " +
            v.shown());
        return false;
    }
    v.only_keys({"time", "path", "position", "rotation", "scale", "active"}, "a key");
    bool ok = true;
    v.with("time", [&](const SceneValue& t) {
        // The read stands before `&& ok` so that it runs whatever came earlier; the other way
        // round, a first failure would skip the later reads.
        ok = t.read(k.time) && ok;
        if (ok && k.time < 0) {
            t.problem("expected a time of 0 seconds or more, got " + t.shown());
            ok = false;
        }
    });
    v.with("path", [&](const SceneValue& p) {
        std::string why;
        // An empty path means the animator's own object and needs no lookup. Other paths must lead
        // to an object below it already when the scene is read.
        if (p.read(k.path) && !k.path.empty() && !p.below(k.path, &why)) {
            p.problem("no object at \"" + k.path + "\" below the animator: " + why);
            ok = false;
        }
    });
    auto vec = [&](const char* key, bool& has, Vec3& out) {
        v.with(key, [&](const SceneValue& e) {
            // A property missing from the key leaves its has_ flag false, and apply() then does
            // not touch that property.
            has = e.read(out);
            ok = has && ok;
        });
    };
    vec("position", k.has_position, k.position);
    vec("rotation", k.has_rotation, k.euler);
    vec("scale", k.has_scale, k.scale);
    v.with("active", [&](const SceneValue& a) {
        k.has_active = a.read(k.active);
        ok = k.has_active && ok;
    });
    return ok;
}

// One unusable key rejects the whole clip, since playing it with a gap would give a different
// motion. An empty array of keys is accepted and gives a clip of length 0.
bool read_clip(const SceneValue& v, AnimClip& clip) {
    if (!v.is_object()) {
        v.problem("expected a clip {\"name\", \"flag\", \"when\", \"loop\", \"keys\"}, got " +
                  v.shown());
        return false;
    }
    v.only_keys({"name", "flag", "when", "loop", "keys"}, "a clip");
    bool ok = true;
    v.with("name", [&](const SceneValue& e) { ok = e.read(clip.name) && ok; });
    v.with("flag", [&](const SceneValue& e) { ok = e.read(clip.flag) && ok; });
    v.with("when", [&](const SceneValue& e) { ok = e.read(clip.when) && ok; });
    v.with("loop", [&](const SceneValue& e) { ok = e.read(clip.loop) && ok; });
    bool keys = v.with("keys", [&](const SceneValue& list) {
        if (!list.is_array()) {
            list.problem("a clip needs \"keys\", an array of keys");
            ok = false;
            return;
        }
        list.each([&](const std::string&, const SceneValue& e) {
            AnimKey k;
            if (read_key(e, k))
                clip.keys.push_back(std::move(k));
            else
                ok = false;
        });
    });
    if (!keys) {
        v.problem("a clip needs \"keys\", an array of keys");
        return false;
    }
    // The sort must be stable: of two keys with the same time and target, the one listed later in
    // the scene stays later, and apply() lets it win.
    std::stable_sort(clip.keys.begin(), clip.keys.end(),
                     [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
    return ok;
}

// "clips": [{"name", "flag", "when", "loop", "keys": [...]}], keys sorted by
// time.
void read_clips(const SceneValue& v, Animator* anim) {
    if (!v.is_array()) {
        v.problem("expected an array of clips, got " + v.shown());
        return;
    }
    std::vector<AnimClip> clips;
    v.each([&](const std::string&, const SceneValue& e) {
        AnimClip clip;
        if (read_clip(e, clip)) clips.push_back(std::move(clip));
    });
    // Replaces the whole list at once, leaving out the clips that were rejected.
    if (anim) anim->clips = std::move(clips);
}

}  // namespace

void Animator::describe(Describe<Animator>& d) {
    d.key("flags", &read_flags).key("clips", &read_clips);
}

void Animator::awake() {
    // Written directly instead of through set_bool(), so the starting flags leave no journal
    // entries.
    for (auto& [k, v] : initial) flags_[k] = v;
}

void Animator::set_bool(const std::string& flag, bool value) {
    auto it = flags_.find(flag);
    // A flag not seen before counts as changed even when set to false, although get_bool() already
    // answered false for it.
    bool changed = it == flags_.end() || it->second != value;
    flags_[flag] = value;
    // Setting a flag to the value it holds changes nothing a player sees.
    if (changed)
        engine()
            .journal()
            .event("anim")
            .str("path", object().path())
            .str("flag", flag)
            .boolean("value", value);
}

bool Animator::get_bool(const std::string& flag) const {
    auto it = flags_.find(flag);
    return it != flags_.end() && it->second;
}

void Animator::set_controller_enabled(bool e) {
    engine()
        .journal()
        .event("anim")
        .str("path", object().path())
        .str("flag", "enabled")
        .boolean("value", e);
    set_enabled(e);
}

// Groups the clip's keys by path and keeps the result. The stored key numbers index into the
// clip's keys, so those must not be reordered or removed after the first use; only a change in the
// number of clips starts the grouping afresh.
std::vector<Animator::Track>& Animator::tracks(std::size_t clip) {
    if (tracks_.size() != clips.size()) tracks_.assign(clips.size(), {});
    std::vector<Track>& out = tracks_[clip];
    const AnimClip& c = clips[clip];
    if (out.empty() && !c.keys.empty()) {
        std::map<std::string, std::vector<std::size_t>> by_path;
        // Keys are visited in time order, so the numbers in each group are in time order too. Keys
        // at 0 for \"A\", 1 for \"B\" and 2 for \"A\" give A: 0, 2 and B: 1.
        for (std::size_t k = 0; k < c.keys.size(); ++k) by_path[c.keys[k].path].push_back(k);
        for (auto& [path, keys] : by_path) out.push_back({path, std::move(keys)});
    }
    return out;
}

void Animator::apply(std::size_t clip, float t, std::string& base) {
    // For each target, the last key at or before t wins; positions,
    // rotations and scales between two keys of the same target are
    // interpolated.
    const AnimClip& c = clips[clip];
    for (Track& track : tracks(clip)) {
        const AnimKey* first = nullptr;
        const AnimKey* second = nullptr;
        for (std::size_t k : track.keys) {
            const AnimKey& key = c.keys[k];
            // After the loop `first` is the latest key reached and `second` the nearest one still
            // ahead, or null past the last key.
            if (key.time <= t)
                first = &key;
            else if (!second)
                second = &key;
        }
        // Before its first key a target keeps whatever values it has.
        if (!first) continue;
        Object* target = &object();
        if (!track.path.empty()) {
            // Looked up again only once the tree changed.
            const std::uint64_t now = engine().structure_version() + 1;
            if (track.found_at != now) {
                // The path is built at most once per update() and shared by all the clips that
                // need it.
                if (base.empty()) base = object().path() + "/";
                track.target = engine().find_path(base + track.path);
                track.found_at = now;
            }
            target = track.target;
        }
        // A failed lookup is remembered as well: the track is skipped until the structure version
        // changes and the path is tried again.
        if (!target) continue;
        const AnimKey& a = *first;
        float f = 0;
        // With keys at 1 s and 3 s and t = 1.5, f is 0.25, so a position going from x = 0 to x = 8
        // stands at 2. Without a second key f stays 0.
        if (second && second->time > a.time) f = (t - a.time) / (second->time - a.time);
        if (a.has_position) {
            Vec3 p = a.position;
            // Only the very next key is considered. If it has no position, this one is held until
            // then, even when a later key has one.
            if (second && second->has_position) p = lerp(a.position, second->position, f);
            target->set_local_position(p);
        }
        if (a.has_rotation) {
            Quat q = Quat::euler_deg(a.euler.x, a.euler.y, a.euler.z);
            if (second && second->has_rotation)
                q = slerp(q, Quat::euler_deg(second->euler.x, second->euler.y, second->euler.z), f);
            target->set_local_rotation(q);
        }
        if (a.has_scale) {
            Vec3 sc = a.scale;
            if (second && second->has_scale) sc = lerp(a.scale, second->scale, f);
            target->set_local_scale(sc);
        }
        // Active states switch at their key and are never blended. The comparison avoids a
        // set_active() call on each frame the state already matches.
        if (a.has_active && target->active_self() != a.active) target->set_active(a.active);
    }
}

void Animator::update() {
    float dt = delta_time();
    std::string base;  // this object's path, built when a clip first needs it
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const AnimClip& c = clips[i];
        // An unknown flag reads as false, so a clip with `when` false plays even if its flag was
        // never set.
        bool on = c.flag.empty() || get_bool(c.flag) == c.when;
        auto it = std::find_if(playing_.begin(), playing_.end(),
                               [i](const Playing& p) { return p.clip == i; });
        if (!on) {
            // The elapsed time goes with the entry, so the clip starts from 0 when its flag
            // matches again. The objects keep the pose they were last given.
            if (it != playing_.end()) playing_.erase(it);
            continue;
        }
        if (it == playing_.end()) {
            // A new clip is applied at time 0 in this frame and takes its first dt in the next
            // one, so a key at 0 is shown as it stands.
            playing_.push_back({i, 0, false});
            // push_back() may move the list's storage, so the iterator has to be taken again.
            it = playing_.end() - 1;
            journal_clip(c, i, "start");
        } else {
            it->time += dt;
        }
        float len = c.keys.empty() ? 0 : c.keys.back().time;
        float t = it->time;
        // With a length of 2 s, an elapsed 2.5 s gives t = 0.5. The remainder stays below the
        // length, so a loop's last key serves as the end of the blend and its active value is not
        // applied. The length check avoids a remainder by 0.
        if (c.loop && len > 0) t = std::fmod(t, len);
        apply(i, std::min(t, len), base);
        // A finished clip stays in the list and holds its last key on each frame; `ended` keeps
        // its end from being journaled more than once.
        if (!c.loop && !it->ended && it->time >= len) {
            it->ended = true;
            journal_clip(c, i, "end");
        }
    }
}

void Animator::journal_clip(const AnimClip& c, std::size_t index, const char* op) {
    // A clip without a name is journaled by its place in the list, the first one as #0.
    std::string name = c.name.empty() ? "#" + std::to_string(index) : c.name;
    engine().journal().event("anim").str("path", object().path()).str("clip", name).str("op", op);
}

void register_anim_classes() {
    Registry::get().add<Animator>();
}

}  // namespace hl
