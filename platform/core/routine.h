// Timed routines: C++20 coroutines run by the engine's scheduler.
//
//   Routine Hit_End() { hold(); co_await wait(0.5); release(); }
//   start(Hit_End());          // the first step runs inside this call
//
// A routine belongs to the script that started it and ends early only when
// that script's object is destroyed. Waits are measured on the engine clock:
// `wait` in game time, `wait_real` in real (unscaled) time, `next_frame` one
// frame. A fault thrown inside a routine ends that routine and is logged.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace hl {

class Scheduler;

enum class WaitKind : uint8_t { None, Game, Real, Frame };

class Routine {
  public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        WaitKind wait = WaitKind::None;
        int64_t wake_us = 0;      // clock value at which the wait is over
        uint64_t wait_frame = 0;  // frame in which the wait began
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle release() { return std::exchange(h_, {}); }

  private:
    Handle h_;
};

/// Awaitable of a wait; made by wait(), wait_real() and next_frame().
struct WaitFor {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits `seconds` of game time (scaled by the time scale).
inline WaitFor wait(double seconds) {
    return {WaitKind::Game, seconds};
}
/// Waits `seconds` of real time (unaffected by the time scale).
inline WaitFor wait_real(double seconds) {
    return {WaitKind::Real, seconds};
}
/// Waits until the next frame.
inline WaitFor next_frame() {
    return {WaitKind::Frame, 0.0};
}

}  // namespace hl
