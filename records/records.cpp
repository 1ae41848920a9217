/*
 * Keeps the personal bests in a map keyed by level and truck, and turns it to and from versioned
 * JSON text. The RecordsBook constructor reads the file once and decides whether this run may
 * write it back: held_ stays empty when it may, and otherwise holds the reason that save() later
 * reports. add_run changes memory only and remembers the run in last_; save() journals that run
 * and replaces the whole file, so a completed run reaches the disk only when save() follows
 * add_run.
 */
#include "records/records.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "records/saved_json.h"

namespace hl {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr const char* kMarker = "haulage_records";
constexpr const char* kList = "records";
constexpr int64_t kVersion = 1;
constexpr const char* kKind = "a records file";

constexpr Medal kMedals[] = {Medal::None, Medal::Bronze, Medal::Silver, Medal::Gold};

// Matches against medal_name's own output, so the names written and the names read cannot drift
// apart; the match is exact, so "Gold" is refused.
std::optional<Medal> medal_named(std::string_view name) {
    for (Medal m : kMedals)
        if (name == medal_name(m)) return m;
    return std::nullopt;
}

bool is_date(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
    return true;
}

// One entry of "records", or why it is not one.
std::optional<std::pair<std::pair<int, int>, Record>> parse_entry(const Json& e, std::string& why) {
    // The type is tested before the value is fetched, and the range 0 to 1000 on the 64-bit value,
    // so the cast to int below cannot lose anything. A failure leaves `out` alone and puts the
    // reason in `why`.
    auto index = [&](const char* key, int& out) {
        if (!e.contains(key) || !e[key].is_number_integer() || e[key].get<int64_t>() < 0 ||
            e[key].get<int64_t>() > 1000) {
            why = std::string("\"") + key + "\" is not a small whole number";
            return false;
        }
        out = static_cast<int>(e[key].get<int64_t>());
        return true;
    };
    if (!e.is_object()) {
        why = "is not an object";
        return std::nullopt;
    }
    int level = 0, truck = 0, penalties = 0;
    Record r;
    if (!index("level", level) || !index("truck", truck) || !index("fewest_penalties", penalties))
        return std::nullopt;
    r.fewest_penalties = penalties;
    if (!e.contains("best_time") || !e["best_time"].is_number() ||
        !std::isfinite(e["best_time"].get<double>()) || e["best_time"].get<double>() <= 0) {
        why = "\"best_time\" is not a positive number of seconds";
        return std::nullopt;
    }
    r.best_time = e["best_time"].get<double>();
    std::optional<Medal> medal;
    if (e.contains("medal") && e["medal"].is_string())
        medal = medal_named(e["medal"].get<std::string>());
    if (!medal) {
        why = "\"medal\" is not one of none, bronze, silver, gold";
        return std::nullopt;
    }
    r.medal = *medal;
    if (!e.contains("date") || !e["date"].is_string() || !is_date(e["date"].get<std::string>())) {
        why = "\"date\" is not a date like 2026-12-25";
        return std::nullopt;
    }
    r.date = e["date"].get<std::string>();
    return std::make_pair(std::make_pair(level, truck), r);
}

}  // namespace

const char* medal_name(Medal m) {
    switch (m) {
        case Medal::Gold:
            return "gold";
        case Medal::Silver:
            return "silver";
        case Medal::Bronze:
            return "bronze";
        case Medal::None:
            break;
    }
    return "none";
}

// Both limits are inclusive and must be met together, tried from gold down. With gold at 60 s and
// 0 penalties and silver at 90 s and 2, a run of 55 s with 1 penalty misses gold and gets silver.
Medal medal_for(const MedalTarget& gold, const MedalTarget& silver, const MedalTarget& bronze,
                double seconds, int penalties) {
    auto met = [&](const MedalTarget& t) {
        return seconds <= t.seconds && penalties <= t.penalties;
    };
    if (met(gold)) return Medal::Gold;
    if (met(silver)) return Medal::Silver;
    if (met(bronze)) return Medal::Bronze;
    return Medal::None;
}

