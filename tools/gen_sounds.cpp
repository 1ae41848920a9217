// Synthesises the game's sounds and music and writes them as WAV files
// (mono, 22050 Hz, 16-bit).
//   gen_sounds OUT_DIR
// Every sound is made here from oscillators, noise and envelopes; the same
// run always writes the same bytes. Loops (engine, siren, footsteps, music)
// wrap their tails around to the start so that they repeat without a seam.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Durations, phase steps and filter coefficients are all worked out from this rate. engine_loop
// counts its period directly in samples, so changing the rate would also change how fast the
// engine runs.
constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

using Buffer = std::vector<float>;

// Rounds to the nearest sample, halves away from zero: 1.25 s is 27562.5 and gives 27563.
int samples(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

// A xorshift generator. The seed must not be zero, since zero shifts and xors to zero for ever.
// Each sound makes its own with a fixed seed, which is what keeps the output repeatable; adding or
// moving a draw changes the ones after it in that sound.
struct Rng {
    std::uint32_t s;
    float next() {  // [0, 1)
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Keeps the top 24 bits and divides by 2^24. A float holds 24 bits exactly, so the result
        // cannot round up to 1.
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float noise() { return next() * 2.0f - 1.0f; }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// ---- Building blocks ------------------------------------------------------------

/// Adds `v` at sample `i`, wrapping around the end for loops and dropping it otherwise.
void add(Buffer& b, long i, float v, bool wrap) {
    const long n = static_cast<long>(b.size());
    // The second modulo is for negative positions, since % keeps the sign in C++: with n = 100, -3
    // becomes 97. Wrapping needs a buffer that is not empty.
    if (wrap) i = ((i % n) + n) % n;
    if (i >= 0 && i < n) b[static_cast<std::size_t>(i)] += v;
}

// PolyBLEP: takes the corners off naive square and saw waves, so high notes
// do not alias into a buzz at our low sample rate.
double blep(double t, double dt) {
    // `t` is the phase in cycles and `dt` its advance per sample. The correction is non-zero only
    // within one sample of the jump at phase 0: just after it starts at -1 and climbs to 0, just
    // before it climbs from 0 towards 1. The caller adds it for a rising edge and subtracts it for
    // a falling one.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

enum class Wave { Sine, Triangle, Saw, Pulse50, Pulse25, Pulse12 };

// Phase is counted in cycles, from 0 up to 1, and carries over between calls. The frequency can
// therefore change at every sample without a jump in the wave, but each voice needs an oscillator
// of its own.
struct Osc {
    double phase = 0;
    float step(Wave w, double freq) {
        // Frequencies are held to 0.45 cycles a sample, 9922.5 Hz, which stays below half the
        // sample rate and lets one subtraction at the end bring the phase back into range.
        const double dt = std::min(freq / kRate, 0.45);
        double v = 0;
        switch (w) {
            case Wave::Sine:
                v = std::sin(kTau * phase);
                break;
            case Wave::Triangle:
                // Runs from -1 at phase 0 up to 1 at phase 0.5 and back, so it crosses zero at
                // 0.25; an oscillator that should start silent begins there.
                v = 1.0 - 4.0 * std::fabs(phase - 0.5);
                break;
            case Wave::Saw:
                v = 2.0 * phase - 1.0 - blep(phase, dt);
                break;
            case Wave::Pulse50:
            case Wave::Pulse25:
            case Wave::Pulse12: {
                double duty = w == Wave::Pulse50 ? 0.5 : (w == Wave::Pulse25 ? 0.25 : 0.125);
                v = phase < duty ? 1.0 : -1.0;
                v += blep(phase, dt);
                // The falling edge sits at phase `duty`, so the phase is shifted to make that
                // point 0: with duty 0.25, phase 0.25 gives fmod(1.0, 1.0) = 0.
                v -= blep(std::fmod(phase + 1.0 - duty, 1.0), dt);
                v -= 2.0 * duty - 1.0;  // a narrow pulse sits off centre: take its mean out
                break;
            }
        }
        phase += dt;
        // Subtracting 1 rather than resetting to 0 keeps the fraction of a cycle left over,
        // without which the pitch would drift.
        if (phase >= 1.0) phase -= 1.0;
        return static_cast<float>(v);
    }
};

/// One-pole low-pass.
struct LowPass {
    float y = 0;
    float step(float x, float cutoff_hz) {
        // The share of the gap to the input closed in one sample. At 1400 Hz it is 1 -
        // exp(-0.399), about 0.33. It stays between 0 and 1 for any positive cutoff, so the cutoff
        // may move from sample to sample.
        float a = 1.0f - std::exp(static_cast<float>(-kTau * cutoff_hz / kRate));
        y += a * (x - y);
        return y;
    }
};

/// State-variable filter: low, band and high outputs.
struct Svf {
    float low = 0, band = 0;
    // Advances the filter by one sample, so call it once per input sample. A higher `q` damps
    // less, giving a narrower band that rings longer; it must not be zero. Frequencies above kRate
    // / 6 = 3675 Hz are treated as 3675, where f is 2 sin(30 degrees) = 1; much larger values can
    // make this kind of filter run away.
    float step_band(float x, float freq, float q) {
        float f =
            2.0f * std::sin(static_cast<float>(kTau / 2 * std::min(freq, kRate / 6.0f) / kRate));
        low += f * band;
        float high = x - low - band / q;
        band += f * high;
        return band;
    }
    float step_high(float x, float freq, float q) {
        float f =
            2.0f * std::sin(static_cast<float>(kTau / 2 * std::min(freq, kRate / 6.0f) / kRate));
        low += f * band;
        float high = x - low - band / q;
        band += f * high;
        return high;
    }
};

float decay(double t, double tau) {
    // Falls to about 0.37 after `tau` seconds and to 0.0025 after six of them, which is why
    // callers can stop after a few time constants.
    return t < 0 ? 0.0f : static_cast<float>(std::exp(-t / tau));
}

/// Attack, then hold, then release, over `length` seconds.
float ahr(double t, double attack, double length, double release) {
    // `length` includes the attack but not the release, so the whole envelope lasts length +
    // release. With 0.03, 1.0 and 0.2 it is full from 0.03 s to 1.0 s and silent from 1.2 s.
    // Buffers and loops have to allow for the release.
    if (t < 0 || t > length + release) return 0;
    if (t < attack) return static_cast<float>(t / attack);
    if (t < length) return 1;
    return static_cast<float>(1.0 - (t - length) / release);
}

// Note 69 is 440 Hz and 12 notes double it, so 72 gives about 523 Hz. Fractions are allowed;
// vibrato is added to the note number this way.
double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

/// Takes out the constant offset that asymmetric waves leave, which would
/// only eat headroom. Subtracting the mean keeps a loop's seam intact.
void remove_dc(Buffer& b) {
    double mean = 0;
    for (float v : b) mean += v;
    // The lower limit of 1 avoids dividing by zero for an empty buffer.
    mean /= static_cast<double>(std::max<std::size_t>(b.size(), 1));
    for (float& v : b) v -= static_cast<float>(mean);
}

// Scales up as well as down, so gains inside a sound only set its layers against each other. The
// offset goes first because the peak is measured from zero. A silent buffer has no peak to divide
// by and is left as it is.
void normalize(Buffer& b, float peak = 0.89f) {
    remove_dc(b);
    float m = 0;
    for (float v : b) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    for (float& v : b) v *= peak / m;
}

void soft_clip(Buffer& b, float drive) {
    // Dividing by tanh(drive) keeps 1 at 1, while quieter samples are lifted and louder ones
    // squeezed to at most 1 / tanh(drive), about 1.04 for a drive of 2. The result depends on the
    // level coming in, so the sounds here clip before they normalize.
    for (float& v : b) v = std::tanh(v * drive) / std::tanh(drive);
}

/// A short noise hit through a band-pass, starting at `at` seconds.
void noise_hit(Buffer& b, Rng& rng, double at, double tau, float freq, float q, float gain,
               bool wrap = false) {
    Svf f;
    // Six time constants leave the hit at about 0.25% of its start, low enough to stop there
    // without a click.
    const int n = samples(tau * 6);
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        add(b, samples(at) + i, f.step_band(rng.noise(), freq, q) * decay(t, tau) * gain, wrap);
    }
}

/// A decaying sine whose pitch falls from `f0` to `f1` over `glide` seconds.
void thump(Buffer& b, double at, double f0, double f1, double glide, double tau, float gain,
           bool wrap = false) {
    Osc o;
    const int n = samples(tau * 7);
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        // The fall is exponential: after `glide` seconds about 37% of the gap remains, so 110 to
        // 45 Hz over 0.05 s stands near 69 Hz at that moment. The lower limit keeps a glide of 0
        // from dividing by zero.
        double f = f1 + (f0 - f1) * std::exp(-t / std::max(glide, 1e-4));
        add(b, samples(at) + i, o.step(Wave::Sine, f) * decay(t, tau) * gain, wrap);
    }
}

void ping(Buffer& b, double at, double freq, double tau, float gain, bool wrap = false) {
    // With equal start and end pitch the glide has no effect, so the 1 is arbitrary.
    thump(b, at, freq, freq, 1, tau, gain, wrap);
}

// ---- Sound effects --------------------------------------------------------------------

// A six-cylinder diesel at 900 RPM: 45 firings a second. 44 firings of 500
// samples make the loop, each a short resonant knock with its own strength.
Buffer engine_loop() {
    // The period is a whole number of samples, so 44 firings fill exactly 22000 samples, just
    // under a second, and the first firing follows the last at the usual distance.
    constexpr int kPeriod = 500, kFirings = 44;
    Buffer b(kPeriod * kFirings, 0.0f);
    Rng rng{11};
    for (int k = 0; k < kFirings; ++k) {
        // Every second firing is weaker, which gives the engine its uneven beat. The number of
        // firings is even, so the alternation carries on across the loop point.
        float strength = rng.range(0.78f, 1.0f) * (k % 2 == 0 ? 1.0f : 0.86f);
        Osc body, knock{0.25};  // both start at a zero crossing: no click at each firing
        // Each knock rings for three periods, 68 ms, under the two that follow. The last two
        // firings run past the end and wrap round to the start.
        for (int i = 0; i < kPeriod * 3; ++i) {
            double t = static_cast<double>(i) / kRate;
            float v = body.step(Wave::Sine, 62.0) * decay(t, 0.014) * 0.9f +
                      knock.step(Wave::Triangle, 170.0) * decay(t, 0.005) * 0.5f;
            add(b, k * kPeriod + i, v * strength, true);
        }
    }
    // Rumble: noise filtered in two passes around the loop, so it has no seam.
    LowPass lp;
    Buffer rumble(b.size());
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < b.size(); ++i) rumble[i] = lp.step(rng.noise(), 260.0f);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] += rumble[i] * 1.4f;
    soft_clip(b, 1.6f);
    normalize(b, 0.8f);
    return b;
}

