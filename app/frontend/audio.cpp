/*
 * Plays sound effects, streamed music and a pitched engine loop through SDL_mixer. Clips are
 * registered by name and decoded at once, by decode_next or at first use; a source id then plays
 * them on mixer channels. owner_ says which source last had a channel and Source::channels holds
 * the same link from the other side, so the two must change together. The engine voice is mixed on
 * SDL's audio thread and takes its targets through two atomics. When no device opens, no clip gets
 * loaded, and the play calls find nothing to start.
 */
#include "app/frontend/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/frontend/files.h"

namespace hl::frontend {

namespace {

constexpr int kCarrierFrames = 2048;

int to_mixer_volume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// The kernel lists its sound cards here; without the file it has no sound
// support at all.
bool machine_has_sound_card() {
    std::ifstream in("/proc/asound/cards");
    std::string first;
    return in && std::getline(in, first) && first.find("no soundcards") == std::string::npos;
}

}  // namespace

// Keeps the compiled order, since SDL tries a comma-separated list from the front. Without a card,
// {pulseaudio, alsa, dummy} gives 'pulseaudio'; with one it gives 'pulseaudio,alsa'. The result
// can be empty, which open_device takes as nothing worth trying.
std::string audio_drivers_to_try(const std::vector<std::string>& compiled, bool sound_card) {
    static const char* const silent[] = {"disk", "dummy"};
    static const char* const through_a_card[] = {"alsa", "dsp", "sndio"};
    auto among = [](const std::string& name, const auto& names) {
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    };
    std::string list;
    for (const std::string& d : compiled) {
        if (among(d, silent) || (!sound_card && among(d, through_a_card))) continue;
        if (!list.empty()) list += ',';
        list += d;
    }
    return list;
}

// The engine voice: a silent looping chunk keeps a channel alive, and an
// effect on that channel writes the resampled engine loop over it. Channel
// volume, pause and halt then work as for any other sound.
struct Mixer::EngineVoice {
    std::vector<float> samples;  // mono, at the device rate
    std::vector<Sint16> silence;
    Mix_Chunk* carrier = nullptr;
    int channels = 2;
    double position = 0;
    float rate = 1, gain = 0;  // what the mixing thread last used
    // The only members the game's thread writes while the voice plays; mix alone moves rate, gain
    // and position. As gain starts at 0, the engine fades in over the first buffer.
    std::atomic<float> target_rate{1}, target_gain{0.5f};

