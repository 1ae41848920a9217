// The mixer, heard through SDL's disk driver: it writes what it plays as raw
// 16-bit mono (the mixer's output) to a file, which these tests measure.
#include "app/frontend/audio.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace hl::frontend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// HL_SOURCE_DIR must be a string literal set by the build, since it is joined to the path at
// compile time.
const std::string kSounds = HL_SOURCE_DIR "/content/sounds";
/// The clips tools/gen_sounds makes, the parking sensors' two and the three
/// event sounds (ouch, stone_crash, hey_taxi) included.
constexpr int kGeneratedSounds = 23;

/// Points SDL's audio at a file and reads back what was written since a mark.
class DiskOutput {
  public:
    // Must be built before the Mixer, because SDL reads both variables when it opens its audio.
    // Being declared first, it is also destroyed last, so the file is removed after the mixer has
    // gone. The process id in the name keeps test programs running at once apart.
    DiskOutput()
        : path_(::testing::TempDir() + "/frontend_audio_" + std::to_string(::getpid()) + ".raw") {
        // A file left under the same name would make size() start above zero and put old samples
        // into the first reading.
        fs::remove(path_);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    }
    ~DiskOutput() { fs::remove(path_); }

    void mark() { mark_ = size(); }

    /// Samples written since the mark, after waiting `d` for more to arrive.
    std::vector<std::int16_t> after(std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
        // The driver may be in the middle of a write, so an odd last byte is dropped: 1001 bytes
        // count as 1000, or 500 samples.
        std::uintmax_t end = size() & ~std::uintmax_t{1};
        std::vector<std::int16_t> out;
        // Nothing new gives an empty vector; without this the unsigned subtraction below could
        // wrap to a huge size.
        if (end <= mark_) return out;
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(mark_));
        out.resize(static_cast<std::size_t>((end - mark_) / 2));
        in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
        return out;
    }

  private:
    std::uintmax_t size() const {
        std::error_code ec;
        auto s = fs::file_size(path_, ec);
        // A file that does not exist yet counts as empty, so mark() works before the first write.
        return ec ? 0 : s;
    }
    std::string path_;
    // A byte offset into the file, not a sample count.
    std::uintmax_t mark_ = 0;
};

// Root mean square as a share of full scale: a constant 16384 gives 0.5. No samples give 0, which
// avoids a division by zero.
double rms(const std::vector<std::int16_t>& s) {
    double sum = 0;
    for (std::int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size())) / 32768.0;
}

// Also 0 for an empty vector, so a test for silence needs to know that samples arrived at all.
int peak(const std::vector<std::int16_t>& s) {
    int m = 0;
    for (std::int16_t v : s) m = std::max(m, std::abs(static_cast<int>(v)));
    return m;
}

/// Upward zero crossings per second, at the mixer's rate.
double crossings_per_second(const std::vector<std::int16_t>& s) {
    int n = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) ++n;
    // Taken from the default config, so the result holds only for a mixer opened at the default
    // rate.
    const double rate = MixerConfig{}.frequency;
    return s.size() < 2 ? 0.0 : n / (static_cast<double>(s.size()) / rate);
}

/// A mono 16-bit WAV of `pcm` at `rate`.
void write_wav(const std::string& path, int rate, const std::vector<std::int16_t>& pcm) {
    const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::ofstream f(path, std::ios::binary);
    // Writes the integer's bytes as they lie in memory, which matches the little-endian WAV format
    // on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The size field leaves out its own eight bytes, "RIFF" and itself: the header is 44 bytes, so
    // 36 remain before the samples.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second, two for each mono sample: 22050 becomes 44100.
    u32(static_cast<std::uint32_t>(rate * 2));
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

/// A mono 16-bit WAV of a sine at `hz`, one second long at 22050 Hz.
void write_tone(const std::string& path, double hz) {
    // In one second 220 Hz makes exactly 220 cycles, so the end of the clip meets its start
    // without a jump when it repeats.
    const int rate = 22050;
    std::vector<std::int16_t> pcm(rate);
    for (int i = 0; i < rate; ++i)
        pcm[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * hz * i / rate));
    write_wav(path, rate, pcm);
}