Buffer horn() {
    Buffer b(samples(1.25), 0.0f);
    const double notes[] = {185.0, 233.1, 277.2};  // F#3, A#3, C#4
    // Each note has its own oscillator and filter; only their sum is clipped, so the chord
    // distorts as a whole and sounds rougher than its notes would alone.
    for (double f0 : notes) {
        Osc o;
        LowPass lp;
        for (std::size_t i = 0; i < b.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            // Starts 4% flat and settles within a few times 0.05 s: the lowest note rises from
            // 177.6 to 185 Hz.
            double bend = 1.0 - 0.04 * std::exp(-t / 0.05);  // the air pressure builds
            b[i] += lp.step(o.step(Wave::Saw, f0 * bend), 1400.0f) * ahr(t, 0.03, 1.0, 0.2);
        }
    }
    soft_clip(b, 2.0f);
    normalize(b);
    return b;
}

Buffer win_jingle() {
    Buffer b(samples(2.0), 0.0f);
    // Adds one note to the jingle. The extra 0.15 s in the loop is the release that ahr() plays
    // after `len`.
    auto note = [&](double at, double len, double midi, Wave w, float gain) {
        Osc o;
        for (int i = 0; i < samples(len + 0.15); ++i) {
            double t = static_cast<double>(i) / kRate;
            // Vibrato sets in after 0.2 s, so the quick arpeggio notes stay almost straight and
            // the held chord sways.
            double vib = t > 0.2 ? 0.15 * std::sin(kTau * 5.5 * t) : 0.0;
            add(b, samples(at) + i,
                o.step(w, midi_hz(midi + vib)) * ahr(t, 0.005, len, 0.15) * gain, false);
        }
    };
    const double arp[] = {72, 76, 79, 84, 88};  // C5 E5 G5 C6 E6
    // Each note starts as the one before begins its release, so the run is joined without piling
    // up. The chord lands at 0.5 s, after the last one has started at 0.36 s.
    for (int i = 0; i < 5; ++i) note(0.09 * i, 0.09, arp[i], Wave::Pulse25, 0.35f);
    for (double m : {72.0, 76.0, 79.0, 84.0}) note(0.5, 1.1, m, Wave::Pulse50, 0.16f);
    note(0.0, 0.22, 48, Wave::Triangle, 0.5f);
    note(0.25, 0.22, 55, Wave::Triangle, 0.5f);
    note(0.5, 1.1, 60, Wave::Triangle, 0.5f);
    Rng rng{5};
    for (int i = 0; i < 14; ++i) ping(b, 0.5 + 0.08 * i, rng.range(2500, 4200), 0.05, 0.08f);
    normalize(b);
    return b;
}