    static void mix(int, void* stream, int len, void* self) {
        auto* v = static_cast<EngineVoice*>(self);
        auto* out = static_cast<Sint16*>(stream);
        const int frames = len / static_cast<int>(sizeof(Sint16)) / v->channels;
        const std::size_t n = v->samples.size();
        if (frames <= 0 || n == 0) return;
        // Ramp across the buffer so that RPM changes do not click.
        const float dr = (v->target_rate.load() - v->rate) / static_cast<float>(frames);
        const float dg = (v->target_gain.load() - v->gain) / static_cast<float>(frames);
        for (int f = 0; f < frames; ++f) {
            v->rate += dr;
            v->gain += dg;
            // Reads between two samples: at position 10.25 the result is three quarters of sample
            // 10 and one quarter of sample 11. The modulo joins the last sample to the first, so
            // the loop has no gap.
            auto i = static_cast<std::size_t>(v->position);
            float t = static_cast<float>(v->position - static_cast<double>(i));
            float s = v->samples[i % n] * (1 - t) + v->samples[(i + 1) % n] * t;
            // The rate is samples per output frame, so 2 plays the loop twice as fast and an
            // octave higher.
            v->position += v->rate;
            while (v->position >= static_cast<double>(n)) v->position -= static_cast<double>(n);
            auto value =
                static_cast<Sint16>(std::clamp(s * v->gain * 32767.0f, -32768.0f, 32767.0f));
            for (int c = 0; c < v->channels; ++c) out[f * v->channels + c] = value;
        }
    }
};

Mixer::Mixer(MixerConfig config) : config_(std::move(config)) {
    open_ = open_device();
    if (!open_) return;
    if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
    int n = Mix_AllocateChannels(std::max(config_.channels, 1));
    // These two run parallel to the mixer's channels and are sized by the count it really gave;
    // whatever changes that count must resize both, as free_channel does.
    owner_.assign(static_cast<std::size_t>(n), std::nullopt);
    channel_gain_.assign(static_cast<std::size_t>(n), 1.0f);
}

Mixer::~Mixer() {
    if (!open_) return;
    // Nothing may still play when chunks are freed, and the chunks go before the device closes.
    // The engine goes first because its effect holds a pointer to the voice.
    stop_engine();
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (stream_) Mix_FreeMusic(stream_);
    for (auto& [name, c] : clips_)
        if (c.chunk) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Mixer::say(const std::string& line) const {
    if (config_.log) config_.log(line);
}

bool Mixer::open_device() {
    // Left to itself SDL takes the first driver that starts, and ALSA starts
    // without a sound card, failing only at the open; then closing it waits
    // for its device-watching thread, up to a tenth of a second of the
    // game's start. So where the player named no driver, the ones that
    // cannot play here are not tried.
    std::string drivers;
    if (!SDL_getenv("SDL_AUDIODRIVER")) {
        std::vector<std::string> compiled;
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
            compiled.emplace_back(SDL_GetAudioDriver(i));
        drivers = audio_drivers_to_try(compiled, machine_has_sound_card());
        SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
    }
    // Returns the reason for a failure, or an empty string with the device open. After a failed
    // open it shuts the subsystem again, so the next attempt can start another driver.
    auto try_open = [&]() -> std::string {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
        if (Mix_OpenAudio(config_.frequency, AUDIO_S16SYS,
                          std::clamp(config_.output_channels, 1, 2), config_.buffer_frames) != 0) {
            std::string why = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return why;
        }
        return {};
    };
    std::string why = "no sound card, and no driver for a sound server";
    if (!drivers.empty() || SDL_getenv("SDL_AUDIODRIVER")) {
        why = try_open();
        if (why.empty()) return true;
    }
    say("audio: no sound device (" + why + "); sound goes to the silent dummy driver");
    // The environment outranks the hint, and the 1 overwrites a driver the player named, so the
    // second attempt gets the dummy one.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    why = try_open();
    if (why.empty()) return true;
    say("audio: the dummy driver failed too (" + why + "); sound is off");
    return false;
}

// ---- Clips -------------------------------------------------------------------

Mix_Chunk* Mixer::decode(const std::string& path) {
    Mix_Chunk* chunk = nullptr;
    if (config_.read) {
        std::string bytes, why;
        if (!config_.read(path, bytes, why)) {
            say("audio: cannot load " + path + ": " + why);
            return nullptr;
        }
        // The chunk is decoded from the bytes and keeps none of them.
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    } else {
        SDL_RWops* file = open_for_reading(path);
        chunk = file ? Mix_LoadWAV_RW(file, 1) : nullptr;
    }
    if (!chunk) {
        say("audio: cannot load " + path + ": " + Mix_GetError());
        return nullptr;
    }
    // The converter leaves the samples in its own working buffer, sized for
    // the worst step of the conversion: for a mono 22 kHz file played at
    // 44 kHz stereo that is several times the sound itself. Give the rest back.
    if (chunk->allocated && chunk->alen > 0)
        if (void* fitted = SDL_realloc(chunk->abuf, chunk->alen))
            chunk->abuf = static_cast<Uint8*>(fitted);
    return chunk;
}

void Mixer::decode(Clip& c) {
    if (!c.pending) return;
    // Cleared before the attempt, so a broken file is tried and logged once; `failed` then makes
    // clip() return null for it.
    c.pending = false;
    c.chunk = decode(c.path);
    c.failed = !c.chunk;
}

bool Mixer::load_clip(const std::string& name, const std::string& path) {
    if (!open_) return false;
    if (name.rfind("music", 0) == 0) {
        // Music streams from its file when played; nothing to decode now.
        if (!std::filesystem::is_regular_file(path)) {
            say("audio: cannot load " + path + ": no such file");
            return false;
        }
        clips_[name] = Clip{nullptr, path, true};
        return true;
    }
    // Decoded before the old clip is touched, so a file that cannot be read leaves the old sound
    // in use.
    Mix_Chunk* chunk = decode(path);
    if (!chunk) return false;
    auto it = clips_.find(name);
    if (it != clips_.end()) {
        for (std::size_t ch = 0; ch < owner_.size(); ++ch)
            if (it->second.chunk && Mix_GetChunk(static_cast<int>(ch)) == it->second.chunk)
                Mix_HaltChannel(static_cast<int>(ch));
        if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
        it->second = {chunk, path};
    } else {
        clips_.emplace(name, Clip{chunk, path});
    }
    return true;
}

// Registers every .wav file under its stem without decoding it and returns how many it found, so a
// file that later fails to decode is counted too.
int Mixer::load_folder(const std::string& folder) {
    namespace fs = std::filesystem;
    if (!open_) return 0;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".wav")
            files.push_back(entry.path());
    if (ec) say("audio: cannot read the folder " + folder + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        const std::string name = p.stem().string();
        Clip c{nullptr, p.string(), name.rfind("music", 0) == 0};
        c.pending = !c.music;
        auto it = clips_.find(name);
        if (it == clips_.end()) {
            clips_.emplace(name, std::move(c));
            continue;
        }
        // Taken again: what plays the old sound stops, and the new file waits.
        for (std::size_t ch = 0; ch < owner_.size(); ++ch)
            if (it->second.chunk && Mix_GetChunk(static_cast<int>(ch)) == it->second.chunk)
                Mix_HaltChannel(static_cast<int>(ch));
        if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
        it->second = std::move(c);
    }
    return static_cast<int>(files.size());
}

// Decodes at most one waiting clip a call, so a caller can spread the work over frames. True means
// that one was tried, even if it failed; false means that none waits.
bool Mixer::decode_next() {
    for (auto& [name, c] : clips_) {
        if (!c.pending) continue;
        decode(c);
        return true;
    }
    return false;
}

int Mixer::pending_clips() const {
    return static_cast<int>(std::count_if(clips_.begin(), clips_.end(),
                                          [](const auto& c) { return c.second.pending; }));
}

std::size_t Mixer::decoded_bytes() const {
    std::size_t sum = 0;
    for (const auto& [name, c] : clips_)
        if (c.chunk) sum += c.chunk->alen;
    return sum;
}

bool Mixer::has_clip(std::string_view name) const {
    return clips_.find(name) != clips_.end();
}

std::vector<std::string> Mixer::clip_names() const {
    std::vector<std::string> names;
    for (const auto& [name, c] : clips_) names.push_back(name);
    return names;
}

// A clip still waiting is decoded here, so its first play may take longer. An unknown name is
// logged once, through missing_; null covers both that and a failed decode.
const Mixer::Clip* Mixer::clip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) {
        decode(it->second);
        return it->second.failed ? nullptr : &it->second;
    }
    if (open_ && std::find(missing_.begin(), missing_.end(), name) == missing_.end()) {
        missing_.push_back(name);
        say("audio: no clip named '" + name + "'");
    }
    return nullptr;
}

