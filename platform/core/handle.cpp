#include "platform/core/handle.h"

#include <string>

namespace hl {

Slots& Slots::get() {
    static Slots slots;
    return slots;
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
