// Audio model: clips by name, audio sources on objects, and the global pause.
// Data and behaviour only: a backend (the windowed front end's mixer) turns
// it into sound; headless, everything goes to the journal as `sound`.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace hl {

/// A sound clip, named by its asset name.
struct AudioClip {
    static constexpr const char* kAssetKind = "sound";
    std::string name;
    bool operator==(const AudioClip&) const = default;
};

class AudioSource;

/// Implemented by the front end. Calls arrive as the game makes them.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(const AudioSource& s, const AudioClip& clip, bool loop) = 0;
    virtual void play_once(const AudioSource& s, const AudioClip& clip) = 0;
    virtual void pause(const AudioSource& s) = 0;
    virtual void stop(const AudioSource& s) = 0;
    virtual void set_mute(const AudioSource& s, bool mute) = 0;
    virtual void set_global_pause(bool paused) = 0;
    virtual void source_gone(const AudioSource& s) = 0;
};

class AudioSource : public Component {
public:
    static constexpr const char* kTypeName = "AudioSource";
    static void describe(Describe<AudioSource>& d);

    AudioClip clip;
    bool loop = false;
    bool play_on_awake = false;
    float volume = 1.0f;

    void play();
    void play_one_shot(const AudioClip& c);
    void pause();
    void stop();
    void set_mute(bool m);
    bool mute() const { return mute_; }
    bool is_playing() const { return playing_; }

    void awake() override;
    void on_disable() override;
    void on_destroy() override;

private:
    void journal(const char* op, const std::string& clip_name);
    bool mute_ = false;
    bool playing_ = false;
};

/// The global audio pause and the backend, shared by every source.
class Audio {
public:
    static void set_paused(Engine& e, bool paused);
    static bool paused() { return paused_; }
    static void set_backend(AudioBackend* b) { backend_ = b; }
    static AudioBackend* backend() { return backend_; }

private:
    static inline bool paused_ = false;
    static inline AudioBackend* backend_ = nullptr;
};

void register_audio_classes();

}  // namespace hl
