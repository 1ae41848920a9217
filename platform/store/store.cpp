#include "platform/store/store.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = "haulage_prefs";
constexpr const char* kValues = "values";
constexpr int64_t kVersion = 1;
constexpr int kMaxCorruptCopies = 1000;

// ---- text ------------------------------------------------------------------

// Length of the well-formed UTF-8 sequence that starts `s`, or 0 when there is
// none (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8_sequence(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) n = 3;
    else if (c == 0xED) n = 3, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) n = 4, hi = 0x8F;
    else return 0;
    if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return n;
}

bool valid_utf8(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = utf8_sequence(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

// Messages end up in the log and the journal (JSON), so they must stay one
// line of valid UTF-8 whatever bytes a damaged file or a path contains.
std::string printable(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s[0]);
        std::size_t n = utf8_sequence(s);
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            n = 1;
        } else {
            out.append(s.substr(0, n));
        }
        s.remove_prefix(n);
    }
    return out;
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// JSON pointer (RFC 6901) to a key of the top-level object or of "values".
std::string pointer_to(std::string_view key) {
    std::string out = "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

std::string pointer_to_entry(std::string_view key) { return std::string("/") + kValues + pointer_to(key); }

// ---- parsing ---------------------------------------------------------------

// What the parser met where a value was expected, for checks and messages.
struct Found {
    std::string text;
    std::optional<int64_t> integer;
    bool object = false;

    static Found other(std::string text) { return {std::move(text), std::nullopt, false}; }
    static Found number(int64_t v) { return {std::to_string(v), v, false}; }
    static Found an_object() { return {"an object", std::nullopt, true}; }
};

// Checks the document while it is parsed, so nesting, duplicates and wrong
// types stop the parse at once and are reported with a JSON pointer.
class PrefsReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    PrefMap take() { return std::move(values_); }
    const std::string& error() const { return error_; }

    bool null() override { return value(Found::other("null")); }
    bool boolean(bool v) override { return value(Found::other(v ? "true" : "false")); }
    bool number_integer(number_integer_t v) override { return value(Found::number(v)); }
    bool number_unsigned(number_unsigned_t v) override {
        if (v <= static_cast<number_unsigned_t>(std::numeric_limits<int64_t>::max()))
            return value(Found::number(static_cast<int64_t>(v)));
        return value(Found::other(std::to_string(v)));
    }
    bool number_float(number_float_t, const string_t& text) override { return value(Found::other(text)); }
    bool string(string_t&) override { return value(Found::other("a string")); }
    bool binary(binary_t&) override { return value(Found::other("binary data")); }
    bool start_object(std::size_t) override { return value(Found::an_object()); }
    bool start_array(std::size_t) override { return value(Found::other("an array")); }
    // Arrays are refused where they open, so none ever ends.
    bool end_array() override { return true; }
    bool key(string_t& k) override { return slot_ == Slot::RootKey ? root_key(k) : entry_key(k); }
    bool end_object() override { return slot_ == Slot::EntryKey ? end_values() : end_root(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
        std::string_view what = ex.what();
        if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
        if (what.starts_with("parse error at ")) what.remove_prefix(15);
        error_ = what;
        return false;
    }

private:
    // Which value or key the parser delivers next.
    enum class Slot { Document, RootKey, Marker, Values, EntryKey, Entry, Done };

    bool fail(const std::string& where, const std::string& what) {
        error_ = (where.empty() ? std::string("top level") : where) + ": " + what;
        return false;
    }

    bool value(const Found& f) {
        switch (slot_) {
        case Slot::Document: return document(f);
        case Slot::Marker: return marker(f);
        case Slot::Values: return values(f);
        case Slot::Entry: return entry(f);
        default: return fail("", "unexpected " + f.text);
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
        slot_ = Slot::RootKey;
        return true;
    }

    bool values(const Found& f) {
        if (!f.object) return fail(pointer_to(kValues), "expected an object of named integers, found " + f.text);
        slot_ = Slot::EntryKey;
        return true;
    }

    bool entry(const Found& f) {
        constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        if (!f.integer || *f.integer < lo || *f.integer > hi)
            return fail(pointer_to_entry(entry_), "expected an integer from -2147483648 to 2147483647, found " + f.text);
        values_.emplace(std::move(entry_), static_cast<int32_t>(*f.integer));
        slot_ = Slot::EntryKey;
        return true;
    }

    bool root_key(const std::string& k) {
        bool* seen = k == kMarker ? &seen_marker_ : k == kValues ? &seen_values_ : nullptr;
        if (!seen) return fail(pointer_to(k), "unknown key, expected \"haulage_prefs\" or \"values\"");
        if (*seen) return fail(pointer_to(k), "duplicate key");
        *seen = true;
        slot_ = k == kMarker ? Slot::Marker : Slot::Values;
        return true;
    }

    bool entry_key(std::string& k) {
        if (values_.count(k)) return fail(pointer_to_entry(k), "duplicate key");
        entry_ = std::move(k);
        slot_ = Slot::Entry;
        return true;
    }

    bool end_values() {
        slot_ = Slot::RootKey;
        return true;
    }

    bool end_root() {
        if (!seen_marker_) return fail("", "missing the format marker \"haulage_prefs\": 1");
        if (!seen_values_) return fail("", "missing \"values\"");
        slot_ = Slot::Done;
        return true;
    }

    Slot slot_ = Slot::Document;
    bool seen_marker_ = false;
    bool seen_values_ = false;
    std::string entry_;
    PrefMap values_;
    std::string error_;
};

// ---- files -----------------------------------------------------------------

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd_; }
    void reset(int fd) {
        close();
        fd_ = fd;
    }
    /// Closes now; returns the errno of a failed close, or 0.
    int close() {
        if (fd_ < 0) return 0;
        const int r = ::close(fd_);
        fd_ = -1;
        return r == 0 ? 0 : errno;
    }

private:
    int fd_;
};

