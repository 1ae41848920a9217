/*
 * Loading and saving share one small JSON document, a format marker beside an object of named
 * integers. A load sweeps leftovers, reads the file up to a size cap and runs the text through an
 * event-driven reader, whose single state variable decides what each event means. What comes out
 * picks the file's fate: used as it is, repaired after a copy is kept, moved aside, or left in
 * place when it could not be read. Saving goes the other way, from map to text to an atomic
 * replacement, unless the backend is held.
 */
#include "platform/store/store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/files.h"

namespace hl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = "haulage_prefs";
constexpr const char* kValues = "values";
constexpr int64_t kVersion = 1;
constexpr const char* kKind = "a preferences file";

// JSON pointer (RFC 6901) to a key of the top-level object or of "values".
std::string pointer_to(std::string_view key) {
    std::string out = "/";
    for (char c : key) {
        // Both characters have a meaning in a pointer, so the key a/b~c comes out as /a~1b~0c.
        // Working from the input character by character keeps the tilde of an inserted ~1 from
        // being escaped again.
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string pointer_to_entry(std::string_view key) {
    return std::string("/") + kValues + pointer_to(key);
}

// ---- parsing ---------------------------------------------------------------

// What the parser met where a value was expected, for checks and messages.
struct Found {
    std::string text;
    // Set only for a whole number that fits 64 bits. The checks test this field, while the text
    // serves messages alone.
    std::optional<int64_t> integer;
    bool object = false;
    bool opens = false;  // an object or an array begins here

    static Found other(std::string text) { return {std::move(text), std::nullopt, false, false}; }
    static Found number(int64_t v) { return {std::to_string(v), v, false, false}; }
    static Found an_object() { return {"an object", std::nullopt, true, true}; }
    static Found an_array() { return {"an array", std::nullopt, false, true}; }
};

// "line L, column C" of byte `at` in `text`, counted as the JSON parser counts.
std::string position_in(std::string_view text, std::size_t at) {
    // The column below is computed from this offset, so it must not run past the end of the text.
    at = std::min(at, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = lines == 0 ? 0 : before.rfind('\n') + 1;
    return "line " + std::to_string(lines + 1) + ", column " + std::to_string(at - line_start);
}

// Checks the document while it is parsed. A fault in the document's shape
// (syntax, the marker, "values" itself) stops the parse at once with a JSON
// pointer. An entry of "values" that is not a 32-bit integer, or repeats a
// key, is left out and listed, and the parse goes on, so that one bad value
// does not cost every other one.
class PrefsReader final : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit PrefsReader(std::string_view text) : text_(text) {}
    PrefMap take() { return std::move(values_); }
    std::vector<std::string> take_dropped() { return std::move(dropped_); }
    const std::string& error() const { return error_; }

    bool null() override { return value(Found::other("null")); }
    bool boolean(bool v) override { return value(Found::other(v ? "true" : "false")); }
    bool number_integer(number_integer_t v) override { return value(Found::number(v)); }
    bool number_unsigned(number_unsigned_t v) override {
        // The parser delivers non-negative integers here, so ordinary values take this path too. A
        // number above the signed range stays text: cast, 18446744073709551615 would turn into -1
        // and pass as a valid entry.
        if (v <= static_cast<number_unsigned_t>(std::numeric_limits<int64_t>::max()))
            return value(Found::number(static_cast<int64_t>(v)));
        return value(Found::other(std::to_string(v)));
    }
    bool number_float(number_float_t, const string_t& text) override {
        // Passed on as written, with no integer set, so 1.0 is turned down just like 1.5.
        return value(Found::other(text));
    }
    bool string(string_t&) override { return value(Found::other("a string")); }
    bool binary(binary_t&) override { return value(Found::other("binary data")); }
    bool start_object(std::size_t) override { return value(Found::an_object()); }
    bool start_array(std::size_t) override { return value(Found::an_array()); }
    // Outside a dropped entry arrays are refused where they open, so only
    // the skipped ones ever end.
    bool end_array() override { return slot_ == Slot::Skip ? leave_skipped() : true; }
    bool key(string_t& k) override {
        if (slot_ == Slot::Skip) return true;
        return slot_ == Slot::RootKey ? root_key(k) : entry_key(k);
    }
    bool end_object() override {
        // Objects are let in only as the document, as "values" or within a dropped entry, so the
        // slot alone tells which of them closes here.
        if (slot_ == Slot::Skip) return leave_skipped();
        return slot_ == Slot::EntryKey ? end_values() : end_root();
    }

    bool parse_error(std::size_t at, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
        // or, for a number too large for a double, "[json.exception.out_of_range.406]
        // number overflow parsing '1e999'", which names no place.
        std::string_view what = ex.what();
        if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
        if (what.starts_with("parse error at ")) {
            what.remove_prefix(15);
            error_ = what;
        } else {
            error_ = position_in(text_, at) + ": " + std::string(what);
        }
        return false;
    }

  private:
    // Which value or key the parser delivers next; Skip is inside a dropped
    // entry's object or array.
    enum class Slot { Document, RootKey, Marker, Values, EntryKey, Entry, Skip, Done };

    // Returns false so that a handler can record the fault and stop the parser in one return
    // statement. An empty `where` stands for the document as a whole.
    bool fail(const std::string& where, const std::string& what) {
        error_ = (where.empty() ? std::string("top level") : where) + ": " + what;
        return false;
    }

    // Scalars and opening brackets all arrive here, and the slot picks the check. Each check must
    // set the next slot before returning true, or the following event is judged by the wrong rule.
    bool value(const Found& f) {
        switch (slot_) {
            case Slot::Skip:
                if (f.opens) ++skip_depth_;
                return true;
            case Slot::Document:
                return document(f);
            case Slot::Marker:
                return marker(f);
            case Slot::Values:
                return values(f);
            case Slot::Entry:
                return entry(f);
            default:
                return fail("", "unexpected " + f.text);
        }
    }

    bool document(const Found& f) {
        if (!f.object) return fail("", "expected a JSON object, found " + f.text);
        slot_ = Slot::RootKey;
        return true;
    }

    bool marker(const Found& f) {
        const std::string where = pointer_to(kMarker);
        if (!f.integer) return fail(where, "expected the format version 1, found " + f.text);
        if (*f.integer != kVersion)
            return fail(where, "format version " + f.text + " is not supported, expected 1");
        // Back to waiting for a top-level key, so the marker and "values" may come in either
        // order.
        slot_ = Slot::RootKey;
        return true;
    }

    bool values(const Found& f) {
        if (!f.object)
            return fail(pointer_to(kValues),
                        "expected an object of named integers, found " + f.text);
        slot_ = Slot::EntryKey;
        return true;
    }

    bool entry(const Found& f) {
        constexpr int64_t lo = std::numeric_limits<int32_t>::min(),
                          hi = std::numeric_limits<int32_t>::max();
        // The repeat is tested first, so a repeated key with a bad value is reported as a
        // duplicate. The key is moved out only in the storing branch, because drop still needs it
        // for the pointer.
        if (duplicate_)
            drop("duplicate key, the first value is kept");
        else if (!f.integer || *f.integer < lo || *f.integer > hi)
            drop("expected an integer from -2147483648 to 2147483647, found " + f.text);
        else
            values_.emplace(std::move(entry_), static_cast<int32_t>(*f.integer));
        duplicate_ = false;
        // Only a dropped value can open something, and its contents are still to come. For [1,
        // [2]] the depth starts at 1, rises to 2 at the inner bracket, and falls to 0 at the last
        // one, where entry keys are expected again.
        if (f.opens) {
            skip_depth_ = 1;
            slot_ = Slot::Skip;
        } else {
            slot_ = Slot::EntryKey;
        }
        return true;
    }

    void drop(const std::string& why) {
        dropped_.push_back(printable(pointer_to_entry(entry_) + ": " + why));
    }

    bool leave_skipped() {
        if (--skip_depth_ == 0) slot_ = Slot::EntryKey;
        return true;
    }

    bool root_key(const std::string& k) {
        // Points at the flag of the member named, or is null for an unknown key. Unlike a repeated
        // entry, a repeated member here fails the whole parse.
        bool* seen = k == kMarker ? &seen_marker_ : k == kValues ? &seen_values_ : nullptr;
        if (!seen)
            return fail(pointer_to(k), "unknown key, expected \"haulage_prefs\" or \"values\"");
        if (*seen) return fail(pointer_to(k), "duplicate key");
        *seen = true;
        slot_ = k == kMarker ? Slot::Marker : Slot::Values;
        return true;
    }

    bool entry_key(std::string& k) {
        // Looks only at entries that were stored. With "a": "x" followed by "a": 5, the first is
        // dropped and 5 is kept.
        duplicate_ = values_.count(k) != 0;
        entry_ = std::move(k);
        slot_ = Slot::Entry;
        return true;
    }

    bool end_values() {
        slot_ = Slot::RootKey;
        return true;
    }

    bool end_root() {
        // Presence can be checked only once the object closes, since the order of members is free.
        // The marker's value was already checked when it arrived.
        if (!seen_marker_) return fail("", "missing the format marker \"haulage_prefs\": 1");
        if (!seen_values_) return fail("", "missing \"values\"");
        slot_ = Slot::Done;
        return true;
    }

    // A view, needed to locate errors that carry no position; the text must outlive the reader.
    std::string_view text_;
    Slot slot_ = Slot::Document;
    bool seen_marker_ = false;
    bool seen_values_ = false;
    bool duplicate_ = false;
    int skip_depth_ = 0;
    std::string entry_;
    PrefMap values_;
    std::vector<std::string> dropped_;
    std::string error_;
};

// ---- files -----------------------------------------------------------------

// A file that is no store at all: renamed aside, and the store starts empty.
void move_damaged_aside(const fs::path& file, const std::string& why, LoadResult& result) {
    // Not ok even though values were loaded means "look at the message"; here the values simply
    // stay empty.
    result.ok = false;
    std::string line = file.string() + ": " + why;
    std::string move_error;
    if (move_aside(file, result.moved_to, move_error))
        line += "; moved it to " + result.moved_to.filename().string() +
                ", starting with empty preferences";
    else
        line += "; could not move it aside (" + move_error + "), starting with empty preferences";
    result.message = printable(line);
}

// A store with some entries left out: a copy of the `text` read is kept
// aside, and the entries kept are written in its place.
void repair(const fs::path& file, const std::string& text, LoadResult& result) {
    result.ok = false;
    const std::size_t n = result.dropped.size();
    std::string line = file.string() + ": " + std::to_string(n) +
                       (n == 1 ? " value was" : " values were") + " left out, " +
                       std::to_string(result.values.size()) + " kept";
    std::string copy_error;
    if (!copy_aside(file, text, result.moved_to, copy_error)) {
        // Without a copy the original stays as it is until the next save.
        line += "; could not keep a copy of the original (" + copy_error + ")";
    } else {
        line += "; the original is kept as " + result.moved_to.filename().string();
        // Runs only once the copy exists, because the rewrite removes the dropped entries from the
        // file. A failed rewrite is just added to the message: the entries kept are already in the
        // result and get used either way.
        if (std::string err =
                replace_file(file, format_prefs(result.values), kMaxPrefsFileBytes, kKind);
            !err.empty())
            line += "; could not write the repaired file: " + err;
    }
    result.message = printable(line);
}

LoadResult load_checked(const fs::path& file) {
    LoadResult result;
    // Done before the read, so leftovers go even when the file itself does not exist.
    result.swept = sweep_temps(file);
    FileRead f = read_file(file, {.cap = kMaxPrefsFileBytes, .kind = kKind});
    // No file there, nor any folder to hold one: nothing to protect.
    if (f.status == FileRead::Missing || f.error == ENOTDIR) return result;
    // Tested ahead of the general failure below, so an oversized file is moved aside instead of
    // being left in place as unreadable.
    if (f.too_large) {
        move_damaged_aside(file, f.why, result);
        return result;
    }
    if (f.status == FileRead::Failed) {
        // Not read, so not known to be damaged: the file stays where it is.
        result.ok = false;
        // The flag does not block saving by itself. The message's promise holds only if the caller
        // passes it on to FilePrefsBackend::hold.
        result.unreadable = true;
        result.message =
            printable(file.string() + ": " + f.why +
                      "; left it in place, starting with empty preferences that will not be saved");
        return result;
    }
    const std::string& text = f.text;
    std::string why;
    std::optional<PrefMap> values = parse_prefs(text, &why, &result.dropped);
    if (!values) {
        move_damaged_aside(file, why, result);
        return result;
    }
    result.values = std::move(*values);
    // A document with nothing dropped is not rewritten, so an ordinary load leaves the file's
    // bytes alone.
    if (!result.dropped.empty()) repair(file, text, result);
    return result;
}

}  // namespace

fs::path default_prefs_path() {
    const fs::path own = fs::path("haulage") / "prefs.json";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An unset, empty or relative value falls through to HOME. With /data the result is
    // /data/haulage/prefs.json.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / own;
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / own;
    std::error_code ec;
    // The error_code form does not throw when the current folder cannot be determined; the bare
    // relative name is used then.
    const fs::path here = fs::current_path(ec);
    return ec ? fs::path("prefs.json") : here / "prefs.json";
}

std::optional<PrefMap> parse_prefs(std::string_view text, std::string* error,
                                   std::vector<std::string>* dropped) {
    std::string why;
    // Handled apart because an empty view may have a null data pointer, and there is no position
    // worth reporting.
    if (text.empty()) {
        why = "empty, expected a JSON object";
    } else {
        try {
            PrefsReader reader(text);
            // True only when the whole text was consumed and no handler returned false; content
            // after the closing brace is a syntax error. `dropped` is therefore written on success
            // alone.
            if (nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader)) {
                if (dropped) *dropped = reader.take_dropped();
                return reader.take();
            }
            why = reader.error();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            why = e.what();
        }
    }
    if (error) *error = printable(why);
    return std::nullopt;
}