Buffer fail_sting() {
    Buffer b(samples(2.2), 0.0f);
    struct N {
        double at, len, midi;
    };
    // Start, length and pitch of four notes falling by a semitone each. The last, 1.08 + 0.85 s
    // plus its 0.18 s release, ends at 2.11 s, inside the 2.2 s buffer.
    const N notes[] = {{0.0, 0.32, 67}, {0.36, 0.32, 66}, {0.72, 0.32, 65}, {1.08, 0.85, 64}};
    for (const N& n : notes) {
        Osc o;
        LowPass lp;
        for (int i = 0; i < samples(n.len + 0.2); ++i) {
            double t = static_cast<double>(i) / kRate;
            // Only the last note is longer than half a second, so it alone gets vibrato.
            double vib = n.len > 0.5 && t > 0.25 ? 0.35 * std::sin(kTau * 6.0 * t) : 0.0;
            // The filter opens and closes on every note: wah.
            float cutoff = 300.0f + 1500.0f * static_cast<float>(
                                                  std::sin(std::min(t / n.len, 1.0) * kTau / 2));
            float v = lp.step(o.step(Wave::Saw, midi_hz(n.midi + vib)), cutoff);
            add(b, samples(n.at) + i, v * ahr(t, 0.02, n.len, 0.18), false);
        }
    }
    normalize(b);
    return b;
}

Buffer crash() {
    Buffer b(samples(1.5), 0.0f);
    Rng rng{21};
    LowPass lp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The noise starts bright, at 6200 Hz, and dulls towards 700 Hz faster than it fades.
        float cutoff = 700.0f + 5500.0f * decay(t, 0.12);
        b[i] += lp.step(rng.noise(), cutoff) * decay(t, 0.22) * 1.3f;
    }
    thump(b, 0.0, 110, 45, 0.05, 0.16, 0.9f);
    // A second, weaker impact 0.17 s after the first, with its own burst of noise on the next
    // line.
    thump(b, 0.17, 90, 40, 0.05, 0.10, 0.5f);
    noise_hit(b, rng, 0.17, 0.06, 1800, 1.2f, 0.5f);
    const double metal[] = {523, 847, 1290, 1963, 2711};
    // The pitches are not multiples of one another, which makes them ring like metal rather than
    // like a note. The higher ones ring longest, up to 0.73 s; what runs past the buffer is
    // dropped by add(), and fade_ends() smooths the cut.
    for (int i = 0; i < 5; ++i) ping(b, 0.0, metal[i], 0.25 + 0.12 * i, 0.12f);
    for (int i = 0; i < 12; ++i)
        ping(b, rng.range(0.25f, 1.0f), rng.range(2000, 5000), 0.04, 0.06f);
    soft_clip(b, 1.5f);
    normalize(b);
    return b;
}

Buffer button_click() {
    Buffer b(samples(0.07), 0.0f);
    Rng rng{3};
    noise_hit(b, rng, 0.0, 0.002, 4000, 1.0f, 0.6f);
    ping(b, 0.0, 1800, 0.008, 0.6f);
    // Its tail is longer than the 0.07 s buffer and is cut there, when already below 1% of its
    // start.
    ping(b, 0.0, 900, 0.015, 0.4f);
    normalize(b, 0.7f);
    return b;
}

Buffer coin() {
    Buffer b(samples(0.5), 0.0f);
    Osc o;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // One oscillator plays both pitches, so the phase runs on through the change and there is
        // no click. The level holds for the first note and starts to fade with the second.
        double f = t < 0.07 ? 987.8 : 1318.5;  // B5 then E6
        float env = t < 0.07 ? 1.0f : decay(t - 0.07, 0.14);
        b[i] = o.step(Wave::Pulse50, f) * env * 0.5f;
    }
    normalize(b, 0.75f);
    return b;
}

