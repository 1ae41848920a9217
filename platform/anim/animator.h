// Animation controllers: boolean flags by name, and keyframed clips of
// transform and active changes chosen by those flags. A clip plays while its
// flag holds the clip's value; clips loop or hold their last key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace hl {

/// One key of a clip: at `time` seconds into the clip, the object at `path`
/// (relative to the animator's object; empty for itself) takes these values.
struct AnimKey {
    float time = 0;
    std::string path;
    bool has_position = false, has_rotation = false, has_scale = false, has_active = false;
    Vec3 position, euler, scale{1, 1, 1};
    bool active = true;
};

struct AnimClip {
    std::string name;
    /// The flag that plays this clip and the value it must hold; a clip
    /// without a flag plays while the controller is enabled (a pulse).
    std::string flag;
    bool when = true;
    bool loop = false;
    std::vector<AnimKey> keys;  // sorted by time
};

class Animator : public Script {
  public:
    static constexpr const char* kTypeName = "Animator";
    static void describe(Describe<Animator>& d);

    /// Sets a flag; journaled as `anim`, as are a clip starting and a clip
    /// that does not loop reaching its last key.
    void set_bool(const std::string& flag, bool value);
    bool get_bool(const std::string& flag) const;
    /// Enables or disables the controller; journaled as `anim`.
    void set_controller_enabled(bool e);

    std::vector<AnimClip> clips;
    /// Flags set in the scene before anything runs.
    std::map<std::string, bool> initial;

    void awake() override;
    void update() override;

  private:
    struct Playing {
        std::size_t clip;
        float time;
        bool ended;
    };
    /// The keys of one target of a clip, in the clip's order.
    struct Track {
        std::string path;  // below this object; empty for the object itself
        std::vector<std::size_t> keys;
        Object* target = nullptr;    // what the path found
        std::uint64_t found_at = 0;  // at which structure version, plus one; 0: not looked up
    };
    /// Each clip's tracks, by path, worked out on first use.
    std::vector<Track>& tracks(std::size_t clip);
    void apply(std::size_t clip, float t, std::string& base);
    void journal_clip(const AnimClip& c, std::size_t index, const char* op);
    std::map<std::string, bool> flags_;
    std::vector<Playing> playing_;
    std::vector<std::vector<Track>> tracks_;
};

void register_anim_classes();

}  // namespace hl
