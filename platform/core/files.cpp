/*
 * Reads files whole under a size cap and writes them so that a reader sees either the old or the
 * new content. A save goes through TempFile: the content is written beside the target, synced and
 * closed, then renamed over it, and the folder is synced last; sweep_temps later recognises
 * leftovers by the same name pattern. Damaged files are set aside through keep_aside, which tries
 * numbered names with a placing step that its two callers supply. Low-level steps pass errno
 * values up, and the functions that callers see turn these into text. The remaining functions
 * check UTF-8 and paths and need no order of calls.
 */
#include "platform/core/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <functional>
#include <system_error>

namespace hl {

namespace fs = std::filesystem;

namespace {

// Bounds the search in keep_aside: n runs from 0 to 999, so the last name tried ends in
// ".corrupt.999".
constexpr int kMaxCorruptCopies = 1000;

// Length of the well-formed UTF-8 sequence that starts `s`, or 0 when there is
// none (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8_sequence(std::string_view s) {
    // Plain char may be signed, and a byte such as 0xE0 would then compare as negative in the
    // range tests below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte without a size check, so `s` must not be empty; both callers loop only
    // while bytes remain.
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    // Bounds for the second byte only. Some lead bytes narrow them below; later bytes use the full
    // 0x80 to 0xBF range.
    unsigned char lo = 0x80, hi = 0xBF;
    // Each narrowed range shuts out one kind of bad form. C0 and C1 match no branch, since they
    // could only start overlong pairs. E0 needs A0 or more, as E0 9F BF would be U+07FF, which
    // fits in two bytes. ED stops at 9F, as ED A0 80 would be the surrogate U+D800. F0 needs 90 or
    // more, as F0 8F BF BF would be U+FFFF, and F4 stops at 8F, as F4 90 80 80 would be U+110000.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c == 0xE0)
        n = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC)
        n = 3;
    else if (c == 0xED)
        n = 3, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF)
        n = 3;
    else if (c == 0xF0)
        n = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
        n = 4;
    else if (c == 0xF4)
        n = 4, hi = 0x8F;
    else
        return 0;
    // The size test must come first: it keeps byte(1) and the loop below from reading past the end
    // of a sequence that is cut short.
    if (s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return n;
}

