/*
 * Carries the game's audio calls to the mixer. The constructor installs the bridge as the engine's
 * audio backend; each clip played is then resolved through the scene's assets and goes out either
 * as music or as an effect under its source's id. The source that last started music is
 * remembered, because its later pause, stop and mute must act on the music.
 */
#include "app/windowed/audio_bridge.h"

#include <filesystem>

#include "app/settings.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl::app {

AudioBridge::AudioBridge(frontend::Mixer& mixer, Engine& engine)
    : mixer_(mixer), engine_(engine), game_paused_(Audio::paused(engine)) {
    Audio::set_backend(engine_, this);
    apply_pause();
}

AudioBridge::~AudioBridge() {
    // Another backend may have been installed since; it must stay in place.
    if (Audio::backend(engine_) == this) Audio::set_backend(engine_, nullptr);
    mixer_.stop_engine();
    mixer_.stop_music();
}

AudioBridge::Resolved AudioBridge::resolve(const AudioClip& clip) const {
    Resolved r;
    r.clip = clip.name;
    if (const SceneAssets* assets = assets_ ? assets_() : nullptr) {
        auto it = assets->sounds.find(clip.name);
        // A clip the assets do not list keeps its own name. One listed with the file
        // "audio/music_1.ogg" becomes "music_1", and that prefix makes it music.
        if (it != assets->sounds.end()) {
            r.clip = std::filesystem::path(it->second.file).stem().string();
            r.volume = it->second.volume;
        }
    }
    r.music = r.clip.rfind("music", 0) == 0;
    return r;
}

void AudioBridge::apply(const Settings& s) {
    mixer_.set_master_volume(s.master_volume);
    mixer_.set_effects_volume(s.effects_volume);
    music_setting_ = s.music_volume;
    apply_music_volume();
}

void AudioBridge::apply_music_volume() {
    // The setting is kept apart from the mute, so unmuting brings back the player's volume.
    mixer_.set_music_volume(music_muted_ ? 0.0f : music_setting_);
}

void AudioBridge::apply_pause() {
    // Two separate reasons to pause: ending one must not resume the sound while the other holds.
    mixer_.set_global_pause(game_paused_ || suspended_);
}

void AudioBridge::set_suspended(bool s) {
    suspended_ = s;
    apply_pause();
}

void AudioBridge::set_global_pause(bool paused) {
    game_paused_ = paused;
    apply_pause();
}

void AudioBridge::play(const AudioSource& s, const AudioClip& clip, bool loop) {
    Resolved r = resolve(clip);
    if (r.clip.empty()) return;
    if (r.music) {
        music_owner_ = &s;
        music_muted_ = s.mute();
        apply_music_volume();
        mixer_.play_music(r.clip, loop);
        return;
    }
    mixer_.play(id(s), r.clip, loop, s.volume * r.volume);
    mixer_.set_mute(id(s), s.mute());
}

void AudioBridge::play_once(const AudioSource& s, const AudioClip& clip) {
    Resolved r = resolve(clip);
    // Music is never played as a one-shot, so the current owner keeps it.
    if (r.clip.empty() || r.music) return;
    mixer_.play_once(id(s), r.clip, s.volume * r.volume);
    mixer_.set_mute(id(s), s.mute());
}

void AudioBridge::pause(const AudioSource& s) {
    // Music streams cannot pause on their own; the next play starts them again.
    if (&s == music_owner_) {
        mixer_.stop_music();
        return;
    }
    mixer_.pause(id(s));
}

void AudioBridge::stop(const AudioSource& s) {
    if (&s == music_owner_) {
        mixer_.stop_music();
        return;
    }
    mixer_.stop(id(s));
}

void AudioBridge::set_mute(const AudioSource& s, bool mute) {
    if (&s == music_owner_) {
        music_muted_ = mute;
        apply_music_volume();
        return;
    }
    mixer_.set_mute(id(s), mute);
}

void AudioBridge::source_gone(const AudioSource& s) {
    if (&s == music_owner_) {
        mixer_.stop_music();
        // Owners are compared by address, and a later source could get this one's.
        music_owner_ = nullptr;
    }
    mixer_.forget(id(s));
}

void AudioBridge::update(const VehicleController* driven) {
    if (!driven) {
        if (mixer_.engine_running()) mixer_.stop_engine();
        return;
    }
    // A failed start is tried again at the next update.
    if (!mixer_.engine_running() && !mixer_.start_engine()) return;
    mixer_.set_engine(driven->rpm(), driven->applied().gas);
}

}  // namespace hl::app