struct Logged {
    std::vector<std::string> lines;
    MixerConfig config() {
        MixerConfig c;
        // The callback keeps a pointer to this object, so a Logged must stay in place and outlive
        // the mixer; the tests declare it first.
        c.log = [this](std::string_view l) { lines.emplace_back(l); };
        return c;
    }
};

TEST(Mixer, LoadsEveryGeneratedSound) {
    DiskOutput disk;
    Logged log;
    Mixer m(log.config());
    // Stops here if the environment did not take effect, since the file readings mean nothing
    // under another driver.
    ASSERT_EQ(m.driver(), "disk");
    EXPECT_EQ(m.load_folder(kSounds), kGeneratedSounds);
    for (const char* name :
         {"engine_loop",  "horn",        "win_jingle",    "fail_sting", "crash",
          "button_click", "coin",        "police_siren",  "animal_cry", "warning_beep",
          "confetti_pop", "door",        "footsteps",     "cargo_thud", "cash_register",
          "taxi_call",    "music_cargo", "music_parking", "ouch",       "stone_crash",
          "hey_taxi",     "sensor_beep", "sensor_tone"})
        EXPECT_TRUE(m.has_clip(name)) << name;
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(m.load_folder("/no/such/folder"), 0);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Mixer, ClipsAreDecodedAtFirstUseOrOneByOneAndABadFileIsReportedOnce) {
    DiskOutput disk;
    Logged log;
    Mixer m(log.config());
    ASSERT_EQ(m.load_folder(kSounds), kGeneratedSounds);
    const int waiting = m.pending_clips();
    EXPECT_EQ(waiting, kGeneratedSounds - 2);  // the two music loops stream
    m.play(1, "horn");
    EXPECT_TRUE(m.playing(1));
    // Playing a clip decodes that one alone: 21 were waiting, 20 remain.
    EXPECT_EQ(m.pending_clips(), waiting - 1);
    while (m.decode_next()) {
    }
    EXPECT_EQ(m.pending_clips(), 0);
    EXPECT_TRUE(log.lines.empty());

    const std::string dir =
        ::testing::TempDir() + "/frontend_bad_wav_" + std::to_string(::getpid());
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // folder is loaded.
    std::ofstream(dir + "/broken.wav") << "not a sound";
    // Loading counts the broken file too, because its content is not looked at until something
    // plays it.
    ASSERT_EQ(m.load_folder(dir), 1);
    EXPECT_TRUE(m.has_clip("broken"));
    m.play(2, "broken");
    m.play(3, "broken");
    EXPECT_FALSE(m.playing(2));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("cannot load " + dir + "/broken.wav"), std::string::npos)
        << log.lines[0];
    fs::remove_all(dir);
}

TEST(Mixer, DecodedClipsHoldNoMoreThanTheirSamples) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitiser's allocator keeps no heap figures";
#else
    DiskOutput disk;
    Logged log;
    // At twice the clips' rate, so that each is converted.
    MixerConfig config = log.config();
    config.frequency = 44100;
    Mixer m(config);
    ASSERT_EQ(m.load_folder(kSounds), kGeneratedSounds);
    auto in_use = [] {
        const struct mallinfo2 mi = mallinfo2();
        return mi.uordblks + mi.hblkhd;  // small blocks and mapped ones
    };
    // Taken after load_folder, so the growth measured covers decoding and not the list of clips.
    const std::size_t before = in_use();
    while (m.decode_next()) {
    }
    const std::size_t grown = in_use() - before;
    // The mono 22 kHz clips become 44 kHz: the converter's working buffer is
    // several times that, and must not be what the clip keeps.
    ASSERT_GT(m.decoded_bytes(), 1'000'000u);
    // A quarter on top allows for the allocator's own overhead: with 2,000,000 decoded bytes the
    // heap may grow by less than 2,500,000.
    EXPECT_LT(grown, m.decoded_bytes() + m.decoded_bytes() / 4);
