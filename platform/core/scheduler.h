// Runs timed routines and delayed calls by operation name, once a frame,
// after the per-frame calls. Both belong to a script and end with its object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace hl {

class Clock;
class Engine;
class Script;

class Scheduler {
  public:
    explicit Scheduler(Engine& e);
    ~Scheduler();

    void start(Script& owner, Routine r);
    void invoke(Script& owner, const std::string& op, double delay);
    void cancel(const Script& owner, const std::string* op);
    bool invoking(const Script& owner, const std::string& op) const;

    /// Resumes routines whose wait is over, then runs delayed calls that are due.
    void tick();
    /// Ends every routine and delayed call of a script (its object is destroyed).
    void drop_owner(const Script& owner);

    std::size_t routine_count() const { return routines_.size(); }
    std::size_t pending_calls() const { return calls_.size(); }

    // Used by the wait awaitables.
    void suspend(Routine::promise_type& p, WaitKind kind, double seconds);

  private:
    struct Running {
        Routine::Handle h;
        Ref<Script> owner;
        const Script* owner_ptr;
    };
    struct Call {
        Ref<Script> owner;
        const Script* owner_ptr;
        std::string op;
        int64_t due_us;
        uint64_t frame;
        uint64_t seq;
    };
    bool due(const Routine::promise_type& p) const;
    void resume(Running& r);

    Engine& engine_;
    std::vector<Running> routines_;
    std::vector<Call> calls_;
    uint64_t call_seq_ = 0;
    bool ticking_ = false;
};

}  // namespace hl
