#include "platform/core/handle.h"

#include <mutex>
#include <string>

namespace hl {

namespace {
// Tables given back by engines that ended, for the next engines to take.
// Never destroyed, so a handle kept in a static can still be read as empty
// while the process exits.
struct Pool {
    std::mutex mutex;
    std::vector<Slots*> spare;
};
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}
}  // namespace

Slots::Lease Slots::take() {
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.spare.empty()) return Lease(new Slots);
    Slots* s = p.spare.back();
    p.spare.pop_back();
    return Lease(s);
}

void Slots::GiveBack::operator()(Slots* table) const {
    // An entity that outlived its engine frees its slot later: its table is
    // never handed out again, nor freed under it.
    if (table->in_use() != 0) return;
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.spare.push_back(table);
}

std::pair<uint32_t, uint32_t> Slots::acquire(Entity* e) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].ptr = e;
    return {index, slots_[index].gen};
}

void Slots::release(uint32_t index) {
    Slot& s = slots_[index];
    s.ptr = nullptr;
    // Generation 0 is never handed out: it marks an empty handle.
    if (++s.gen == 0) s.gen = 1;
    free_.push_back(index);
}

void fault_empty(const char* field) {
    throw Fault(std::string("'") + field + "' is empty or refers to a destroyed object");
}

void fault_index(const char* field, long long index, std::size_t size) {
    throw Fault(std::string("'") + field + "' has no index " + std::to_string(index) + " (size " +
                std::to_string(size) + ")");
}

}  // namespace hl
