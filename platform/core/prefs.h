// The preference store: named 32-bit integers that survive between runs.
// Reads of a missing key give 0. Writes are kept in memory until a save; the
// backend (platform/store) makes a save durable. Every write and save is
// journaled as `pref`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace hl {

class Journal;

using PrefMap = std::map<std::string, int32_t>;

class PrefsBackend {
  public:
    virtual ~PrefsBackend() = default;
    /// Writes `values` durably; returns false (after logging why) on failure.
    virtual bool save(const PrefMap& values) = 0;
};

class Prefs {
  public:
    int32_t get(const std::string& key) const;
    void set(const std::string& key, int32_t value);
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    /// Makes every write so far durable; false when the backend failed.
    bool save();
    /// Saves when a write has not been saved yet (on exit and focus loss);
    /// false when that save failed.
    bool flush();
    bool dirty() const { return dirty_; }

    void replace_all(PrefMap values) {
        values_ = std::move(values);
        dirty_ = false;
    }
    const PrefMap& values() const { return values_; }
    void set_backend(std::unique_ptr<PrefsBackend> b) { backend_ = std::move(b); }
    void set_journal(Journal* j) { journal_ = j; }

  private:
    PrefMap values_;
    bool dirty_ = false;
    std::unique_ptr<PrefsBackend> backend_;
    Journal* journal_ = nullptr;
};

}  // namespace hl