// One rise and fall a loop: the mean pitch times the length is a whole
// number of cycles, so the wave meets itself at the seam.
Buffer police_siren() {
    const double length = 2.4;
    Buffer b(samples(length), 0.0f);
    Osc o;
    LowPass lp;
    // The first pass only settles the low-pass filter; the second is kept. The phase goes back to
    // 0 each time so both passes feed the filter the same wave, and it enters the kept pass in the
    // state it will leave it. Mean pitch 975 Hz times 2.4 s is 2340 whole cycles; a change to
    // length or pitch has to keep that product whole.
    for (int pass = 0; pass < 2; ++pass) {
        o.phase = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            double f = 700.0 + 550.0 * (0.5 - 0.5 * std::cos(kTau * t / length));
            float v = lp.step(o.step(Wave::Pulse50, f), 2600.0f);
            if (pass == 1) b[i] = v;
        }
    }
    soft_clip(b, 1.4f);
    normalize(b, 0.8f);
    return b;
}

// A cow: a low buzzing voice through two formants that open as the mouth does.
Buffer animal_cry() {
    Buffer b(samples(1.5), 0.0f);
    Osc o;
    Svf f1, f2;
    LowPass lp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Rises from 98 to 124 Hz in the first quarter second, then sinks by 20 Hz over the next
        // 1.1 s.
        double pitch = t < 0.25 ? 98.0 + 26.0 * t / 0.25 : 124.0 - 20.0 * (t - 0.25) / 1.1;
        pitch *= 1.0 + 0.012 * std::sin(kTau * 5.0 * t);
        // Half a sine over 1.2 s: closed at 0, widest at 0.6 s and closed again. It lifts the
        // formants from 500 to 850 Hz and from 900 to 1400 Hz.
        float mouth = static_cast<float>(std::sin(std::min(t / 1.2, 1.0) * kTau / 2));
        float src = o.step(Wave::Saw, pitch);
        float v = f1.step_band(src, 500.0f + 350.0f * mouth, 4.0f) +
                  0.6f * f2.step_band(src, 900.0f + 500.0f * mouth, 5.0f);
        v = lp.step(v, 2200.0f);
        b[i] = v * ahr(t, 0.12, 1.15, 0.25);
    }
    normalize(b);
    return b;
}

// A voiced vowel for `len` seconds from `at`: a buzzing source through two
// formants that glide from (f1a, f2a) to (f1b, f2b) while the pitch glides
// from p0 to p1, the way a mouth shapes a shout.
void vowel(Buffer& b, double at, double len, double p0, double p1, float f1a, float f2a, float f1b,
           float f2b, float gain) {
    Osc o;
    Svf s1, s2;
    LowPass lp;
    for (int i = 0; i < samples(len + 0.08); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Stops at 1 when `len` is reached, so pitch and formants stay at their end values through
        // the release.
        double u = std::min(t / len, 1.0);
        double pitch = (p0 + (p1 - p0) * u) * (1.0 + 0.01 * std::sin(kTau * 6.0 * t));
        float fu = static_cast<float>(u);
        float src = o.step(Wave::Saw, pitch);
        float v = s1.step_band(src, f1a + (f1b - f1a) * fu, 5.0f) +
                  0.5f * s2.step_band(src, f2a + (f2b - f2a) * fu, 7.0f);
        add(b, samples(at) + i, lp.step(v, 3200.0f) * ahr(t, 0.02, len, 0.07) * gain, false);
    }
}

/// Breath or hiss for a consonant: noise through a band-pass with a short swell.
void breath(Buffer& b, Rng& rng, double at, double len, float freq, float gain) {
    Svf f;
    for (int i = 0; i < samples(len); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The swell takes 30% of `len` to rise, holds to 40% and is gone at 70%; a 0.12 s hiss is
        // heard for 0.084 s.
        add(b, samples(at) + i,
            f.step_band(rng.noise(), freq, 1.2f) * ahr(t, len * 0.3, len * 0.4, len * 0.3) * gain,
            false);
    }
}

// A pedestrian struck: a dull knock and a short, falling "ow".
Buffer ouch() {
    Buffer b(samples(0.9), 0.0f);
    Rng rng{43};
    thump(b, 0.0, 120, 70, 0.02, 0.05, 0.7f);
    noise_hit(b, rng, 0.0, 0.02, 700, 0.8f, 0.6f);
    // Begins 0.06 s in, so the knock is heard before the voice.
    vowel(b, 0.06, 0.42, 300, 190, 800, 1250, 420, 850, 1.0f);  // "a" closing to "u"
    normalize(b);
    return b;
}

// The passenger calling a cab: "hey" rising, then "taxi".
Buffer hey_taxi() {
    Buffer b(samples(1.3), 0.0f);
    // The parts are placed by hand on one time line, and neighbours overlap or touch so that they
    // join into words. The first vowel has died away at 0.43 s, and the gap up to 0.62 s separates
    // the two words.
    Rng rng{47};
    breath(b, rng, 0.0, 0.08, 1600, 0.35f);                      // "h"
    vowel(b, 0.06, 0.30, 230, 290, 560, 1900, 420, 2200, 1.0f);  // "ey"
    noise_hit(b, rng, 0.62, 0.006, 3800, 1.5f, 0.7f);            // "t"
    vowel(b, 0.64, 0.16, 260, 250, 780, 1300, 740, 1400, 0.9f);  // "a"
    breath(b, rng, 0.80, 0.12, 5200, 0.45f);                     // "ks"
    vowel(b, 0.90, 0.26, 250, 200, 320, 2300, 300, 2400, 0.8f);  // "i"
    normalize(b);
    return b;
}