// Rounds down to a whole unit by shifting: 1572864 bytes (1.5 MiB) gives "1 MiB", and 1023 stays
// "1023 bytes".
std::string size_text(std::uintmax_t bytes) {
    if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// The status is not set here because a new FileRead already starts as Failed. An `error` of 0
// means the file was refused for what it is, not by a failed system call.
FileRead failed(std::string why, int error = 0) {
    FileRead r;
    r.why = std::move(why);
    r.error = error;
    return r;
}

// rename(2) that fails with EEXIST instead of replacing `to`.
int rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These three codes can mean that the kernel or filesystem does not support the flag. Any
    // other code, EEXIST among them, is a real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // The filesystem lacks the flag: check first, with a race no one else in
    // this folder takes part in.
    struct stat st {};
    // lstat looks at the name itself, so a dangling symbolic link also counts as taken.
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// One write may take only part of the data, so the loop drops what was written and goes on with
// the rest. On false, errno still holds the cause, and callers must read it before another call
// changes it.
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

// A new file at `to` holding `text`, synced; fails with EEXIST when `to` is taken.
int write_new_file(const fs::path& to, std::string_view text) {
    Fd fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return errno;
    int err = 0;
    // write_all runs first and a failure there skips the sync, so errno belongs to whichever step
    // failed.
    if (!write_all(fd.get(), text) || ::fsync(fd.get()) != 0) err = errno;
    // The file is closed in either case, but a close error is kept only when nothing failed before
    // it, so the first cause is the one reported.
    if (int close_err = fd.close(); !err) err = close_err;
    // A partly written copy is removed, so that it neither passes for a good one nor takes up a
    // .corrupt name.
    if (err) ::unlink(to.c_str());
    return err;
}

// Puts a copy of a damaged file at the first free `<name>.corrupt`,
// `<name>.corrupt.1`, ... with `place` (which returns errno or 0, EEXIST when
// the name is taken), so that an earlier copy is never replaced.
bool keep_aside(const fs::path& file, const std::function<int(const fs::path&)>& place,
                fs::path& kept_at, std::string& why) {
    for (int n = 0; n < kMaxCorruptCopies; ++n) {
        fs::path target = file;
        // += appends to the file name without a separator: "a.json" becomes "a.json.corrupt", then
        // "a.json.corrupt.1".
        target += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        const int err = place(target);
        if (err == 0) {
            kept_at = std::move(target);
            return true;
        }
        // Only a taken name moves the search on. Any other error ends it at once, with `kept_at`
        // left as it was.
        if (err != EEXIST) {
            why = errno_text(err);
            return false;
        }
    }
    why = "too many earlier .corrupt copies";
    return false;
}

// The temporary file names a save makes: ".<name>.<pid>.<n>.tmp".
constexpr std::string_view kTempSuffix = ".tmp";

// sweep_temps matches on this same prefix, so a change to the name pattern must be made here, in
// TempFile::create and in temp_owner together.
std::string temp_prefix(const fs::path& target) {
    return "." + target.filename().string() + ".";
}

// The pid in a temporary file's name made for `target`, or nothing when the
// name is not one a save makes.
std::optional<pid_t> temp_owner(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    name.remove_suffix(kTempSuffix.size());
    const auto dot = name.find('.');
    // Both numbers must be present: "12.3" passes, while "12", ".3" and "12." do not.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    auto digits = [](std::string_view d) {
        return d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Also keeps apart files whose names share a beginning. For target "a", the name
    // ".a.b.12.3.tmp" leaves "b.12.3", and "b" is not a number, so it is not taken for a save of
    // "a".
    if (!digits(name.substr(0, dot)) || !digits(name.substr(dot + 1))) return std::nullopt;
    pid_t pid = 0;
    // A run of digits too large for pid_t gives an error code here, and so no owner.
    const auto r = std::from_chars(name.data(), name.data() + dot, pid);
    return r.ec == std::errc() ? std::optional<pid_t>(pid) : std::nullopt;
}

// A save finishes in well under a second; a temporary file older than this
// is left over even if its pid now belongs to a live process.
constexpr auto kStaleAfter = std::chrono::minutes(10);

// A temporary file beside the target; removed unless committed.
class TempFile {
  public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    // Cleans up on each early return in replace_file. The result of this close is dropped, which
    // is why replace_file closes the file itself before the rename.
    ~TempFile() {
        fd.close();
        if (!path.empty() && !committed) ::unlink(path.c_str());
    }

    /// Creates a new file with a name no one else uses; returns errno or 0.
    int create(const fs::path& target) {
        // Shared by all TempFiles in the process, and atomic so that saves on different threads
        // get different numbers. The pid in the name keeps processes apart.
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The file goes in the target's own folder because rename(2) cannot move a file
            // between filesystems.
            fs::path name =
                target.parent_path() / (temp_prefix(target) + std::to_string(::getpid()) + "." +
                                        std::to_string(counter++) + std::string(kTempSuffix));
            const int f = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (f >= 0) {
                // Set only once the file has been created here, so the destructor never unlinks a
                // file that belongs to someone else.
                path = std::move(name);
                fd.reset(f);
                return 0;
            }
            // A taken name, such as a leftover from an earlier process with the same pid, leads to
            // another try with the next counter value. Other errors would not go away with a new
            // name.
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
    // A bare file name has an empty parent path, which open would reject, so "." stands in for the
    // current folder.
    Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    // Some filesystems cannot sync a folder at all; nothing more can be done there.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
    return fd.close();
}

}  // namespace

std::string errno_text(int err) {
    return std::error_code(err, std::generic_category()).message();
}

int Fd::close() {
    if (fd_ < 0) return 0;
    const int r = ::close(fd_);
    // Cleared even when close fails, so that the destructor or a second call cannot close a number
    // that may by then belong to another file.
    fd_ = -1;
    return r == 0 ? 0 : errno;
}

FileRead read_file(const fs::path& path, const ReadOptions& options) {
    // A non-empty kind marks a saved file, which changes the wording of the refusals below and the
    // treatment of folders.
    const bool saved = !options.kind.empty();
    // Non-blocking so that a fifo at the path cannot hang the game; the flag
    // makes no difference to reading a regular file.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (options.follow_links ? 0 : O_NOFOLLOW);
    Fd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        const int err = errno;
        // ENOENT also covers a missing parent folder and, when links are followed, a link whose
        // target is gone.
        if (err == ENOENT) {
            FileRead r;
            r.status = FileRead::Missing;
            return r;
        }
        // With O_NOFOLLOW, open reports a link at the path as ELOOP. When links are followed, the
        // same code means a chain of links that is too long or circular, and the general message
        // applies.
        if (err == ELOOP && !options.follow_links)
            return failed("is a symbolic link, which is not followed");
        return failed("cannot be opened: " + errno_text(err), err);
    }
    // Checks the open descriptor, not the path, so the answers hold for the very file that is read
    // below even if the path is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        if (saved) return failed("is not a regular file");
        return failed("cannot be read: " + errno_text(errno), errno);
    }
    if (S_ISDIR(st.st_mode) && !saved) return failed("is a folder, not a file");
    if (!S_ISREG(st.st_mode)) return failed("is not a regular file");
    // `grew` tells a file caught by the read loop from one refused by its reported size. In the
    // loop only the bytes seen so far are known, so the general message then gives just the cap.
    auto too_large = [&](std::uintmax_t size, bool grew) {
        FileRead r;
        r.too_large = true;
        if (saved)
            r.why = "is " + std::to_string(size) + " bytes, more than " +
                    std::string(options.kind) + " may hold (" + std::to_string(options.cap) + ")";
        else if (grew)
            r.why = "is larger than the " + size_text(options.cap) + " a file of its kind may be";
        else
            r.why = "is " + size_text(size) + ", larger than the " + size_text(options.cap) +
                    " a file of its kind may be";
        return r;
    };
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    // A file of exactly `cap` bytes is accepted.
    if (size > options.cap) return too_large(size, false);
    FileRead r;
    // Comes after the cap check, so a huge reported size cannot cause a huge allocation.
    r.text.reserve(static_cast<std::size_t>(size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed("cannot be read: " + errno_text(errno), errno);
        }
        // The file may grow while it is read.
        if (r.text.size() + static_cast<std::size_t>(n) > options.cap)
            return too_large(r.text.size() + static_cast<std::size_t>(n), true);
        r.text.append(buf, static_cast<std::size_t>(n));
    }
    r.status = FileRead::Read;
    return r;
}