#endif
}

TEST(Mixer, AClipAtTheOutputRateComesOutSampleForSample) {
    DiskOutput disk;
    const std::string dir = ::testing::TempDir() + "/frontend_exact_" + std::to_string(::getpid());
    fs::create_directories(dir);
    // Values no filter would keep, starting loud.
    std::vector<std::int16_t> pcm(4410);
    std::uint32_t x = 12345;
    for (std::int16_t& v : pcm) {
        x = x * 1103515245u + 12345u;
        // The remainder runs from 0 to 20000, so the samples run from -10000 to 10000. The
        // unsigned multiplication above wraps by definition and gives the same noise on every run.
        v = static_cast<std::int16_t>(static_cast<int>((x >> 16) % 20001) - 10000);
    }
    pcm[0] = 9999;
    write_wav(dir + "/noise.wav", MixerConfig{}.frequency, pcm);
    Mixer m;
    ASSERT_EQ(m.load_folder(dir), 1);
    // Marked before playing, with no settling pause, because the clip's very first sample has to
    // be in the reading.
    disk.mark();
    m.play(1, "noise");
    std::vector<std::int16_t> out = disk.after(400ms);
    // Finds where the clip begins after the leading silence. This relies on its first sample not
    // being zero; a zero there would shift the comparison by one.
    auto start = std::find_if(out.begin(), out.end(), [](std::int16_t v) { return v != 0; });
    // Also keeps std::equal from reading past the end of the recording.
    ASSERT_GE(out.end() - start, static_cast<std::ptrdiff_t>(pcm.size()));
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), start));
    fs::remove_all(dir);
}

TEST(Mixer, PlaysAndFallsSilentUnderTheGlobalPause) {
    DiskOutput disk;
    Logged log;
    Mixer m(log.config());
    ASSERT_EQ(m.load_folder(kSounds), kGeneratedSounds);
    m.play(7, "police_siren", true);
    m.play_music("music_cargo");
    EXPECT_TRUE(m.playing(7));
    EXPECT_TRUE(m.music_playing());
    // Sound mixed before the last change may still be on its way to the file. Waiting before the
    // mark keeps it out of the reading; the later waits do the same.
    std::this_thread::sleep_for(250ms);
    disk.mark();
    EXPECT_GT(rms(disk.after(300ms)), 0.05);

    m.set_global_pause(true);
    m.play_once(8, "horn");  // started while paused: it waits too
    std::this_thread::sleep_for(250ms);
    disk.mark();
    std::vector<std::int16_t> paused = disk.after(300ms);
    // An empty reading would also have a peak of 0, so enough samples must have arrived for the
    // silence to count.
    ASSERT_GT(paused.size(), 4000u);
    EXPECT_EQ(peak(paused), 0);

    m.set_global_pause(false);
    std::this_thread::sleep_for(250ms);
    disk.mark();
    EXPECT_GT(rms(disk.after(300ms)), 0.05);
    EXPECT_TRUE(log.lines.empty());
}

TEST(Mixer, SourcesMuteVolumesScaleAndUnknownClipsAreReportedOnce) {
    DiskOutput disk;
    Logged log;
    Mixer m(log.config());
    ASSERT_EQ(m.load_folder(kSounds), kGeneratedSounds);
    m.play(1, "police_siren", true);
    m.set_mute(1, true);
    std::this_thread::sleep_for(250ms);
    disk.mark();
    EXPECT_EQ(peak(disk.after(300ms)), 0);
    EXPECT_TRUE(m.playing(1));  // muted, not stopped
    m.set_mute(1, false);
    // The source is audible again by itself, so the silence measured next comes from the master
    // volume alone.
    m.set_master_volume(0);
    std::this_thread::sleep_for(250ms);
    disk.mark();
    EXPECT_EQ(peak(disk.after(300ms)), 0);
    m.set_master_volume(1);
    m.set_effects_volume(0.5f);
    std::this_thread::sleep_for(250ms);
    disk.mark();
    // The floor is lower than the 0.05 used at full volume, because effects now play at half.
    EXPECT_GT(rms(disk.after(300ms)), 0.02);
    m.stop(1);
    EXPECT_FALSE(m.playing(1));
    m.play(1, "no_such_clip");
    m.play(2, "no_such_clip");
    EXPECT_EQ(log.lines.size(), 1u);
    m.play(3, "music_parking");  // music streams through play_music only
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_FALSE(m.playing(3));
}