// A loaded truck into fallen rock: a deep slam, stone grinding on steel,
// then rocks knocking as they settle.
Buffer stone_crash() {
    Buffer b(samples(2.4), 0.0f);
    Rng rng{53};
    thump(b, 0.0, 80, 32, 0.08, 0.3, 1.0f);
    LowPass lp;
    for (int i = 0; i < samples(1.6); ++i) {
        double t = static_cast<double>(i) / kRate;
        float cutoff = 300.0f + 1800.0f * decay(t, 0.25);
        // Swells the noise between 0.2 and 1.0 of its level 11 times a second, so it grates
        // instead of hissing evenly.
        float grind = 0.6f + 0.4f * static_cast<float>(std::sin(kTau * 11.0 * t));
        add(b, i, lp.step(rng.noise(), cutoff) * decay(t, 0.5) * grind * 1.1f, false);
    }
    const double steel[] = {311, 467, 733};
    for (int i = 0; i < 3; ++i) ping(b, 0.0, steel[i], 0.35 + 0.1 * i, 0.1f);
    for (int i = 0; i < 16; ++i) {
        double at = 0.3 + 1.7 * rng.next();
        // Later rocks are quieter: about 0.43 at 0.3 s and 0.05 near 2.0 s. The times stay below
        // 2.0, so dividing by 2.2 keeps the gain above zero.
        float g = 0.5f * (1.0f - static_cast<float>(at) / 2.2f);
        thump(b, at, rng.range(140, 220), rng.range(60, 90), 0.01, 0.03, g);
        noise_hit(b, rng, at, 0.012, rng.range(900, 1800), 1.5f, g);
    }
    soft_clip(b, 1.4f);
    normalize(b);
    return b;
}

Buffer warning_beep() {
    Buffer b(samples(0.95), 0.0f);
    // Three beeps 0.3 s apart, each with a fresh oscillator and filter so that they are identical.
    // The last ends near 0.75 s, and the rest of the buffer is a pause.
    for (int k = 0; k < 3; ++k) {
        Osc o;
        LowPass lp;
        double at = 0.3 * k;
        for (int i = 0; i < samples(0.16); ++i) {
            double t = static_cast<double>(i) / kRate;
            add(b, samples(at) + i,
                lp.step(o.step(Wave::Pulse50, 1000.0), 3000.0f) * ahr(t, 0.004, 0.14, 0.012),
                false);
        }
    }
    normalize(b, 0.7f);
    return b;
}

// The parking sensors: one short high beep, repeated faster as an obstacle
// nears, and a steady tone that loops without a seam (a whole number of
// cycles) once it is very near.
Buffer sensor_beep() {
    Buffer b(samples(0.09), 0.0f);
    Osc o;
    for (int i = 0; i < samples(0.09); ++i) {
        // The envelope ends at 0.085 s, just inside the 0.09 s buffer, so the beep is not cut.
        double t = static_cast<double>(i) / kRate;
        add(b, i, o.step(Wave::Sine, 1800.0) * ahr(t, 0.003, 0.07, 0.015), false);
    }
    normalize(b, 0.5f);
    return b;
}

Buffer sensor_tone() {
    // Half a second at 1800 Hz is exactly 900 cycles in 11025 samples. The sine is taken from the
    // sample index, so no rounding builds up in a running phase. A new pitch or length must also
    // give a whole number of cycles.
    Buffer b(samples(0.5), 0.0f);
    for (int i = 0; i < samples(0.5); ++i)
        b[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(kTau * 1800.0 * i / kRate));
    normalize(b, 0.4f);
    return b;
}

Buffer confetti_pop() {
    Buffer b(samples(0.8), 0.0f);
    Rng rng{8};
    noise_hit(b, rng, 0.0, 0.006, 2500, 0.8f, 1.2f);
    thump(b, 0.0, 160, 60, 0.02, 0.04, 0.8f);
    for (int i = 0; i < 26; ++i) {
        // The product of two draws leans towards 0, so the crackles crowd just after the pop and
        // thin out up to 0.65 s. Their gain falls with time but stays positive.
        double at = 0.05 + 0.6 * rng.next() * rng.next();
        ping(b, at, rng.range(3000, 6000), 0.015, 0.2f * (1.0f - static_cast<float>(at)));
    }
    normalize(b, 0.8f);
    return b;
}

Buffer door() {
    Buffer b(samples(0.6), 0.0f);
    Rng rng{17};
    thump(b, 0.0, 90, 60, 0.03, 0.07, 1.0f);
    noise_hit(b, rng, 0.0, 0.04, 500, 0.9f, 0.9f);
    // The latch clicks 25 ms after the body of the door lands, followed by four rattles whose gain
    // falls as 0.15, 0.075, 0.05 and 0.0375.
    noise_hit(b, rng, 0.025, 0.004, 3500, 2.0f, 0.5f);
    ping(b, 0.025, 2400, 0.006, 0.25f);
    for (int i = 0; i < 4; ++i)
        noise_hit(b, rng, 0.07 + 0.03 * i, 0.006, 1500, 2.0f, 0.15f / (i + 1));
    normalize(b);
    return b;
}

// Four steps on gravel, half a second apart: heel, then toe.
Buffer footsteps() {
    Buffer b(samples(2.0), 0.0f);
    Rng rng{29};
    for (int k = 0; k < 4; ++k) {
        // Up to 10 ms early or late, so the steps are not mechanical. The first may start before
        // 0; wrapping then places its beginning at the end of the loop, which is why each layer of
        // a step is added with wrap on.
        double at = 0.5 * k + rng.range(-0.01f, 0.01f);
        float g = rng.range(0.8f, 1.0f);
        thump(b, at, 110, 80, 0.01, 0.02, 0.6f * g, true);
        noise_hit(b, rng, at, 0.025, 900, 0.8f, 0.9f * g, true);
        noise_hit(b, rng, at + 0.07, 0.02, 1400, 0.8f, 0.5f * g, true);
        for (int i = 0; i < 6; ++i)
            noise_hit(b, rng, at + rng.range(0, 0.12f), 0.004, rng.range(2000, 4000), 2.0f,
                      0.2f * g, true);
    }
    normalize(b, 0.8f);
    return b;
}

