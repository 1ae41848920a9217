// Ghosts: the best completed run of each level and truck, kept as the player's
// truck pose 20 times a second of the run's time, in
// ghosts/<level>-<truck>.ghost beside the records file (docs/records.md).
// GhostRecorder records every run of a level, headless or windowed, keeps the
// run when it completes faster than the ghost already kept, and offers the
// kept ghost and the checkpoint gaps to whoever shows them. It only reads the
// scene and writes its own files: nothing of it reaches the journal, and the
// ghost has no body, so a level plays exactly as without it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/script.h"

namespace hl {

/// The truck's pose at one moment: where the chassis is and how it is turned,
/// with the front wheels' steering and the wheels' roll, in radians.
struct GhostPose {
    Vec3 position;
    Quat rotation;
    float steer = 0;
    float spin = 0;
};

/// Between `a` (t = 0) and `b` (t = 1): position, steering and roll linearly,
/// rotation by slerp.
GhostPose blend(const GhostPose& a, const GhostPose& b, float t);

struct Ghost {
    /// Samples a second.
    static constexpr int kRate = 20;
    /// More samples than the 5:30 countdown can give are no ghost.
    static constexpr std::size_t kMaxSamples = 330 * kRate + kRate;

    int level = 0;
    int truck = 0;
    /// The run's time: the countdown's time used, to 0.01 s.
    double time = 0;
    /// The run's time at each checkpoint passed, in route order.
    std::vector<double> checkpoints;
    /// Sample i is the pose at i / kRate seconds of the run's time.
    std::vector<GhostPose> samples;

    /// The pose at `seconds` of the run's time, between the samples around
    /// it; the first or last sample outside them. Needs a sample.
    GhostPose pose_at(double seconds) const;
    /// The run's time of the last sample.
    double duration() const;
};

/// The ghost file format's version.
inline constexpr int kGhostVersion = 1;
/// The largest ghost file that is read or written.
inline constexpr std::uintmax_t kMaxGhostFileBytes = std::uintmax_t{4} << 20;

/// The text of a ghost file: one compact JSON object.
std::string format_ghost(const Ghost& ghost);
/// Reads a ghost file. Nothing, with the reason in `error`, when the text is
/// no ghost of this version (bad JSON, another version, a value out of range).
std::optional<Ghost> parse_ghost(std::string_view text, std::string* error = nullptr);

/// A checkpoint gap as the HUD shows it, to tenths with the sign always
/// there: "-2.4 s" (ahead of the ghost), "+1.1 s" (behind it or level).
std::string gap_text(double seconds);

/// "<folder of records_file>/ghosts/<level>-<truck>.ghost".
std::filesystem::path ghost_path(const std::filesystem::path& records_file, int level, int truck);

/// Records the level being played, as a system of the engine
/// (engine().system<GhostRecorder>()). A run starts when the level's
/// countdown starts (a taxi shift is no level run) and is sampled at the end
/// of every frame; a failed run is
/// dropped, a completed one replaces the kept ghost when it is faster or
/// when no usable ghost was kept.
class GhostRecorder : public System {
  public:
    /// `records_file`: the ghosts live in "ghosts" beside it.
    GhostRecorder(Engine& engine, std::filesystem::path records_file);
    ~GhostRecorder() override;
    GhostRecorder(const GhostRecorder&) = delete;
    GhostRecorder& operator=(const GhostRecorder&) = delete;

    void scene_loaded(Engine& engine) override;
    void frame_end(Engine& engine) override;

    /// The kept ghost of the level being played; nullptr when there is none
    /// (or it was refused).
    const Ghost* rival() const { return rival_ ? &*rival_ : nullptr; }
    /// The run's time now, while a run is recorded or just ended; negative
    /// before the countdown starts.
    double run_time() const { return run_time_; }
    /// A run of a level is being recorded (its countdown started, no outcome yet).
    bool recording() const { return state_ == State::Recording; }

    /// The time gap to the ghost at a checkpoint: negative when this run is ahead.
    struct Gap {
        int checkpoint = 0;  // 0 for the first checkpoint passed
        double seconds = 0;
        double at = 0;  // the run's time when it was passed
    };
    /// The gap at the last checkpoint passed in this run, when the ghost passed it too.
    const std::optional<Gap>& last_gap() const { return last_gap_; }

    /// The run being recorded (or the last one), for tests.
    const Ghost& run() const { return run_; }

  private:
    enum class State { Waiting, Recording, Done };

    void begin(int level, int truck);
    void load_rival();
    void sample(double t, const GhostPose& pose);
    void note_checkpoints(double t);
    void finish(double t);

    Engine& engine_;
    std::filesystem::path records_file_;
    State state_ = State::Waiting;
    Ghost run_;
    std::optional<Ghost> rival_;
    /// Why this run's ghost must not be written (a file there that could not be read).
    std::string held_;
    std::optional<Gap> last_gap_;
    double run_time_ = -1;
    double last_t_ = 0;
    GhostPose last_pose_;
    int checkpoints_seen_ = 0;
};

}  // namespace hl
