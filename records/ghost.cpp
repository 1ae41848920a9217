/*
 * Records the player's truck during a level run and keeps the run as a ghost file if it beats the
 * one already stored. The recorder moves from Waiting to Recording to Done in `frame_end`, and a
 * scene load starts it over. At the start it loads the stored ghost as the rival, during the run
 * it adds evenly spaced poses and checkpoint times, and at completion it compares times and saves.
 * `format_ghost` and `parse_ghost` are the two halves of the file format and must change together.
 */
#include "records/ghost.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "level/GP_Manager.h"
#include "level/GameManager.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/vehicle/vehicle_controller.h"
#include "records/saved_json.h"
#include "route/MyPathManager.h"
#include "taxi/Taxi_Shift.h"

namespace hl {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr const char* kMarker = "haulage_ghost";
constexpr const char* kKind = "a ghost file";
/// Values a sample holds: position, rotation (x, y, z, w), steering, roll.
constexpr std::size_t kSampleValues = 9;
/// The run's time never passes the countdown's 5:30, plus the 3 s finish.
constexpr double kMaxRunTime = 340;

/// `v` to the nearest 1 / `per_unit`, written as short as it reads.
double rounded(double v, double per_unit) {
    return std::round(v * per_unit) / per_unit;
}

Json sample_json(const GhostPose& p) {
    // Rotation parts keep four decimals and the other values three, so 1.23456 is written as 1.235
    // for a position and 1.2346 for a rotation. The order here must match the indexes in
    // `sample_of`.
    auto mm = [](float v) { return rounded(v, 1e3); };
    auto q = [](float v) { return rounded(v, 1e4); };
    return Json::array({mm(p.position.x), mm(p.position.y), mm(p.position.z), q(p.rotation.x),
                        q(p.rotation.y), q(p.rotation.z), q(p.rotation.w), mm(p.steer),
                        mm(p.spin)});
}

std::optional<GhostPose> sample_of(const Json& s) {
    if (!s.is_array() || s.size() != kSampleValues) return std::nullopt;
    float v[kSampleValues];
    for (std::size_t i = 0; i < kSampleValues; ++i) {
        // The type is tested first because `get<double>` throws on a value that isn't a number.
        if (!s[i].is_number() || !std::isfinite(s[i].get<double>()) ||
            std::abs(s[i].get<double>()) > 1e6)
            return std::nullopt;
        v[i] = static_cast<float>(s[i].get<double>());
    }
    GhostPose p;
    p.position = {v[0], v[1], v[2]};
    const Quat q{v[3], v[4], v[5], v[6]};
    // A squared length under 0.25, a length below one half, is refused since normalizing something
    // near zero gives no usable direction. A written unit rotation is off by rounding alone and
    // passes easily.
    if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 0.25f) return std::nullopt;
    p.rotation = q.normalized();
    p.steer = v[7];
    p.spin = v[8];
    return p;
}

