// Sound through SDL2_mixer: clips loaded by name from a folder, sources that
// play, loop, pause and stop, music loops, volume buses, a global pause, and
// an engine sound whose pitch and loudness follow the engine's RPM.
//
// Without a sound device (a server, a container) the mixer falls back to
// SDL's silent `dummy` driver and says so once through the log callback, so
// the game runs the same with and without sound.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace hl::frontend {

struct MixerConfig {
    /// Every clip of the game is recorded at 22.05 kHz: mixed at that rate
    /// a clip is decoded as it is, at half the memory it takes at 44.1 kHz,
    /// and the system brings the output to the device's rate.
    int frequency = 22050;
    /// Output channels. Every clip of the game is mono and nothing is
    /// panned, so one channel mixes the very samples stereo would put on
    /// both sides (the system copies it to each speaker), and a decoded clip
    /// takes half the memory. A device that cannot take mono gets stereo.
    int output_channels = 1;
    int buffer_frames = 1024;
    int channels = 32;  // grows when every channel is busy
    std::function<void(std::string_view)> log;
    /// Reads a sound file whole into `bytes`; false with the reason in `why`.
    /// Without it, SDL_mixer opens the files itself.
    std::function<bool(const std::string& path, std::string& bytes, std::string& why)> read;
};

/// The RPM at which the engine loop clip was recorded: played at this RPM it
/// sounds at its own pitch.
inline constexpr float kEngineLoopRpm = 900.0f;

/// The audio drivers worth trying, in SDL's order (`compiled`), as a list
/// for SDL's driver hint: the silent ones ("disk", "dummy") are left to the
/// fallback, and without a sound card in the machine so are those that can
/// only play through one ("alsa", "dsp", "sndio"); the sound servers stay.
/// Empty when nothing is left to try.
std::string audio_drivers_to_try(const std::vector<std::string>& compiled, bool sound_card);

class Mixer {
  public:
    /// Any number the caller likes (an object id, a pointer's bits); 0 is fine.
    using SourceId = std::uint64_t;
    enum class Bus { Effects, Music };

    /// Opens the sound device, or the dummy driver when there is none.
    explicit Mixer(MixerConfig config = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// False only when not even the dummy driver opened: every call is then a no-op.
    bool has_device() const { return open_; }
    /// The SDL audio driver in use ("pulseaudio", "alsa", "dummy", "disk" ...).
    const std::string& driver() const { return driver_; }

    /// Takes every .wav in `folder`, each named by its file name without
    /// the extension. Returns how many were found. Nothing is decoded yet,
    /// which keeps it out of the start-up: a clip is decoded when first
    /// played, or by decode_next beforehand; one that will not decode is
    /// reported then, once. Clips whose names start with "music" are
    /// streamed from their files by play_music, never decoded.
    int load_folder(const std::string& folder);
    /// Loads one clip, decoded now; false, after saying why, when it cannot.
    bool load_clip(const std::string& name, const std::string& path);
    /// Decodes one clip of load_folder's not decoded yet; false when none is left.
    bool decode_next();
    /// How many clips wait to be decoded.
    int pending_clips() const;
    /// The bytes of samples the decoded clips hold.
    std::size_t decoded_bytes() const;
    bool has_clip(std::string_view name) const;
    std::vector<std::string> clip_names() const;

    /// Starts `clip` on `source` from the beginning, replacing what the source
    /// played before (its one-shots go on). Unknown clips are logged once and ignored.
    void play(SourceId source, const std::string& clip, bool loop = false, float volume = 1.0f);
    /// Plays `clip` once over whatever the source plays.
    void play_once(SourceId source, const std::string& clip, float volume = 1.0f);
    void pause(SourceId source);
    void resume(SourceId source);
    void stop(SourceId source);
    /// The source goes away: its sounds stop and its settings are dropped.
    void forget(SourceId source);
    void set_volume(SourceId source, float volume);
    void set_mute(SourceId source, bool mute);
    /// Whether any sound of the source is playing or paused.
    bool playing(SourceId source) const;

    /// Music streams from the clip's file and loops by default.
    void play_music(const std::string& clip, bool loop = true);
    void stop_music();
    bool music_playing() const;

    void set_master_volume(float v);
    void set_music_volume(float v);
    void set_effects_volume(float v);
    float master_volume() const { return master_; }
    float music_volume() const { return music_; }
    float effects_volume() const { return effects_; }

    /// Pauses every sound and the music; sounds started while paused wait too.
    void set_global_pause(bool paused);
    bool global_pause() const { return paused_; }

    /// The engine sound: `loop_clip` resampled on the fly so that its pitch
    /// follows the RPM. Returns false when the clip is missing.
    bool start_engine(const std::string& loop_clip = "engine_loop");
    /// RPM sets the pitch; throttle (0 to 1) and RPM set the loudness.
    void set_engine(float rpm, float throttle);
    void stop_engine();
    bool engine_running() const { return engine_channel_ >= 0; }

    struct EngineVoice;  // shared with the mixing thread

  private:
    struct Source {
        std::vector<int> channels;
        int main = -1;
        float volume = 1;
        bool muted = false, paused = false;
    };
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        std::string path;
        bool music = false;
        bool pending = false;  // to be decoded at first use
        bool failed = false;   // would not decode, and was reported
    };

    bool open_device();
    void say(const std::string& line) const;
    const Clip* clip(const std::string& name);
    /// Reads and decodes a sound file; nullptr after saying why.
    Mix_Chunk* decode(const std::string& path);
    void decode(Clip& c);
    int free_channel();
    void start(SourceId id, Source& s, const Clip& c, int loops, float volume, bool main);
    void apply_volume(int channel);
    void apply_all_volumes();
    int channel_volume(int channel) const;

    MixerConfig config_;
    bool open_ = false;
    std::string driver_;
    std::map<std::string, Clip, std::less<>> clips_;
    std::unordered_map<SourceId, Source> sources_;
    std::vector<std::optional<SourceId>> owner_;  // per channel: the source that started it
    std::vector<float> channel_gain_;             // per channel: the sound's own volume
    std::vector<std::string> missing_;            // clips already reported as missing
    Mix_Music* stream_ = nullptr;
    float master_ = 1, music_ = 1, effects_ = 1;
    bool paused_ = false;
    int engine_channel_ = -1;
    std::unique_ptr<EngineVoice> engine_;
};

}  // namespace hl::frontend
