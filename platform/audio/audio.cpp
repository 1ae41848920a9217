/*
 * Journals what each sound source is asked to do and passes it to the engine's audio backend, if
 * one is set. Journal and playing_ are updated without a backend too, so the game behaves the same
 * when silent. playing_ follows the source's own clip and decides whether hiding the source has
 * something to stop. The backend and the global pause are kept per engine, not per source.
 */
#include "platform/audio/audio.h"

namespace hl {

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::play_on_awake)
        .field("volume", &AudioSource::volume)
        .field("mute", &AudioSource::mute_);
    d.op("Play", &AudioSource::play)
        .op("Pause", &AudioSource::pause)
        .op("Stop", &AudioSource::stop);
}

void AudioSource::journal(const char* op, const std::string& clip_name) {
    auto ev = engine().journal().event("sound");
    ev.str("path", object().path()).str("op", op);
    // A source without a named clip gets an entry with no clip field.
    if (!clip_name.empty()) ev.str("clip", clip_name);
}

void AudioSource::play() {
    playing_ = true;
    journal("play", clip.name);
    if (auto* b = Audio::backend(engine())) b->play(*this, clip, loop);
}

// Leaves playing_ alone: a one-shot neither counts as the source playing nor ends the clip already
// under way.
void AudioSource::play_one_shot(const AudioClip& c) {
    journal("play_once", c.name);
    if (auto* b = Audio::backend(engine())) b->play_once(*this, c);
}

void AudioSource::pause() {
    // A paused source counts as not playing, so hiding it afterwards journals no stop and sends
    // none to the backend.
    playing_ = false;
    journal("pause", clip.name);
    if (auto* b = Audio::backend(engine())) b->pause(*this);
}

void AudioSource::stop() {
    playing_ = false;
    journal("stop", clip.name);
    if (auto* b = Audio::backend(engine())) b->stop(*this);
}

void AudioSource::set_mute(bool m) {
    // Muting does not change playing_, so a muted source is still stopped when it is hidden.
    mute_ = m;
    engine()
        .journal()
        .event("sound")
        .str("path", object().path())
        .str("op", "mute")
        .boolean("value", m);
    if (auto* b = Audio::backend(engine())) b->set_mute(*this, m);
}

void AudioSource::awake() {
    // With no clip name there is nothing to start, and the journal stays free of an empty play.
    if (play_on_awake && !clip.name.empty()) play();
}

void AudioSource::on_disable() {
    // A hidden source falls silent, as a player would expect.
    if (playing_) {
        // Cleared here and not set again on enabling by this code, so the sound needs a new
        // play(). The entry is written out instead of calling stop() so that it can give the
        // reason.
        playing_ = false;
        engine()
            .journal()
            .event("sound")
            .str("path", object().path())
            .str("op", "stop")
            .str("clip", clip.name)
            .str("why", "hidden");
        if (auto* b = Audio::backend(engine())) b->stop(*this);
    }
}

void AudioSource::on_destroy() {
    // The backend was handed references to this source, and this tells it that the source is going
    // away.
    if (auto* b = Audio::backend(engine())) b->source_gone(*this);
}

void Audio::set_paused(Engine& e, bool paused) {
    State& s = e.state<State>();
    // Sources keep their own playing_ through a global pause; only the engine's state and the
    // backend change.
    s.paused = paused;
    e.journal().event("sound").str("op", "global_pause").boolean("value", paused);
    if (s.backend) s.backend->set_global_pause(paused);
}

bool Audio::paused(Engine& e) {
    return e.state<State>().paused;
}

void Audio::set_backend(Engine& e, AudioBackend* b) {
    // Only the pointer is stored, and nothing here deletes it. Setting null leaves the sources
    // journaling without sound.
    e.state<State>().backend = b;
}

AudioBackend* Audio::backend(Engine& e) {
    return e.state<State>().backend;
}

void register_audio_classes() {
    Registry::get().add<AudioSource>();
}

}  // namespace hl