bool whole_in(const Json& doc, const char* key, int lo, int hi, int& out) {
    if (!doc.contains(key) || !doc[key].is_number_integer()) return false;
    // Reading 64 bits before the range test means 4294967297 is refused instead of being narrowed
    // to 1. `out` is untouched on failure.
    const int64_t v = doc[key].get<int64_t>();
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

GhostPose blend(const GhostPose& a, const GhostPose& b, float t) {
    GhostPose out;
    out.position = lerp(a.position, b.position, t);
    out.rotation = slerp(a.rotation, b.rotation, t).normalized();
    // Steering and roll blend as plain numbers, without wrapping at a full turn: 6.2 to 6.4 at 0.5
    // gives 6.3.
    out.steer = a.steer + (b.steer - a.steer) * t;
    out.spin = a.spin + (b.spin - a.spin) * t;
    return out;
}

double Ghost::duration() const {
    // There is one interval fewer than there are samples: 41 samples at 20 a second last 2 s.
    return samples.empty() ? 0.0 : static_cast<double>(samples.size() - 1) / kRate;
}

GhostPose Ghost::pose_at(double seconds) const {
    // Needs at least one sample, which `parse_ghost` guarantees for loaded ghosts. At 1.23 s the
    // position is 24.6, so samples 24 and 25 are blended at 0.6. Times outside the run hold the
    // first or last pose.
    const double at = std::clamp(seconds * kRate, 0.0, static_cast<double>(samples.size() - 1));
    const std::size_t i = static_cast<std::size_t>(std::floor(at));
    if (i + 1 >= samples.size()) return samples.back();
    return blend(samples[i], samples[i + 1], static_cast<float>(at - static_cast<double>(i)));
}

std::string format_ghost(const Ghost& ghost) {
    Json checkpoints = Json::array();
    // Checkpoints get the same rounding as the run's time, so one reached in the final frame can't
    // end up later than the time, which `parse_ghost` would refuse.
    for (double t : ghost.checkpoints) checkpoints.push_back(rounded(t, 1e2));
    Json samples = Json::array();
    for (const GhostPose& p : ghost.samples) samples.push_back(sample_json(p));
    Json doc = {{kMarker, kGhostVersion},       {"level", ghost.level},
                {"truck", ghost.truck},         {"time", rounded(ghost.time, 1e2)},
                {"rate", Ghost::kRate},         {"checkpoints", std::move(checkpoints)},
                {"samples", std::move(samples)}};
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<Ghost> parse_ghost(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Ghost> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string why;
    std::optional<Json> opened = records_detail::open_versioned(text, kMarker, kGhostVersion, why);
    if (!opened) return fail(why);
    const Json& doc = *opened;
    Ghost g;
    int rate = 0;
    if (!whole_in(doc, "level", 0, 1000, g.level))
        return fail("\"level\" is not a small whole number");
    if (!whole_in(doc, "truck", 0, 1000, g.truck))
        return fail("\"truck\" is not a small whole number");
    // Equal limits accept one value only. `duration` and `pose_at` work with the constant rate, so
    // a file with another would play at the wrong speed.
    if (!whole_in(doc, "rate", Ghost::kRate, Ghost::kRate, rate))
        return fail("\"rate\" is not 20 samples a second");
    // The negated comparison refuses NaN as well as zero and negative times.
    if (!doc.contains("time") || !doc["time"].is_number() || !(doc["time"].get<double>() > 0) ||
        doc["time"].get<double>() > kMaxRunTime)
        return fail("\"time\" is not a run's time in seconds");
    g.time = doc["time"].get<double>();
    if (!doc.contains("checkpoints") || !doc["checkpoints"].is_array())
        return fail("\"checkpoints\" is not a list");
    for (const Json& c : doc["checkpoints"]) {
        // Equal neighbours are allowed because two checkpoints can be noted in one frame: 10.5,
        // 10.5, 22 passes, while 22, 10.5 does not.
        if (!c.is_number() ||
            !(c.get<double>() >= (g.checkpoints.empty() ? 0.0 : g.checkpoints.back())) ||
            c.get<double>() > g.time)
            return fail("\"checkpoints\" are not rising times within the run");
        g.checkpoints.push_back(c.get<double>());
    }
    if (!doc.contains("samples") || !doc["samples"].is_array() || doc["samples"].empty() ||
        doc["samples"].size() > Ghost::kMaxSamples)
        return fail("\"samples\" is not a list of 1 to " + std::to_string(Ghost::kMaxSamples) +
                    " poses");
    const Json& samples = doc["samples"];
    g.samples.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::optional<GhostPose> p = sample_of(samples[i]);
        // One bad pose refuses the whole file, as dropping it would shift the time of all later
        // samples.
        if (!p) return fail("/samples/" + std::to_string(i) + " is not 9 numbers of a pose");
        g.samples.push_back(*p);
    }
    return g;
}

std::string gap_text(double seconds) {
    // Rounding comes before the sign is chosen, so -0.04 reads "+0.0 s" and not "-0.0 s"; -1.26
    // reads "-1.3 s".
    const long long tenths = std::llround(seconds * 10);
    const long long whole = tenths < 0 ? -tenths : tenths;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%lld.%lld s", tenths < 0 ? '-' : '+', whole / 10, whole % 10);
    return buf;
}

// Each pair of level and truck has its own file beside the records: level 3 with truck 1 gives
// "ghosts/3-1.ghost".
fs::path ghost_path(const fs::path& records_file, int level, int truck) {
    return records_file.parent_path() / "ghosts" /
           (std::to_string(level) + "-" + std::to_string(truck) + ".ghost");
}

// ---------------------------------------------------------------- recorder

GhostRecorder::GhostRecorder(Engine& engine, fs::path records_file)
    : engine_(engine), records_file_(std::move(records_file)) {
    engine_.add_system(this);
}

GhostRecorder::~GhostRecorder() {
    // The engine holds a pointer to this recorder from the constructor on, so it has to be taken
    // out before the object goes.
    engine_.remove_system(this);
}

void GhostRecorder::scene_loaded(Engine&) {
    state_ = State::Waiting;
    rival_.reset();
    last_gap_.reset();
    run_time_ = -1;
}

void GhostRecorder::frame_end(Engine& engine) {
    if (state_ == State::Done) return;
    GP_Manager* gp = GP_Manager::Instance.get_or_null();
    GameManager* gm = GameManager::Instance.get_or_null();
    if (!gp || !gm) return;
    if (state_ == State::Waiting) {
        // Recording waits for the countdown to start. A level already over is not picked up.
        if (!GameManager::m_startTimer || gp->is_complete() || gp->is_fail()) return;
        // A taxi shift drives in the same scene but is no level run.
        if (Taxi_Shift::Instance) {
            state_ = State::Done;
            return;
        }
        // Control falls through after this, so the frame that starts the run also gives its first
        // sample.
        begin(gp->level(), gm->Truck);
    }
    // The countdown halts when the level completes: what it ran is the run's time.
    const double t = GameManager::kCountdownSeconds - gm->left_time();
    run_time_ = t;
    if (gp->is_fail()) {
        // An incomplete run is never kept.
        state_ = State::Done;
        return;
    }
    if (const VehicleController* vc = VehicleController::player(engine)) {
        GhostPose pose{vc->object().position(), vc->object().rotation()};
        if (const TruckModel* truck = vc->truck(); truck && truck->wheel_count() > 0) {
            // Steering is taken from the first wheel and roll from the last. Without a truck both
            // keep their defaults.
            pose.steer = truck->wheel_steering(0);
            pose.spin = truck->wheel_spin(truck->wheel_count() - 1);
        }
        sample(t, pose);
    }
    note_checkpoints(t);
    // Finishing comes last so that the completing frame's pose and checkpoint are part of what is
    // saved.
    if (gp->is_complete()) finish(t);
}

void GhostRecorder::begin(int level, int truck) {
    state_ = State::Recording;
    run_ = Ghost{};
    run_.level = level;
    run_.truck = truck;
    held_.clear();
    last_gap_.reset();
    const MyPathManager* route = MyPathManager::instance.get_or_null();
    // Counting starts from what the route already shows, so earlier checkpoints are not noted as
    // part of this run.
    checkpoints_seen_ = route ? route->count : 0;
    load_rival();
}

void GhostRecorder::load_rival() {
    rival_.reset();
    const fs::path file = ghost_path(records_file_, run_.level, run_.truck);
    const std::string name = file.string();
    FileRead f = read_file(file, {.cap = kMaxGhostFileBytes, .kind = kKind});
    // No file, or a path component that isn't a directory, simply means there is no rival. `held_`
    // stays empty, so the run may still be saved.
    if (f.status == FileRead::Missing || f.error == ENOTDIR) return;
    Log& log = engine_.log();
    if (f.status == FileRead::Failed && !f.too_large) {
        // A file that exists but can't be read may hold a good ghost, so the reason is put in
        // `held_`, which `finish` passes to the save. A file that is too large goes down the
        // refusal path below instead.
        held_ = "not keeping this run's ghost, so as not to replace a file that could not be read";
        log.write(LogLevel::Warning,
                  name + ": " + f.why + "; left it in place, this run's ghost will not be kept");
        return;
    }
    std::string why = f.why;
    std::optional<Ghost> g;
    if (f.status == FileRead::Read) g = parse_ghost(f.text, &why);
    // The contents must agree with the file's name, or a file copied under another name would race
    // against the wrong level or truck.
    if (g && (g->level != run_.level || g->truck != run_.truck)) {
        why = "it is the ghost of level " + std::to_string(g->level) + ", truck " +
              std::to_string(g->truck);
        g.reset();
    }
    // With no rival and `held_` empty, the next completed run is saved whatever its time.
    if (!g) {
        log.write(LogLevel::Warning, name + ": refused the ghost: " + printable(why) +
                                         "; the next completed run replaces it");
        return;
    }
    rival_ = std::move(g);
}

void GhostRecorder::sample(double t, const GhostPose& pose) {
    std::vector<GhostPose>& s = run_.samples;
    // On the first call there is no earlier frame, so the current pose stands in for it and sample
    // 0 is that pose.
    if (s.empty()) {
        last_t_ = t;
        last_pose_ = pose;
    }
    // Samples fall on whole twentieths of the run's time, between the poses
    // of the frames around them.
    while (s.size() < Ghost::kMaxSamples) {
        // A slow frame can yield several samples. From 0.04 s to 0.11 s, those due at 0.05 and
        // 0.10 are blended at about 0.14 and 0.86. The small tolerance keeps rounding error from
        // putting off a sample that is due now.
        const double at = static_cast<double>(s.size()) / Ghost::kRate;
        if (at > t + 1e-9) break;
        const double span = t - last_t_;
        const float f =
            span > 1e-9 ? static_cast<float>(std::clamp((at - last_t_) / span, 0.0, 1.0)) : 1.0f;
        s.push_back(blend(last_pose_, pose, f));
    }
    // Updated even when no sample fell in this frame, since the next blend starts from here.
    last_t_ = t;
    last_pose_ = pose;
}

void GhostRecorder::note_checkpoints(double t) {
    const MyPathManager* route = MyPathManager::instance.get_or_null();
    if (!route) return;
    // Checkpoints passed within one frame all get the same time. A positive gap means slower than
    // the rival: 31.2 s against 30.0 s gives 1.2. If the rival has no entry at that index, the
    // last gap stays.
    for (; checkpoints_seen_ < route->count; ++checkpoints_seen_) {
        const int index = static_cast<int>(run_.checkpoints.size());
        run_.checkpoints.push_back(t);
        if (rival_ && index < static_cast<int>(rival_->checkpoints.size()))
            last_gap_ = Gap{index, t - rival_->checkpoints[static_cast<std::size_t>(index)], t};
    }
}

void GhostRecorder::finish(double t) {
    state_ = State::Done;
    // Rounded before the comparison because the rival's time was stored in hundredths: 83.004
    // against 83.00 is a tie, and a tie keeps the older ghost.
    run_.time = std::round(t * 100) / 100;
    if (run_.samples.empty()) return;
    if (rival_ && rival_->time <= run_.time) return;
    const fs::path file = ghost_path(records_file_, run_.level, run_.truck);
    const std::string why = records_detail::save_unless_held(held_, file, format_ghost(run_),
                                                             kMaxGhostFileBytes, kKind);
    // An empty reason means the file was written.
    if (!why.empty()) {
        engine_.log().write(LogLevel::Error,
                            "could not keep the ghost: " + file.string() + ": " + why);
        return;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", run_.time);
    engine_.log().write(LogLevel::Info, std::string("kept the run of ") + seconds +
                                            " s as the ghost: " + file.string());
}

}  // namespace hl