TEST(Mixer, EnginePitchFollowsRpm) {
    DiskOutput disk;
    const std::string dir = ::testing::TempDir() + "/frontend_engine_" + std::to_string(::getpid());
    fs::create_directories(dir);
    write_tone(dir + "/tone.wav", 220.0);
    Mixer m;
    ASSERT_EQ(m.load_folder(dir), 1);
    ASSERT_TRUE(m.start_engine("tone"));
    m.set_engine(kEngineLoopRpm, 0.5f);
    std::this_thread::sleep_for(250ms);
    disk.mark();
    // In 400 ms a 220 Hz tone makes 88 upward crossings, and one more or less shifts the result by
    // 2.5 per second, well inside the tolerance.
    double idle = crossings_per_second(disk.after(400ms));
    // Twice the loop's own rpm plays the clip twice as fast, so 220 Hz becomes 440.
    m.set_engine(kEngineLoopRpm * 2, 0.5f);
    std::this_thread::sleep_for(250ms);
    disk.mark();
    double revved = crossings_per_second(disk.after(400ms));
    EXPECT_NEAR(idle, 220.0, 15.0);
    EXPECT_NEAR(revved, 440.0, 25.0);
    m.stop_engine();
    EXPECT_FALSE(m.engine_running());
    EXPECT_FALSE(m.start_engine("missing"));
    fs::remove_all(dir);
}

TEST(Mixer, DriversThatCannotPlayWithoutASoundCardAreNotTried) {
    const std::vector<std::string> all = {"pulseaudio", "alsa", "sndio", "pipewire",
                                          "dsp",        "disk", "dummy"};
    struct Row {
        const char* why;
        std::vector<std::string> compiled;
        bool card;
        const char* expected;
    };
    const Row rows[] = {
        {"with a card every playing driver, in SDL's order", all, true,
         "pulseaudio,alsa,sndio,pipewire,dsp"},
        {"without one only the sound servers", all, false, "pulseaudio,pipewire"},
        {"nothing left to try", {"alsa", "dummy"}, false, ""},
        {"the silent drivers are the fallback's", {"disk", "dummy"}, true, ""},
    };
    // The result is one comma-separated string in the order of the input, and empty when no driver
    // qualifies. Without a card, alsa, sndio and dsp drop out; disk and dummy are left out in both
    // cases.
    for (const Row& r : rows)
        EXPECT_EQ(audio_drivers_to_try(r.compiled, r.card), r.expected) << r.why;
}

TEST(Mixer, WithoutASoundDeviceFallsBackToTheDummyDriverAndSaysSoOnce) {
    // Replaces the driver name that an earlier test in the same process may have left in the
    // environment.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    Logged log;
    Mixer m(log.config());
    // The dummy driver counts as a device, so loading and playing go on as usual and the log line
    // is the only sign of the fallback.
    EXPECT_TRUE(m.has_device());
    EXPECT_EQ(m.driver(), "dummy");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("no sound device"), std::string::npos) << log.lines[0];
    EXPECT_EQ(m.load_folder(kSounds), kGeneratedSounds);
    m.play(1, "horn");
    EXPECT_TRUE(m.playing(1));
}

}  // namespace
}  // namespace hl::frontend