std::string format_prefs(const PrefMap& values) {
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [key, value] : values) entries[key] = value;
    nlohmann::json doc = nlohmann::json::object();
    doc[kMarker] = kVersion;
    doc[kValues] = std::move(entries);
    // The replace handler keeps dump from throwing on a key with invalid UTF-8, which it does by
    // default.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

LoadResult load_prefs(const fs::path& file) {
    try {
        // Running out of memory is passed on and needs its own handler first, since std::bad_alloc
        // is itself a std::exception.
        return load_checked(file);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        LoadResult result;
        result.ok = false;
        result.message =
            printable(file.string() + ": " + e.what() + ", starting with empty preferences");
        return result;
    }
}

bool FilePrefsBackend::save(const PrefMap& values) {
    // Starting from the hold reason makes a held backend skip both the key check and the write,
    // and report that reason each time.
    std::string why = held_;
    try {
        // Must come before formatting, which would quietly put U+FFFD in place of the bad bytes
        // and so store the value under another key. The first bad key is the one named.
        for (const auto& entry : values)
            if (why.empty() && !is_valid_utf8(entry.first))
                why = "the key \"" + entry.first + "\" is not valid UTF-8, nothing saved";
        if (why.empty()) why = replace_file(file_, format_prefs(values), kMaxPrefsFileBytes, kKind);
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "unexpected failure";
    }
    // Assigned on every call, so a successful save clears the error of an earlier one.
    error_ = why.empty() ? std::string() : printable(file_.string() + ": " + why);
    return why.empty();
}

}  // namespace hl
