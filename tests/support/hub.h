// What the gameplay-hub fixtures built in code share: the builder's steps
// (objects, bound references and lists, sounds, labels) and a run's reads of
// the scene (objects by path, the two hubs, game times from the journal).
// tests/level/fixture.h and tests/truck/fixture.h each build their scene
// with it and step it at their own frame time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "level/GP_Manager.h"
#include "level/GameManager.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"
#include "support/harness.h"

namespace hl::test {

/// Makes the objects of a fixture scene in `engine`.
class HubBuilder {
  public:
    explicit HubBuilder(Engine& e) : engine(e) {}

    Object& make(std::string name, Object* parent = nullptr, bool active = true) {
        Object& o = engine.create(std::move(name), parent);
        if (!active) o.set_active(false);
        return o;
    }
    /// An object with an AudioSource playing the clip named as the object.
    Ref<AudioSource> sound(Object& parent, const std::string& name) {
        auto& s = make(name, &parent).add<AudioSource>();
        s.clip.name = name;
        return &s;
    }
    /// An object with a Text, showing `initial` when it is not empty.
    Ref<Text> label(Object& parent, const std::string& name, const std::string& initial = "") {
        auto& t = make(name, &parent).add<Text>();
        if (!initial.empty()) t.set_text(initial);
        return &t;
    }
    /// Objects `prefix`0 .. `prefix`n-1 under `parent`, appended to a bound
    /// list so that the list keeps the field name it was bound under (faults
    /// name it); `animated` gives each a disabled Animator.
    void row(List<Ref<Object>>& out, Object& parent, const std::string& prefix, int n, bool active,
             bool animated = false) {
        for (int i = 0; i < n; ++i) {
            Object& o = make(prefix + std::to_string(i), &parent, active);
            if (animated) o.add<Animator>().set_enabled(false);
            out.push_back(&o);
        }
    }
    /// Fills a bound reference, keeping its field name.
    template <class T>
    static void bind(Ref<T>& r, T* target) {
        r = Ref<T>(target, r.field());
    }
    template <class T>
    static void bind(Ref<T>& r, const Ref<T>& target) {
        bind(r, target.get_or_null());
    }

    Engine& engine;
};

/// Reads of a fixture scene whose hubs are "/Hub" (GameManager) and "/GP"
/// (GP_Manager).
class HubRun {
  public:
    double now() const { return to_s(h.engine.clock().game_us()); }

    Object& obj(std::string_view path) const {
        Object* o = h.engine.find_path(path);
        if (!o) throw Fault("fixture has no object " + std::string(path));
        return *o;
    }
    bool shown(std::string_view path) const { return obj(path).active_self(); }
    GameManager& gm() const {
        GameManager* g = obj("/Hub").get<GameManager>();
        if (!g) throw Fault("no GameManager on /Hub");
        return *g;
    }
    GP_Manager& gp() const {
        GP_Manager* g = obj("/GP").get<GP_Manager>();
        if (!g) throw Fault("no GP_Manager on /GP");
        return *g;
    }
    /// Game time of each journal line with all of `parts`, in order.
    std::vector<double> times_of(const std::vector<JournalPiece>& parts) const {
        std::vector<double> out;
        for (const std::string& line : h.lines_with(parts)) out.push_back(number_of(line, "t"));
        return out;
    }

    Harness h;
};

}  // namespace hl::test