Buffer cargo_thud() {
    Buffer b(samples(0.9), 0.0f);
    Rng rng{31};
    thump(b, 0.0, 75, 46, 0.06, 0.2, 1.0f);
    noise_hit(b, rng, 0.0, 0.08, 300, 0.7f, 1.0f);
    ping(b, 0.0, 220, 0.04, 0.3f);
    // Small knocks 0.05 s apart, each weaker than the last, as the load settles.
    for (int i = 0; i < 5; ++i) noise_hit(b, rng, 0.1 + 0.05 * i, 0.01, 800, 1.5f, 0.2f / (i + 1));
    soft_clip(b, 1.3f);
    normalize(b);
    return b;
}

Buffer cash_register() {
    Buffer b(samples(1.3), 0.0f);
    Rng rng{41};
    for (double at : {0.0, 0.06, 0.12}) noise_hit(b, rng, at, 0.005, 3000, 2.0f, 0.6f);
    LowPass lp;
    // Low-passed noise between the key clicks and the bell, from 0.15 s to 0.35 s.
    for (int i = 0; i < samples(0.2); ++i) {
        double t = static_cast<double>(i) / kRate;
        add(b, samples(0.15) + i, lp.step(rng.noise(), 1200.0f) * ahr(t, 0.02, 0.15, 0.05) * 0.4f,
            false);
    }
    // Overtones of a struck bell, partly off the harmonic series, with the higher ones quieter and
    // shorter. For the second bell the top one would be 2349.3 * 5.4 = 12686 Hz, and Osc::step
    // holds it at 9922.5.
    const double partials[] = {1.0, 2.0, 2.76, 5.4};
    const float amps[] = {1.0f, 0.55f, 0.4f, 0.2f};
    const double taus[] = {0.6, 0.4, 0.3, 0.15};
    for (double base : {1568.0, 2349.3}) {
        double at = base < 2000 ? 0.36 : 0.40;
        for (int k = 0; k < 4; ++k) ping(b, at, base * partials[k], taus[k], amps[k] * 0.35f);
    }
    normalize(b);
    return b;
}

/// A passenger hailing a taxi: a two-part whistle, the first rising, the
/// second rising and falling away, with a little breath in it.
Buffer taxi_call() {
    Buffer b(samples(1.0), 0.0f);
    Rng rng{23};
    // One whistle: pitch runs in a straight line from f0 to f1 over the first half and on to f2
    // over the second. The envelope's release is taken out of `len`, so the sound ends exactly
    // there.
    auto glide = [&](double at, double len, double f0, double f1, double f2) {
        Osc o;
        LowPass breath;
        for (int i = 0; i < samples(len); ++i) {
            double u = static_cast<double>(i) / samples(len);
            double f = u < 0.5 ? f0 + (f1 - f0) * (u * 2) : f1 + (f2 - f1) * ((u - 0.5) * 2);
            double t = static_cast<double>(i) / kRate;
            float env = ahr(t, 0.03, len - 0.08, 0.08);
            float tone = o.step(Wave::Sine, f * (1.0 + 0.006 * std::sin(kTau * 6.0 * t)));
            add(b, samples(at) + i, (tone * 0.8f + breath.step(rng.noise(), 3000.0f) * 0.15f) * env,
                false);
        }
    };
    glide(0.02, 0.22, 1300, 1900, 2300);
    glide(0.34, 0.5, 1250, 2350, 1500);
    normalize(b, 0.8f);
    return b;
}

// ---- Music -----------------------------------------------------------------------------

int note_number(const std::string& name) {
    // Turns a letter, an optional # or b and an octave into a MIDI number: "C4" is 12 * 5 + 0 = 60
    // and "Bb4" is 60 + 11 - 1 = 70. An unknown letter or a missing octave throws.
    static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                             {'G', 7}, {'A', 9}, {'B', 11}};
    int n = base.at(name[0]);
    std::size_t i = 1;
    if (name[i] == '#')
        ++n, ++i;
    else if (name[i] == 'b')
        --n, ++i;
    int octave = std::stoi(name.substr(i));
    return 12 * (octave + 1) + n;
}

// Start and length are counted in steps, not seconds; render_song() turns them into time.
struct Note {
    int step, length, midi;
};

/// Notes from a line of tokens, one a step: a note name starts a note, "-"
/// holds it, "." rests.
std::vector<Note> parse_line(const std::string& line, int first_step) {
    std::vector<Note> notes;
    std::istringstream in(line);
    std::string tok;
    int step = first_step;
    while (in >> tok) {
        if (tok == "-") {
            // Lengthens the last note only if it reaches right up to this step, so a "-" after a
            // rest or at the start of a line just passes time. "C6 - G5 -" from step 0 gives C6 at
            // 0 and G5 at 2, both two steps long.
            if (!notes.empty() && notes.back().step + notes.back().length == step)
                ++notes.back().length;
        } else if (tok != ".") {
            notes.push_back({step, 1, note_number(tok)});
        }
        ++step;
    }
    return notes;
}

struct Chord {
    int root;  // midi note in octave 2
    bool minor;
};

Chord chord(const std::string& name) {
    // A trailing "m" marks a minor chord and is cut off before the root is read: "Am" gives 45 and
    // minor, while "Bb" keeps its flat and gives 46.
    bool minor = name.size() > 1 && name.back() == 'm';
    std::string root = minor ? name.substr(0, name.size() - 1) : name;
    return {note_number(root + "2"), minor};
}

// `melody` and `chords` run side by side, and render_song() takes the number of bars from the
// melody, so there must be at least as many chords. Each melody line should have steps_per_bar
// tokens, or its notes run into the next bar or leave it short.
struct Song {
    double step_seconds;  // one eighth note
    int steps_per_bar = 8;
    std::vector<std::string> melody;  // a line a bar
    std::vector<std::string> chords;  // a chord a bar
    bool calm;
};

