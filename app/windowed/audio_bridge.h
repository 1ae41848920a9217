// The audio model's backend over the front end's mixer. Sources play the
// files of their scene's sound assets (a clip is named by its file's stem in
// the mixer); clips whose names start with "music" are the music loops and
// stream one at a time. The truck's engine sound follows the RPM of the
// first active vehicle controller. The game's global pause and the app's own
// suspension both pause the mixer.
#pragma once

#include <functional>
#include <string>

#include "app/frontend/audio.h"
#include "platform/audio/audio.h"
#include "platform/scene/scene.h"

namespace hl {
class VehicleController;
}

namespace hl::app {

struct Settings;

class AudioBridge : public AudioBackend {
  public:
    /// The backend of `engine`'s sound while it lives; `engine` must outlive it.
    AudioBridge(frontend::Mixer& mixer, Engine& engine);
    ~AudioBridge() override;
    AudioBridge(const AudioBridge&) = delete;
    AudioBridge& operator=(const AudioBridge&) = delete;

    /// Where the running scene's sound assets come from; they name the clips.
    void set_assets(std::function<const SceneAssets*()> assets) { assets_ = std::move(assets); }
    void apply(const Settings& s);
    /// The app's suspension (focus lost, minimised).
    void set_suspended(bool s);
    /// Once a frame: the engine sound follows `driven`, the truck the player
    /// drives; silent when there is none.
    void update(const VehicleController* driven);

    void play(const AudioSource& s, const AudioClip& clip, bool loop) override;
    void play_once(const AudioSource& s, const AudioClip& clip) override;
    void pause(const AudioSource& s) override;
    void stop(const AudioSource& s) override;
    void set_mute(const AudioSource& s, bool mute) override;
    void set_global_pause(bool paused) override;
    void source_gone(const AudioSource& s) override;

    /// The mixer's clip for an asset name, and the asset's own volume.
    struct Resolved {
        std::string clip;
        float volume = 1;
        bool music = false;
    };
    Resolved resolve(const AudioClip& clip) const;
    const AudioSource* music_owner() const { return music_owner_; }
    /// The mixer's name for a source.
    static frontend::Mixer::SourceId id(const AudioSource& s) {
        return reinterpret_cast<std::uintptr_t>(&s);
    }

  private:
    void apply_pause();
    void apply_music_volume();

    frontend::Mixer& mixer_;
    Engine& engine_;
    std::function<const SceneAssets*()> assets_;
    const AudioSource* music_owner_ = nullptr;
    bool music_muted_ = false;
    float music_setting_ = 1;
    bool game_paused_ = false, suspended_ = false;
};

}  // namespace hl::app