// ---- Sources -----------------------------------------------------------------

int Mixer::free_channel() {
    const int n = static_cast<int>(owner_.size());
    for (int ch = 0; ch < n; ++ch) {
        // Mix_Playing also counts a paused channel, so a paused sound does not lose its channel.
        if (ch == engine_channel_ || Mix_Playing(ch)) continue;
        if (owner_[ch]) {
            // A finished sound stays listed with its source until here. Without this clean-up the
            // old source would go on to pause, halt or change the volume of the new owner's sound.
            if (auto it = sources_.find(*owner_[ch]); it != sources_.end()) {
                std::erase(it->second.channels, ch);
                if (it->second.main == ch) it->second.main = -1;
            }
            owner_[ch].reset();
        }
        return ch;
    }
    // All channels are busy, so their number doubles: from 8 to 16, and channel 8 is returned.
    // When the mixer grows no further the result is -1 and the sound is dropped.
    int grown = Mix_AllocateChannels(n * 2);
    owner_.resize(static_cast<std::size_t>(grown), std::nullopt);
    channel_gain_.resize(static_cast<std::size_t>(grown), 1.0f);
    return grown > n ? n : -1;
}

int Mixer::channel_volume(int ch) const {
    if (ch == engine_channel_) return to_mixer_volume(effects_ * master_);
    float v = channel_gain_[static_cast<std::size_t>(ch)] * effects_ * master_;
    if (const auto& owner = owner_[static_cast<std::size_t>(ch)]) {
        if (auto it = sources_.find(*owner); it != sources_.end())
            v *= it->second.muted ? 0.0f : it->second.volume;
    }
    // A gain of 0.5 on a source at 0.8, with effects at 1 and master at 0.5, gives 0.2, or 26 of
    // 128.
    return to_mixer_volume(v);
}

void Mixer::apply_volume(int ch) {
    Mix_Volume(ch, channel_volume(ch));
}

void Mixer::apply_all_volumes() {
    if (!open_) return;
    for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch) apply_volume(ch);
    Mix_VolumeMusic(to_mixer_volume(music_ * master_));
}

