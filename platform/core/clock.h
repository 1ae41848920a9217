// The engine clock. Time is kept in integer microseconds so that waits land
// on exact frames however long a run goes; game time advances by the frame's
// real duration times the time scale.
#pragma once

#include <cmath>
#include <cstdint>

namespace hl {

inline int64_t to_us(double seconds) {
    return std::llround(seconds * 1e6);
}
inline double to_s(int64_t us) {
    return static_cast<double>(us) * 1e-6;
}

class Clock {
  public:
    /// Starts a new frame that lasted `real_dt_us` of real time.
    void advance(int64_t real_dt_us) {
        real_dt_us_ = real_dt_us;
        game_dt_us_ = std::llround(static_cast<double>(real_dt_us) * time_scale_);
        real_us_ += real_dt_us_;
        game_us_ += game_dt_us_;
        ++frame_;
    }

    uint64_t frame() const { return frame_; }
    int64_t game_us() const { return game_us_; }
    int64_t real_us() const { return real_us_; }
    /// Game time in seconds since the engine started.
    float time() const { return static_cast<float>(to_s(game_us_)); }
    float real_time() const { return static_cast<float>(to_s(real_us_)); }
    /// Duration of the last frame in game time (seconds).
    float delta_time() const { return static_cast<float>(to_s(game_dt_us_)); }
    float unscaled_delta_time() const { return static_cast<float>(to_s(real_dt_us_)); }
    float fixed_delta_time() const { return static_cast<float>(to_s(fixed_us_)); }
    int64_t fixed_us() const { return fixed_us_; }
    void set_fixed_us(int64_t us) { fixed_us_ = us; }

    float time_scale() const { return static_cast<float>(time_scale_); }
    void set_time_scale(double s) { time_scale_ = s < 0 ? 0 : s; }

    int64_t game_dt_us() const { return game_dt_us_; }

  private:
    uint64_t frame_ = 0;
    int64_t game_us_ = 0, real_us_ = 0;
    int64_t game_dt_us_ = 0, real_dt_us_ = 0;
    int64_t fixed_us_ = 10000;
    double time_scale_ = 1.0;
};

}  // namespace hl