// How an instrument sounds, apart from its notes: gain is its share in the mix, attack and release
// are in seconds, and cutoff is in Hz.
struct Voice {
    Wave wave;
    float gain;
    double attack, release;
    double vibrato;  // semitones
    float cutoff;
};

void render_note(Buffer& b, const Voice& v, double at, double length, double midi) {
    Osc o;
    LowPass lp;
    // The release comes on top of `length`. Notes are added with wrap on, so the tail of the last
    // bar sounds over the first and the song loops.
    const int n = samples(length + v.release);
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double vib = t > 0.15 ? v.vibrato * std::sin(kTau * 5.5 * t) : 0.0;
        float s = lp.step(o.step(v.wave, midi_hz(midi + vib)), v.cutoff);
        add(b, samples(at) + i, s * ahr(t, v.attack, length, v.release) * v.gain, true);
    }
}

void kick(Buffer& b, double at, float gain) {
    thump(b, at, 150, 45, 0.03, 0.11, gain, true);
}

void snare(Buffer& b, Rng& rng, double at, float gain) {
    noise_hit(b, rng, at, 0.07, 2200, 0.7f, gain, true);
    thump(b, at, 220, 180, 0.02, 0.04, gain * 0.5f, true);
}

void hat(Buffer& b, Rng& rng, double at, float gain) {
    noise_hit(b, rng, at, 0.012, 7000, 1.0f, gain, true);
}

/// Repeats of the whole buffer, shifted by `delay` seconds, fading by `feedback`.
void echo(Buffer& b, double delay, float feedback, int repeats) {
    // Repeats are taken from an untouched copy; reading from `b` would echo the echoes already
    // added. With a feedback of 0.35 the repeats come in at 0.35, 0.12 and 0.04.
    Buffer dry = b;
    const long d = samples(delay);
    float g = feedback;
    for (int r = 1; r <= repeats; ++r, g *= feedback)
        for (std::size_t i = 0; i < dry.size(); ++i)
            add(b, static_cast<long>(i) + d * r, dry[i] * g, true);
}

Buffer render_song(const Song& s) {
    const int bars = static_cast<int>(s.melody.size());
    const double bar_seconds = s.step_seconds * s.steps_per_bar;
    // The melody has a buffer of its own so that the echo falls on it alone and does not blur the
    // bass and drums. The two are mixed before clipping.
    Buffer lead(samples(bars * bar_seconds), 0.0f);
    Buffer rest(lead.size(), 0.0f);
    Rng rng{99};
    const Voice lead_voice = s.calm ? Voice{Wave::Triangle, 0.55f, 0.02, 0.25, 0.18, 5000.0f}
                                    : Voice{Wave::Pulse25, 0.30f, 0.005, 0.06, 0.22, 6000.0f};
    const Voice arp_voice = s.calm ? Voice{Wave::Pulse50, 0.06f, 0.01, 0.12, 0.0, 1200.0f}
                                   : Voice{Wave::Pulse12, 0.10f, 0.002, 0.03, 0.0, 5000.0f};
    const Voice bass_voice{Wave::Triangle, s.calm ? 0.42f : 0.5f, 0.004, 0.04, 0.0, 4000.0f};
    for (int bar = 0; bar < bars; ++bar) {
        const double t0 = bar * bar_seconds;
        // Bars are parsed one by one from step 0, so a note cannot be held over a bar line.
        // Playing 92% of the written length leaves a small gap between repeated notes.
        for (const Note& n : parse_line(s.melody[static_cast<std::size_t>(bar)], 0))
            render_note(lead, lead_voice, t0 + n.step * s.step_seconds,
                        n.length * s.step_seconds * 0.92, n.midi);
        Chord c = chord(s.chords[static_cast<std::size_t>(bar)]);
        const int third = c.minor ? 3 : 4;
        // Root, third, fifth and octave as semitones above the root; the arpeggio runs through
        // these four over and over.
        const int tones[4] = {0, third, 7, 12};
        // Arpeggio in sixteenths, two octaves up.
        for (int k = 0; k < s.steps_per_bar * 2; ++k)
            render_note(rest, arp_voice, t0 + k * s.step_seconds / 2, s.step_seconds * 0.4,
                        c.root + 36 + tones[k % 4]);
        if (s.calm) {
            // Two long bass notes a bar: the root, then the fifth above it.
            for (int half = 0; half < 2; ++half)
                render_note(rest, bass_voice, t0 + half * bar_seconds / 2, bar_seconds / 2 * 0.9,
                            c.root + 12 + (half ? 7 : 0));
            kick(rest, t0, 0.35f);
            kick(rest, t0 + bar_seconds / 2, 0.25f);
            for (int k = 0; k < s.steps_per_bar; ++k)
                if (k % 2 == 1) hat(rest, rng, t0 + k * s.step_seconds, 0.10f);
        } else {
            for (int k = 0; k < s.steps_per_bar; ++k) {
                // The bass jumps an octave on odd steps and moves up a fifth for the last two. On
                // a C chord, root 36, the bar is 36 48 36 48 36 48 43 55.
                int note = c.root + (k % 2 ? 12 : 0) + (k >= 6 ? 7 : 0);
                render_note(rest, bass_voice, t0 + k * s.step_seconds, s.step_seconds * 0.8, note);
                hat(rest, rng, t0 + k * s.step_seconds, k % 2 ? 0.16f : 0.09f);
            }
            kick(rest, t0, 0.9f);
            kick(rest, t0 + 4 * s.step_seconds, 0.9f);
            // Every second bar gets an extra kick half a step before the bar line, leading into
            // the next bar.
            if (bar % 2 == 1) kick(rest, t0 + 7.5 * s.step_seconds, 0.6f);
            snare(rest, rng, t0 + 2 * s.step_seconds, 0.45f);
            snare(rest, rng, t0 + 6 * s.step_seconds, 0.45f);
        }
    }
    echo(lead, s.step_seconds * 3, s.calm ? 0.35f : 0.18f, 3);
    for (std::size_t i = 0; i < lead.size(); ++i) lead[i] += rest[i];
    soft_clip(lead, 1.2f);
    normalize(lead, 0.85f);
    return lead;
}