void Mixer::start(SourceId id, Source& s, const Clip& c, int loops, float volume, bool main) {
    if (c.music) {
        say("audio: '" + c.path + "' is music: play it with play_music");
        return;
    }
    int ch = free_channel();
    if (ch < 0) return;
    // Owner and gain come before apply_volume, which reads both, and the volume before the start,
    // so the sound does not begin at the level of the channel's last one.
    owner_[static_cast<std::size_t>(ch)] = id;
    channel_gain_[static_cast<std::size_t>(ch)] = std::clamp(volume, 0.0f, 1.0f);
    apply_volume(ch);
    if (Mix_PlayChannel(ch, c.chunk, loops) < 0) {
        owner_[static_cast<std::size_t>(ch)].reset();
        return;
    }
    if (paused_ || s.paused) Mix_Pause(ch);
    s.channels.push_back(ch);
    if (main) s.main = ch;
}

void Mixer::play(SourceId id, const std::string& name, bool loop, float volume) {
    const Clip* c = clip(name);
    if (!c) return;
    Source& s = sources_[id];
    // Only the source's main sound is replaced; its play_once sounds go on, and resume below if
    // just the source was paused.
    if (s.main >= 0 && owner_[static_cast<std::size_t>(s.main)] == id) {
        Mix_HaltChannel(s.main);
        std::erase(s.channels, s.main);
        owner_[static_cast<std::size_t>(s.main)].reset();
    }
    s.main = -1;
    s.paused = false;
    if (!paused_)
        for (int ch : s.channels) Mix_Resume(ch);
    s.volume = std::clamp(volume, 0.0f, 1.0f);
    // The volume sits in the source, so the channel's own gain is 1; with both, the volume would
    // count twice. Loops count repeats: 0 plays once, -1 without end.
    start(id, s, *c, loop ? -1 : 0, 1.0f, true);
}

void Mixer::play_once(SourceId id, const std::string& name, float volume) {
    const Clip* c = clip(name);
    if (!c) return;
    start(id, sources_[id], *c, 0, volume, false);
}

void Mixer::pause(SourceId id) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    it->second.paused = true;
    for (int ch : it->second.channels) Mix_Pause(ch);
}

void Mixer::resume(SourceId id) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    it->second.paused = false;
    if (!paused_)
        for (int ch : it->second.channels) Mix_Resume(ch);
}

void Mixer::stop(SourceId id) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    for (int ch : it->second.channels) {
        Mix_HaltChannel(ch);
        owner_[static_cast<std::size_t>(ch)].reset();
    }
    it->second.channels.clear();
    it->second.main = -1;
    it->second.paused = false;
}

void Mixer::forget(SourceId id) {
    stop(id);
    sources_.erase(id);
}

void Mixer::set_volume(SourceId id, float volume) {
    Source& s = sources_[id];
    s.volume = std::clamp(volume, 0.0f, 1.0f);
    for (int ch : s.channels) apply_volume(ch);
}

void Mixer::set_mute(SourceId id, bool mute) {
    Source& s = sources_[id];
    // Kept apart from the volume, so unmuting brings the old level back, and a later play stays
    // muted.
    s.muted = mute;
    for (int ch : s.channels) apply_volume(ch);
}

bool Mixer::playing(SourceId id) const {
    auto it = sources_.find(id);
    if (it == sources_.end()) return false;
    return std::any_of(it->second.channels.begin(), it->second.channels.end(), [&](int ch) {
        return owner_[static_cast<std::size_t>(ch)] == id && Mix_Playing(ch);
    });
}

// ---- Music, volumes, pause ---------------------------------------------------------

void Mixer::play_music(const std::string& name, bool loop) {
    const Clip* c = clip(name);
    if (!c) return;
    // An unknown name returns above and leaves the current music on; from here a stream that fails
    // to open leaves silence.
    stop_music();
    // The stream keeps its file open while it plays, and closes it when freed.
    SDL_RWops* file = open_for_reading(c->path);
    stream_ = file ? Mix_LoadMUS_RW(file, 1) : nullptr;
    if (!stream_) {
        say("audio: cannot stream " + c->path + ": " + Mix_GetError());
        return;
    }
    Mix_VolumeMusic(to_mixer_volume(music_volume() * master_));
    // Music counts plays where channels count repeats, so once is 1 here and 0 in play.
    Mix_PlayMusic(stream_, loop ? -1 : 1);
    if (paused_) Mix_PauseMusic();
}