std::string format_clock(double seconds, bool tenths) {
    // Rounds to the smallest unit shown before splitting, so a carry reaches the minutes: 59.96 s
    // with tenths becomes 600 units, then 60 whole seconds, and reads "1:00.0" rather than
    // "0:60.0". Negative times read as zero.
    const long long units = std::llround(std::max(0.0, seconds) * (tenths ? 10 : 1));
    const long long whole = tenths ? units / 10 : units;
    char buf[48];
    if (tenths)
        std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", whole / 60, whole % 60, units % 10);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", whole / 60, whole % 60);
    return buf;
}

std::optional<RecordMap> parse_records(std::string_view text, std::string* error,
                                       std::vector<std::string>* dropped) {
    auto fail = [&](const std::string& why) -> std::optional<RecordMap> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string why;
    std::optional<Json> opened = records_detail::open_versioned(text, kMarker, kVersion, why);
    if (!opened) return fail(why);
    const Json& doc = *opened;
    if (!doc.contains(kList) || !doc[kList].is_array()) return fail("\"records\" is not a list");
    RecordMap out;
    const Json& list = doc[kList];
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Fresh for each entry: a non-empty reason also marks a repeat below, so one carried over
        // would drop the good entries after it.
        std::string why;
        auto entry = parse_entry(list[i], why);
        // The first entry for a level and truck wins, even when a later one is faster.
        if (entry && out.count(entry->first)) why = "repeats an earlier level and truck";
        if (!entry || !why.empty()) {
            if (dropped) dropped->push_back("/records/" + std::to_string(i) + ": " + why);
            continue;
        }
        out.emplace(entry->first, entry->second);
    }
    return out;
}