Buffer music_cargo() {
    Song s;
    // 132 beats a minute, two steps to a beat: about 0.227 s a step, and 29.1 s for the 16 bars.
    s.step_seconds = 60.0 / 132.0 / 2;
    s.calm = false;
    s.melody = {
        "C5 E5 G5 E5 C6 - G5 -", "B4 D5 G5 D5 B5 - A5 G5", "A4 C5 E5 C5 A5 - G5 E5",
        "F5 - A5 - G5 F5 E5 D5", "E5 - G5 - C6 - B5 C6",   "D6 - B5 - G5 - A5 B5",
        "C6 - A5 - F5 - A5 C6",  "B5 - D6 - G5 . . .",     "A5 . A5 G5 E5 . C5 D5",
        "E5 . F5 E5 C5 . A4 C5", "G5 . G5 F5 E5 . C5 E5",  "D5 - - - B4 - D5 -",
        "A5 . A5 B5 C6 . B5 A5", "A5 . G5 F5 A5 - C6 -",   "B5 - D6 - B5 - G5 -",
        "G5 - A5 - B5 - D6 -",
    };
    s.chords = {"C", "G", "Am", "F", "C", "G", "F", "G", "Am", "F", "C", "G", "Am", "F", "G", "G"};
    return render_song(s);
}

Buffer music_parking() {
    Song s;
    // 84 beats a minute gives about 0.357 s a step, and 22.9 s for the 8 bars.
    s.step_seconds = 60.0 / 84.0 / 2;
    s.calm = true;
    s.melody = {
        "A4 - - - C5 - A4 -",  "F4 - - - D4 - F4 -", "D4 - F4 - Bb4 - A4 -", "G4 - - - - - . .",
        "A4 - C5 - F5 - E5 -", "C5 - - - A4 - G4 -", "F4 - G4 - A4 - D5 -",  "C5 - - - G4 - E4 -",
    };
    s.chords = {"F", "Dm", "Bb", "C", "F", "Am", "Bb", "C"};
    return render_song(s);
}

/// A millisecond's fade in and five out, so that a one-shot starts and
/// stops without a click however its wave happens to stand.
void fade_ends(Buffer& b) {
    // 22 samples in and 110 out, or the whole buffer if it is shorter. The first and the last
    // sample are multiplied by 0.
    const std::size_t in = std::min<std::size_t>(samples(0.001), b.size());
    const std::size_t out = std::min<std::size_t>(samples(0.005), b.size());
    for (std::size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out; ++i)
        b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// ---- Output ----------------------------------------------------------------------------

void put16(std::FILE* f, std::uint16_t v) {
    // The low byte goes first, as WAV requires, whatever the byte order of the machine; put32()
    // does the same with its two halves.
    const unsigned char b[2] = {static_cast<unsigned char>(v & 0xff),
                                static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE* f, std::uint32_t v) {
    put16(f, static_cast<std::uint16_t>(v & 0xffff));
    put16(f, static_cast<std::uint16_t>(v >> 16));
}

bool write_wav(const std::string& path, const Buffer& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const auto data_bytes = static_cast<std::uint32_t>(b.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples. Half a second is 22050 data bytes in a file
    // of 22094.
    put32(f, 36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, kRate);
    // Bytes a second, then bytes a sample frame and bits a sample; with one 16-bit channel these
    // are 44100, 2 and 16.
    put32(f, kRate * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, data_bytes);
    // Samples are clamped first, since a value beyond 1 would not fit in 16 bits. Scaling by 32767
    // maps -1 and 1 to -32767 and 32767, and the unsigned cast keeps the bit pattern for put16().
    for (float v : b)
        put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                     std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    // Closing writes out what is still buffered, so a failure here also counts as a file not
    // written.
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sounds OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Each name becomes the file name. The folder has to exist already, since fopen() does not
    // create it.
    const std::pair<const char*, std::function<Buffer()>> sounds[] = {
        {"engine_loop", engine_loop},
        {"horn", horn},
        {"win_jingle", win_jingle},
        {"fail_sting", fail_sting},
        {"crash", crash},
        {"button_click", button_click},
        {"coin", coin},
        {"police_siren", police_siren},
        {"animal_cry", animal_cry},
        {"warning_beep", warning_beep},
        {"confetti_pop", confetti_pop},
        {"door", door},
        {"footsteps", footsteps},
        {"cargo_thud", cargo_thud},
        {"cash_register", cash_register},
        {"taxi_call", taxi_call},
        {"music_cargo", music_cargo},
        {"music_parking", music_parking},
        {"sensor_beep", sensor_beep},
        {"sensor_tone", sensor_tone},
        {"ouch", ouch},
        {"hey_taxi", hey_taxi},
        {"stone_crash", stone_crash},
    };
    // These skip fade_ends(), which would put a short dip at the point where the loop repeats. The
    // names must match the table above exactly: a loop left out here would be faded.
    const std::string loops[] = {"engine_loop", "police_siren",  "footsteps",
                                 "music_cargo", "music_parking", "sensor_tone"};
    int status = 0;
    for (const auto& [name, make] : sounds) {
        Buffer b = make();
        if (std::find(std::begin(loops), std::end(loops), name) == std::end(loops)) fade_ends(b);
        std::string path = dir + "/" + name + ".wav";
        if (!write_wav(path, b)) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n", path.c_str());
            // One file that fails does not stop the others; the program goes on and returns 1 at
            // the end.
            status = 1;
            continue;
        }
        std::printf("%-32s %6.2f s\n", path.c_str(), static_cast<double>(b.size()) / kRate);
    }
    return status;
}
