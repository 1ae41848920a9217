// Script classes the scene tests bind: one field of every kind, operations
// of every argument kind, and a panel that notes being shown and hidden.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/classes/classes.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace hl::test {

class Probe : public Script {
  public:
    static constexpr const char* kTypeName = "Probe";
    static void describe(Describe<Probe>& d) {
        d.field("flag", &Probe::flag)
            .field("count", &Probe::count)
            .field("speed", &Probe::speed)
            .field("label", &Probe::label)
            .field("offset", &Probe::offset)
            .field("tint", &Probe::tint)
            .field("target", &Probe::target)
            .required()
            .field("label_text", &Probe::label_text)
            .field("sound", &Probe::sound)
            .field("clip", &Probe::clip)
            .field("sprite", &Probe::sprite)
            .field("items", &Probe::items)
            .field("trucks", &Probe::trucks)
            .unique_names()
            .field("levels", &Probe::levels)
            .at_least(3)
            .field("ints", &Probe::ints)
            .field("floats", &Probe::floats)
            .field("names", &Probe::names)
            .field("sounds", &Probe::sounds)
            .field("clips", &Probe::clips)
            .field("other", &Probe::other);
        d.op("Hit", &Probe::Hit)
            .op("Say", &Probe::Say)
            .op("Step", &Probe::Step)
            .op("Scale", &Probe::Scale);
    }

    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Vec3 offset;
    Color tint;
    Ref<Object> target;
    Ref<Text> label_text;
    Ref<AudioSource> sound;
    AudioClip clip;
    Sprite sprite;
    List<Ref<Object>> items, trucks, levels;
    List<int> ints;
    List<float> floats;
    List<std::string> names;
    List<Ref<AudioSource>> sounds;
    List<AudioClip> clips;
    Ref<Probe> other;

    void Hit() {
        ++hits;
        if (sound) sound->play();
        if (label_text) label_text->set_text("hit " + std::to_string(hits));
    }
    void Say(const std::string& s) {
        said.push_back(s);
        log("say " + s);
    }
    void Step(int n) { count += n; }
    void Scale(float f) { speed *= f; }

    int hits = 0;
    std::vector<std::string> said;
};

/// A class derived from a bindable one: it fills a Probe field too. Counts
/// the instances made, so a test can tell that checking a file made none.
class ProbeChild : public Probe {
  public:
    static constexpr const char* kTypeName = "ProbeChild";
    static void describe(Describe<ProbeChild>&) {}
    ProbeChild() { ++made; }
    static inline int made = 0;
};

/// A panel script that notes being shown and hidden in the log.
class PanelProbe : public Script {
  public:
    static constexpr const char* kTypeName = "PanelProbe";
    static void describe(Describe<PanelProbe>&) {}
    void on_enable() override { log("shown " + object().name()); }
    void on_disable() override { log("hidden " + object().name()); }
};

/// A script that takes pointer events itself, as the pedal control does.
class PressProbe : public Script, public PointerTarget {
  public:
    static constexpr const char* kTypeName = "PressProbe";
    static void describe(Describe<PressProbe>&) {}
    void on_pointer_down(const PointerEvent&) override { log("down " + object().name()); }
    void on_pointer_up(const PointerEvent&) override { log("up " + object().name()); }
};

inline void register_test_classes() {
    register_platform_classes();
    Registry::get().add<Probe>();
    Registry::get().add<ProbeChild>();
    Registry::get().add<PanelProbe>();
    Registry::get().add<PressProbe>();
}

}  // namespace hl::test
