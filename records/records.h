// Personal bests: for each level and truck the best time to complete it, the
// fewest penalties, the best medal and the date of the last improvement,
// kept in records.json beside the saved progress (docs/records.md). The file
// is saved with the preference store's care (atomic, synced, a damaged file
// kept aside) but is a file of its own: nothing here reads or writes the
// preference store.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/script.h"

namespace hl {

enum class Medal { None = 0, Bronze = 1, Silver = 2, Gold = 3 };

/// "none", "bronze", "silver", "gold".
const char* medal_name(Medal m);

/// What one medal asks for: the level done within `seconds`, with at most `penalties`.
struct MedalTarget {
    int seconds = 0;
    int penalties = 0;
};

/// The best medal whose target the run met; None when it met none.
Medal medal_for(const MedalTarget& gold, const MedalTarget& silver, const MedalTarget& bronze,
                double seconds, int penalties);

/// A time as the player reads it: "1:20" (whole seconds) or "1:23.4" (tenths).
std::string format_clock(double seconds, bool tenths);

struct Record {
    double best_time = 0;
    int fewest_penalties = 0;
    Medal medal = Medal::None;
    std::string date;  // "2026-12-25", UTC
};

/// Keyed by (level index, truck index).
using RecordMap = std::map<std::pair<int, int>, Record>;

/// The largest records file that is read or written.
inline constexpr std::size_t kMaxRecordsFileBytes = std::size_t{1} << 20;

/// Parses a records file. Fails, returning nothing, when the text is no
/// records document (bad JSON, no or another version, "records" not a
/// list); `error` then says where and why. An entry that is not a valid
/// record, or repeats an earlier level and truck, is left out with a line
/// in `dropped`.
std::optional<RecordMap> parse_records(std::string_view text, std::string* error = nullptr,
                                       std::vector<std::string>* dropped = nullptr);
/// The text parse_records reads back: entries sorted by level and truck.
std::string format_records(const RecordMap& records);

/// The records of this run, as a system of the engine so that scripts find
/// it with engine().system<RecordsBook>(). Loads its file when made.
class RecordsBook : public System {
  public:
    RecordsBook(Engine& engine, std::filesystem::path file);
    ~RecordsBook() override;
    RecordsBook(const RecordsBook&) = delete;
    RecordsBook& operator=(const RecordsBook&) = delete;

    const Record* find(int level, int truck) const;

    /// What one completed run did to its record.
    struct Result {
        Record record;          // the record after the run
        bool new_best = false;  // the run's time beat the record, or there was none
        Medal medal = Medal::None;
    };
    /// Adds a completed run to the records in memory. `date` is the run's UTC date.
    Result add_run(int level, int truck, double seconds, int penalties, Medal medal,
                   const std::string& date);
    /// Writes the file, journaled as `records` with the last run added; a
    /// failed save is logged. False when it failed.
    bool save();

    const std::filesystem::path& path() const { return file_; }
    const RecordMap& records() const { return records_; }

  private:
    struct Run {
        int level = 0, truck = 0, penalties = 0;
        double seconds = 0;
        Medal medal = Medal::None;
        bool new_best = false;
    };

    Engine& engine_;
    std::filesystem::path file_;
    RecordMap records_;
    std::optional<Run> last_;
    /// Why this run must not save (a file there that could not be read); empty when it may.
    std::string held_;
};

/// Today's date in UTC, "YYYY-MM-DD".
std::string utc_date_today();

}  // namespace hl
