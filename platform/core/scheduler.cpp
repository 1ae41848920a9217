#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace hl {

namespace {
// A wait ends when the clock is within this much of its end, so that a wait
// of 0.5 s ends on frame 30 at 1/60 s whatever the rounding of frame times.
constexpr int64_t kToleranceUs = 1;
}  // namespace

void WaitFor::await_suspend(Routine::Handle h) const noexcept {
    h.promise().scheduler->suspend(h.promise(), kind, seconds);
}

Scheduler::Scheduler(Engine& e) : engine_(e) {}

Scheduler::~Scheduler() {
    for (auto& r : routines_)
        if (r.h) r.h.destroy();
}

void Scheduler::suspend(Routine::promise_type& p, WaitKind kind, double seconds) {
    const Clock& c = engine_.clock();
    p.wait = kind;
    p.wait_frame = c.frame();
    int64_t base = kind == WaitKind::Real ? c.real_us() : c.game_us();
    p.wake_us = base + to_us(seconds);
}

bool Scheduler::due(const Routine::promise_type& p) const {
    const Clock& c = engine_.clock();
    if (c.frame() <= p.wait_frame) return false;  // never in the frame it began waiting
    switch (p.wait) {
        case WaitKind::Game:
            return c.game_us() + kToleranceUs >= p.wake_us;
        case WaitKind::Real:
            return c.real_us() + kToleranceUs >= p.wake_us;
        case WaitKind::Frame:
            return true;
        case WaitKind::None:
            return true;
    }
    return true;
}

void Scheduler::resume(Running& r) {
    Routine::Handle h = r.h;
    h.resume();
    if (h.promise().error) {
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& e) {
            engine_.report_fault(r.owner.get_or_null(), "routine", e.what());
        } catch (...) {
            engine_.report_fault(r.owner.get_or_null(), "routine", "unknown error");
        }
    }
    if (h.done()) {
        h.destroy();
        r.h = {};
    }
}

void Scheduler::start(Script& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    h.promise().scheduler = this;
    Running r{h, Ref<Script>(&owner), &owner};
    routines_.push_back(r);
    // The first step runs now; it may start further routines.
    resume(r);
    if (r.h) return;
    // Finished within its first step. During a tick the pass skips empty
    // entries and compacts afterwards, so indices must not shift here.
    for (auto& x : routines_)
        if (x.h == h) x.h = {};
    if (!ticking_) std::erase_if(routines_, [](const Running& x) { return !x.h; });
}

void Scheduler::invoke(Script& owner, const std::string& op, double delay) {
    const Clock& c = engine_.clock();
    calls_.push_back(
        {Ref<Script>(&owner), &owner, op, c.game_us() + to_us(delay), c.frame(), call_seq_++});
}

void Scheduler::cancel(const Script& owner, const std::string* op) {
    std::erase_if(calls_,
                  [&](const Call& c) { return c.owner_ptr == &owner && (!op || c.op == *op); });
}

bool Scheduler::invoking(const Script& owner, const std::string& op) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.owner_ptr == &owner && c.op == op; });
}

void Scheduler::drop_owner(const Script& owner) {
    for (auto& r : routines_) {
        if (r.owner_ptr == &owner && r.h) {
            r.h.destroy();
            r.h = {};
        }
    }
    cancel(owner, nullptr);
    if (!ticking_) std::erase_if(routines_, [](const Running& r) { return !r.h; });
}

void Scheduler::tick() {
    ticking_ = true;
    // Routines started during this pass wait at least one frame, so only the
    // ones present now are looked at.
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!routines_[i].h || !due(routines_[i].h.promise())) continue;
        Running copy = routines_[i];
        resume(copy);
        if (!copy.h) routines_[i].h = {};
    }
    std::erase_if(routines_, [](const Running& r) { return !r.h; });

    const Clock& c = engine_.clock();
    // Due calls in the order they fall due, ties in the order they were made.
    std::vector<Call> ready;
    for (const Call& call : calls_)
        if (c.frame() > call.frame && c.game_us() + kToleranceUs >= call.due_us)
            ready.push_back(call);
    if (!ready.empty()) {
        std::erase_if(calls_, [&](const Call& call) {
            return c.frame() > call.frame && c.game_us() + kToleranceUs >= call.due_us;
        });
        std::sort(ready.begin(), ready.end(), [](const Call& a, const Call& b) {
            return a.due_us != b.due_us ? a.due_us < b.due_us : a.seq < b.seq;
        });
        for (const Call& call : ready) {
            Script* s = call.owner.get_or_null();
            if (!s) continue;
            if (!engine_.call(*s, call.op, OpArg{}))
                engine_.report_fault(s, "invoke", "has no operation '" + call.op + "'");
        }
    }
    ticking_ = false;
}

}  // namespace hl