std::string replace_file(const fs::path& file, std::string_view content) {
    const fs::path folder = file.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return "cannot create the folder " + folder.string() + ": " + ec.message();
    }
    // Declared before the steps that can fail, so every return below that comes before the commit
    // removes the temporary file.
    TempFile tmp;
    if (int err = tmp.create(file))
        return "cannot create a temporary file in the folder: " + errno_text(err);
    if (!write_all(tmp.fd.get(), content))
        return "cannot write " + tmp.path.string() + ": " + errno_text(errno);
    // Must come before the rename; otherwise a power cut could leave the new name in place with
    // its data not yet on disk.
    if (::fsync(tmp.fd.get()) != 0)
        return "cannot sync " + tmp.path.string() + ": " + errno_text(errno);
    if (int err = tmp.fd.close())
        return "cannot close " + tmp.path.string() + ": " + errno_text(err);
    if (::rename(tmp.path.c_str(), file.c_str()) != 0)
        return "cannot rename " + tmp.path.filename().string() + " over it: " + errno_text(errno);
    // From here on the temporary name no longer exists, and the destructor must not unlink it.
    tmp.committed = true;
    // By now the new content is in place, so a non-empty result from this step does not mean that
    // the old file is still there.
    if (int err = sync_folder(folder))
        return "saved, but cannot sync the folder: " + errno_text(err);
    return {};
}

