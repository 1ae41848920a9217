/*
 * Keeps preferences in memory, with one dirty flag deciding whether a flush has to save.
 */
#include "platform/core/prefs.h"

#include "platform/core/journal.h"

namespace hl {

int32_t Prefs::get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

void Prefs::set(const std::string& key, int32_t value) {
    values_[key] = value;
    dirty_ = true;
    if (journal_) journal_->event("pref").str("op", "set").str("key", key).integer("value", value);
}

bool Prefs::save() {
    if (journal_) journal_->event("pref").str("op", "save");
    // A failed save returns with dirty_ still set, so the next flush tries again; without a
    // backend, saving succeeds.
    if (backend_ && !backend_->save(values_)) return false;
    dirty_ = false;
    return true;
}

bool Prefs::flush() {
    return !dirty_ || save();
}

}  // namespace hl