std::string format_records(const RecordMap& records) {
    Json list = Json::array();
    for (const auto& [key, r] : records)
        list.push_back({{"level", key.first},
                        {"truck", key.second},
                        {"best_time", r.best_time},
                        {"fewest_penalties", r.fewest_penalties},
                        {"medal", medal_name(r.medal)},
                        {"date", r.date}});
    Json doc = {{kMarker, kVersion}, {kList, std::move(list)}};
    // The replace handler puts a substitute character for invalid UTF-8 where the default would
    // throw; add_run takes its date string unchecked.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string utc_date_today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

RecordsBook::RecordsBook(Engine& engine, fs::path file) : engine_(engine), file_(std::move(file)) {
    engine_.add_system(this);
    Log& log = engine_.log();
    const std::string name = file_.string();
    if (int swept = sweep_temps(file_); swept > 0)
        log.write(LogLevel::Info, "removed " + std::to_string(swept) +
                                      " temporary files of interrupted saves beside " + name);
    // A damaged file goes aside whole: the records start empty and the
    // saved progress is not touched.
    auto move_damaged_aside = [&](const std::string& why) {
        // Once the move succeeds the path is free and held_ stays empty, so a later save writes a
        // new file. If it fails, held_ blocks every save of this object.
        fs::path kept;
        std::string move_error;
        if (move_aside(file_, kept, move_error)) {
            log.write(LogLevel::Warning, name + ": " + why + "; moved it to " +
                                             kept.filename().string() +
                                             ", starting with no records");
        } else {
            held_ = "not saving records, so as not to replace a file that could not be moved aside";
            log.write(LogLevel::Warning, name + ": " + why + "; could not move it aside (" +
                                             move_error +
                                             "), records of this run will not be saved");
        }
    };
    FileRead f = read_file(file_, {.cap = kMaxRecordsFileBytes, .kind = kKind});
    // No file there, nor any folder to hold one: nothing to protect.
    if (f.status == FileRead::Missing || f.error == ENOTDIR) return;
    // Tested before the Failed status, so an oversized file is moved aside rather than left in
    // place with saving blocked.
    if (f.too_large) {
        move_damaged_aside(f.why);
        return;
    }
    if (f.status == FileRead::Failed) {
        // The file may be sound though it could not be read, so it stays, and writing the empty
        // map over it is ruled out.
        held_ = "not saving records, so as not to replace a file that could not be read at start";
        log.write(
            LogLevel::Warning,
            name + ": " + f.why + "; left it in place, records of this run will not be saved");
        return;
    }
    const std::string& text = f.text;
    std::string why;
    std::vector<std::string> dropped;
    std::optional<RecordMap> parsed = parse_records(text, &why, &dropped);
    if (!parsed) {
        move_damaged_aside(why);
        return;
    }
    records_ = std::move(*parsed);
    if (dropped.empty()) return;
    for (const std::string& d : dropped) log.write(LogLevel::Warning, name + ": left out " + d);
    // The entries kept replace the file at the next save; the original is kept first.
    fs::path kept;
    std::string copy_error;
    if (copy_aside(file_, text, kept, copy_error)) {
        log.write(LogLevel::Warning,
                  name + ": the original is kept as " + kept.filename().string());
    } else {
        held_ = "not saving records, so as not to replace a file no copy of which could be kept";
        log.write(LogLevel::Warning, name + ": could not keep a copy of the original (" +
                                         copy_error + "), records of this run will not be saved");
    }
}

RecordsBook::~RecordsBook() {
    engine_.remove_system(this);
}

// The pointer leads to the map's own entry, so it shows later add_run changes; adding other
// entries does not move it, as std::map keeps its nodes in place.
const Record* RecordsBook::find(int level, int truck) const {
    auto it = records_.find({level, truck});
    return it == records_.end() ? nullptr : &it->second;
}

// Each field keeps its own best, so a record may combine several runs. With 80.00 s, 2 penalties
// and silver kept, a run of 85 s with 0 penalties and bronze leaves 80.00 s, 0 penalties and
// silver, with the new date and new_best false.
RecordsBook::Result RecordsBook::add_run(int level, int truck, double seconds, int penalties,
                                         Medal medal, const std::string& date) {
    // Rounded to hundredths before comparing, so a run of 79.996 s counts as 80.00 and does not
    // beat a kept 80.00.
    seconds = std::round(seconds * 100) / 100;
    Result result;
    result.medal = medal;
    auto [it, added] = records_.try_emplace({level, truck});
    Record& r = it->second;
    // A new entry starts with a best time of 0, which std::min would keep for good, so the first
    // run is stored whole.
    if (added) {
        r = Record{seconds, penalties, medal, date};
        result.new_best = true;
    } else {
        result.new_best = seconds < r.best_time;
        // Worked out before the three lines below overwrite the values it compares with.
        const bool better = result.new_best || penalties < r.fewest_penalties || medal > r.medal;
        r.best_time = std::min(r.best_time, seconds);
        r.fewest_penalties = std::min(r.fewest_penalties, penalties);
        r.medal = std::max(r.medal, medal);
        if (better) r.date = date;
    }
    result.record = r;
    last_ = Run{level, truck, penalties, seconds, medal, result.new_best};
    return result;
}

bool RecordsBook::save() {
    // Journaled before the write is tried, so the event appears even when saving is held or fails.
    if (last_) {
        // The date is left out, so the same run gives the same journal on any day.
        engine_.journal()
            .event("records")
            .str("op", "save")
            .integer("level", last_->level)
            .integer("truck", last_->truck)
            .num("time", last_->seconds)
            .integer("penalties", last_->penalties)
            .str("medal", medal_name(last_->medal))
            .num("best", records_[{last_->level, last_->truck}].best_time)
            .boolean("new_best", last_->new_best);
    }
    // A held save comes back with held_ as its reason, so it is logged as an error and returns
    // false just like a failed write.
    const std::string why = records_detail::save_unless_held(held_, file_, format_records(records_),
                                                             kMaxRecordsFileBytes, kKind);
    if (!why.empty())
        engine_.log().write(LogLevel::Error,
                            "could not save records: " + file_.string() + ": " + why);
    return why.empty();
}

}  // namespace hl