enum class ReadOutcome { Missing, Read, Failed };

ReadOutcome read_whole(const fs::path& file, std::string& text, std::string& why) {
    // Non-blocking so that a fifo at the path cannot hang the start-up.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) return ReadOutcome::Missing;
        why = "cannot be opened: " + errno_text(errno);
        return ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return ReadOutcome::Failed;
    }
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) return ReadOutcome::Read;
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            why = "cannot be read: " + errno_text(errno);
            return ReadOutcome::Failed;
        }
    }
}

// rename(2) that fails with EEXIST instead of replacing `to`.
int rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // The filesystem lacks the flag: check first, with a race no one else in
    // this folder takes part in.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames `file` to the first free `<name>.corrupt`, `<name>.corrupt.1`, ...
bool move_aside(const fs::path& file, fs::path& moved_to, std::string& why) {
    for (int n = 0; n < kMaxCorruptCopies; ++n) {
        fs::path target = file;
        target += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        const int err = rename_no_replace(file, target);
        if (err == 0) {
            moved_to = std::move(target);
            return true;
        }
        if (err != EEXIST) {
            why = errno_text(err);
            return false;
        }
    }
    why = "too many earlier .corrupt copies";
    return false;
}

LoadResult load_checked(const fs::path& file) {
    LoadResult result;
    std::string text, why;
    switch (read_whole(file, text, why)) {
    case ReadOutcome::Missing: return result;
    case ReadOutcome::Read:
        if (auto values = parse_prefs(text, &why)) {
            result.values = std::move(*values);
            return result;
        }
        break;
    case ReadOutcome::Failed: break;
    }
    result.ok = false;
    std::string line = file.string() + ": " + why;
    std::string move_error;
    if (move_aside(file, result.moved_to, move_error))
        line += "; moved it to " + result.moved_to.filename().string() + ", starting with empty preferences";
    else
        line += "; could not move it aside (" + move_error + "), starting with empty preferences";
    result.message = printable(line);
    return result;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A temporary file beside the target; removed unless committed.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        fd.close();
        if (!path.empty() && !committed) ::unlink(path.c_str());
    }

    /// Creates a new file with a name no one else uses; returns errno or 0.
    int create(const fs::path& target) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path name = target.parent_path() / ("." + target.filename().string() + "." +
                                                    std::to_string(::getpid()) + "." +
                                                    std::to_string(counter++) + ".tmp");
            const int f = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (f >= 0) {
                path = std::move(name);
                fd.reset(f);
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    fs::path path;
    Fd fd;
    bool committed = false;
};

// fsync(2) of the folder makes the rename itself durable.
int sync_folder(const fs::path& folder) {
    Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    // Some filesystems cannot sync a folder at all; nothing more can be done there.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
    return fd.close();
}

// Returns why the file could not be replaced, or an empty string.
std::string replace_file(const fs::path& file, std::string_view content) {
    const fs::path folder = file.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return "cannot create the folder " + folder.string() + ": " + ec.message();
    }
    TempFile tmp;
    if (int err = tmp.create(file)) return "cannot create a temporary file in the folder: " + errno_text(err);
    if (!write_all(tmp.fd.get(), content)) return "cannot write " + tmp.path.string() + ": " + errno_text(errno);
    if (::fsync(tmp.fd.get()) != 0) return "cannot sync " + tmp.path.string() + ": " + errno_text(errno);
    if (int err = tmp.fd.close()) return "cannot close " + tmp.path.string() + ": " + errno_text(err);
    if (::rename(tmp.path.c_str(), file.c_str()) != 0)
        return "cannot rename " + tmp.path.filename().string() + " over it: " + errno_text(errno);
    tmp.committed = true;
    if (int err = sync_folder(folder)) return "saved, but cannot sync the folder: " + errno_text(err);
    return {};
}

}  // namespace

fs::path default_prefs_path() {
    const fs::path own = fs::path("haulage") / "prefs.json";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / own;
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / own;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? fs::path("prefs.json") : here / "prefs.json";
}

std::optional<PrefMap> parse_prefs(std::string_view text, std::string* error) {
    std::string why;
    if (text.empty()) {
        why = "empty, expected a JSON object";
    } else {
        try {
            PrefsReader reader;
            if (nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader)) return reader.take();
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
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

LoadResult load_prefs(const fs::path& file) {
    try {
        return load_checked(file);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        LoadResult result;
        result.ok = false;
        result.message = printable(file.string() + ": " + e.what() + ", starting with empty preferences");
        return result;
    }
}

bool FilePrefsBackend::save(const PrefMap& values) {
    std::string why;
    try {
        for (const auto& entry : values)
            if (!valid_utf8(entry.first)) why = "the key \"" + entry.first + "\" is not valid UTF-8, nothing saved";
        if (why.empty()) why = replace_file(file_, format_prefs(values));
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "unexpected failure";
    }
    error_ = why.empty() ? std::string() : printable(file_.string() + ": " + why);
    return why.empty();
}

}  // namespace hl