std::string replace_file(const fs::path& file, std::string_view content, std::uintmax_t max_bytes,
                         std::string_view kind) {
    if (content.size() > max_bytes)
        return std::to_string(content.size()) + " bytes is more than " + std::string(kind) +
               " may hold (" + std::to_string(max_bytes) + "), nothing saved";
    return replace_file(file, content);
}

int sweep_temps(const fs::path& file) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string prefix = temp_prefix(file);
    int removed = 0;
    std::error_code ec;
    // The error_code forms do not throw; a folder that cannot be opened or read further ends the
    // sweep with the count so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<pid_t> owner = temp_owner(it->path().filename().string(), prefix);
        std::error_code entry_ec;
        // The link test is needed because is_regular_file follows links and would accept a link to
        // a regular file.
        if (!owner || it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec)) continue;
        // Signal 0 sends nothing and only tests whether the process exists. EPERM means that it
        // exists but belongs to another user, so it counts as alive.
        const bool owner_alive = ::kill(*owner, 0) == 0 || errno == EPERM;
        const auto age = fs::file_time_type::clock::now() - it->last_write_time(entry_ec);
        // With a live owner, a file 3 minutes old stays and one 11 minutes old goes; with a dead
        // owner, age does not matter. A file whose type or time cannot be read is left alone.
        if (entry_ec || (owner_alive && age < kStaleAfter)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

// A taken name comes back from rename_no_replace as EEXIST, which is what makes keep_aside try the
// next one.
bool move_aside(const fs::path& file, fs::path& moved_to, std::string& why) {
    return keep_aside(
        file, [&](const fs::path& to) { return rename_no_replace(file, to); }, moved_to, why);
}

bool copy_aside(const fs::path& file, std::string_view text, fs::path& kept_at, std::string& why) {
    return keep_aside(
        file, [&](const fs::path& to) { return write_new_file(to, text); }, kept_at, why);
}

std::string printable(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s[0]);
        std::size_t n = utf8_sequence(s);
        // Control bytes are valid one-byte UTF-8, so they need their own test. A newline (0x0A)
        // becomes "\x0a": the high half gives 0 and the low half gives a.
        if (n == 0 || c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            // Skips just the one bad byte, so that a good character right after it is still read
            // from its start.
            n = 1;
        } else {
            out.append(s.substr(0, n));
        }
        s.remove_prefix(n);
    }
    return out;
}

std::string text_place(std::string_view text, std::size_t pos) {
    pos = std::min(pos, text.size());
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < pos; ++i) column = text[i] == '\n' ? (++line, 0) : column + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Empty text counts as valid.
bool is_valid_utf8(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = utf8_sequence(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

std::string outside_path_reason(const fs::path& relative) {
    if (relative.empty()) return "an empty path names no file";
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        return "an absolute path";
    // Compares whole parts, so "a/..b" is allowed, while "a/../b" is refused even though it would
    // stay inside.
    for (const fs::path& part : relative)
        if (part == "..") return "a path that climbs out with \"..\"";
    return {};
}

std::optional<fs::path> resolve_beneath(const fs::path& root, const fs::path& relative,
                                        std::string* why) {
    // The text check runs first, since joining an absolute path to the root would replace the root
    // altogether.
    std::string reason = outside_path_reason(relative);
    if (reason.empty()) {
        std::error_code ec;
        const fs::path base = fs::weakly_canonical(root, ec);
        // Resolved only when the root was, because a second call would overwrite the first error
        // in `ec`. Resolving both sides exposes a link inside the root that points elsewhere,
        // which the text check cannot see.
        const fs::path full = ec ? fs::path() : fs::weakly_canonical(base / relative, ec);
        if (ec) {
            reason = "it cannot be resolved: " + ec.message();
        } else {
            // Compare part by part, so that "content2" is not taken for inside "content".
            auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
            // The path is inside when all parts of the base were matched. With base "/g/content",
            // "/g/content/a" passes, while "/g/content2/a" stops at the "content" part. A base
            // that ends in a slash has an empty last part, which need not match.
            if (b == base.end() || (std::next(b) == base.end() && b->empty())) return full;
            reason = "it leads outside " + base.string() + " (to " + full.string() + ")";
        }
    }
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace hl