void Mixer::stop_music() {
    if (!stream_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(stream_);
    stream_ = nullptr;
}

bool Mixer::music_playing() const {
    return stream_ && Mix_PlayingMusic();
}

void Mixer::set_master_volume(float v) {
    master_ = std::clamp(v, 0.0f, 1.0f);
    apply_all_volumes();
}

void Mixer::set_music_volume(float v) {
    music_ = std::clamp(v, 0.0f, 1.0f);
    apply_all_volumes();
}

void Mixer::set_effects_volume(float v) {
    effects_ = std::clamp(v, 0.0f, 1.0f);
    apply_all_volumes();
}

void Mixer::set_global_pause(bool paused) {
    paused_ = paused;
    if (!open_) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
        return;
    }
    // Mix_Resume(-1) would also wake sources paused on their own, so each channel is checked; the
    // engine channel has no owner and is named outright.
    for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch) {
        const auto& owner = owner_[static_cast<std::size_t>(ch)];
        auto it = owner ? sources_.find(*owner) : sources_.end();
        bool source_paused = it != sources_.end() && it->second.paused;
        if (ch == engine_channel_ || (owner && !source_paused)) Mix_Resume(ch);
    }
    Mix_ResumeMusic();
}

// ---- Engine --------------------------------------------------------------------

bool Mixer::start_engine(const std::string& loop_clip) {
    if (!open_) return false;
    stop_engine();
    const Clip* c = clip(loop_clip);
    if (!c || !c->chunk) return false;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // Chunks are converted to the device's format on loading, so the samples can be read as Sint16
    // only when the device uses it.
    if (format != AUDIO_S16SYS || channels <= 0) {
        say("audio: the engine sound needs 16-bit output");
        return false;
    }
    auto voice = std::make_unique<EngineVoice>();
    voice->channels = channels;
    const auto* pcm = reinterpret_cast<const Sint16*>(c->chunk->abuf);
    // alen is in bytes: 88200 bytes of 16-bit stereo are 22050 frames. The first channel of each
    // is copied, so the clip may be replaced while the engine runs.
    const std::size_t frames = c->chunk->alen / sizeof(Sint16) / static_cast<std::size_t>(channels);
    voice->samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
        voice->samples[i] =
            static_cast<float>(pcm[i * static_cast<std::size_t>(channels)]) / 32768.0f;
    voice->silence.assign(static_cast<std::size_t>(kCarrierFrames * channels), 0);
    // The chunk points into `silence` without copying it, so the voice must outlive the carrier.
    voice->carrier = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(voice->silence.data()),
                                       static_cast<Uint32>(voice->silence.size() * sizeof(Sint16)));
    int ch = free_channel();
    if (!voice->carrier || ch < 0) {
        if (voice->carrier) Mix_FreeChunk(voice->carrier);
        return false;
    }
    engine_ = std::move(voice);
    engine_channel_ = ch;
    // Registered before the channel starts, so the first buffer mixed already holds the engine.
    // The effect keeps a raw pointer to the voice, which stays at one address on the heap.
    Mix_RegisterEffect(ch, &EngineVoice::mix, nullptr, engine_.get());
    apply_volume(ch);
    Mix_PlayChannel(ch, engine_->carrier, -1);
    if (paused_) Mix_Pause(ch);
    return true;
}

void Mixer::set_engine(float rpm, float throttle) {
    if (!engine_) return;
    // Twice kEngineLoopRpm gives rate 2, an octave up; the clamp allows two octaves either way.
    engine_->target_rate = std::clamp(rpm / kEngineLoopRpm, 0.25f, 4.0f);
    float load = std::clamp(throttle, 0.0f, 1.0f);
    float revs = std::clamp(rpm / 3000.0f, 0.0f, 1.0f);
    // Runs from 0.45 to 1: 1500 rpm with no throttle gives 0.45 + 0.1 = 0.55, and full throttle at
    // 3000 rpm or more gives 1.
    engine_->target_gain = 0.45f + 0.35f * load + 0.2f * revs;
}

void Mixer::stop_engine() {
    // No channel means no voice, since the two are set and cleared together; a second call
    // therefore does nothing.
    if (engine_channel_ < 0) return;
    // Halting removes the effect, under the audio lock, before the voice goes.
    Mix_HaltChannel(engine_channel_);
    Mix_UnregisterAllEffects(engine_channel_);
    Mix_FreeChunk(engine_->carrier);
    engine_.reset();
    engine_channel_ = -1;
}

}  // namespace hl::frontend
