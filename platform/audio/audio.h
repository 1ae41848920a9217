// Audio model: clips by name, audio sources on objects, and the global pause.
// Data and behaviour only: a backend (the windowed front end's mixer) turns
// it into sound; headless, everything goes to the journal as `sound`. The
// pause and the backend belong to one engine.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace hl {

/// A sound clip, named by its asset name.
struct AudioClip {
    /// The kind of scene asset a clip names.
    static constexpr const char* kAssetKind = "sound";
    /// The scene's sound asset ("music_menu"); empty for no clip.
    std::string name;
    bool operator==(const AudioClip&) const = default;
};

class AudioSource;

/// Implemented by the front end; installed per engine with Audio::set_backend.
/// Calls arrive as the game makes them, after the journal line, on the
/// engine's thread. A source is named by its address, which stays the same
/// until source_gone.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    /// Starts `clip` on `s`, looping when `loop` is set.
    virtual void play(const AudioSource& s, const AudioClip& clip, bool loop) = 0;
    /// Plays `clip` once over whatever `s` is playing.
    virtual void play_once(const AudioSource& s, const AudioClip& clip) = 0;
    /// Pauses `s` (AudioSource::pause).
    virtual void pause(const AudioSource& s) = 0;
    /// Stops `s`: stopped by its script, or hidden while playing.
    virtual void stop(const AudioSource& s) = 0;
    /// Mutes or unmutes `s`, playing or not.
    virtual void set_mute(const AudioSource& s, bool mute) = 0;
    /// The engine's global pause (Audio::set_paused) changed or was set again.
    virtual void set_global_pause(bool paused) = 0;
    /// `s` is being destroyed; no call names it again.
    virtual void source_gone(const AudioSource& s) = 0;
};

/// A sound on an object. Every operation is journaled as `sound` with the
/// object's path, the operation and the clip, then handed to the engine's
/// backend, if it has one.
class AudioSource : public Component {
  public:
    /// The class's name in scene files.
    static constexpr const char* kTypeName = "AudioSource";
    /// Scene keys clip, loop, playOnAwake, volume and mute; operations Play,
    /// Pause and Stop.
    static void describe(Describe<AudioSource>& d);

    /// The clip play() starts ("clip" in scene files).
    AudioClip clip;
    /// Whether play() loops the clip.
    bool loop = false;
    /// Plays the clip when the source wakes ("playOnAwake").
    bool play_on_awake = false;
    /// The source's volume, 0 to 1, times the clip asset's own.
    float volume = 1.0f;

    /// Starts `clip` (journaled "play"); is_playing() is true after.
    void play();
    /// Plays `c` once over the rest (journaled "play_once"); is_playing() is unchanged.
    void play_one_shot(const AudioClip& c);
    /// Pauses (journaled "pause"); is_playing() is false after.
    void pause();
    /// Stops (journaled "stop"); is_playing() is false after.
    void stop();
    /// Mutes or unmutes (journaled "mute" with the value), playing or not.
    void set_mute(bool m);
    /// Whether the source is muted ("mute" in scene files).
    bool mute() const { return mute_; }
    /// Since the last play(), with no pause(), stop() or hiding after it.
    bool is_playing() const { return playing_; }

    /// Plays the clip when play_on_awake is set and the clip is named.
    void awake() override;
    /// A hidden source that was playing stops, journaled "stop" with "why": "hidden".
    void on_disable() override;
    /// Tells the backend the source is gone.
    void on_destroy() override;

  private:
    void journal(const char* op, const std::string& clip_name);
    bool mute_ = false;
    bool playing_ = false;
};

/// The global audio pause and the backend, one of each per engine and shared
/// by that engine's sources. Another engine in the same process has its own.
class Audio {
  public:
    /// Pauses or resumes all of `e`'s sound. Journaled as `sound` (op
    /// "global_pause") on every call, also when the value does not change,
    /// and handed to `e`'s backend.
    static void set_paused(Engine& e, bool paused);
    /// Whether `e`'s sound is paused: false until set_paused says otherwise.
    static bool paused(Engine& e);
    /// Makes `b` the backend of `e`'s sources, or none (nullptr: headless,
    /// the journal is all). The caller keeps `b` alive while it is set.
    static void set_backend(Engine& e, AudioBackend* b);
    /// `e`'s backend, or nullptr.
    static AudioBackend* backend(Engine& e);

  private:
    struct State {
        bool paused = false;
        AudioBackend* backend = nullptr;
    };
};

/// Adds AudioSource to the class registry, so scenes can name it.
void register_audio_classes();

}  // namespace hl
