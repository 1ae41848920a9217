#include "platform/store/files.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hl {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

namespace {

constexpr int kMaxCorruptCopies = 1000;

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

// The temporary file names a save makes: ".<name>.<pid>.<n>.tmp".
constexpr std::string_view kTempSuffix = ".tmp";

std::string temp_prefix(const fs::path& target) { return "." + target.filename().string() + "."; }

// The pid in a temporary file's name made for `target`, or nothing when the
// name is not one a save makes.
std::optional<pid_t> temp_owner(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    name.remove_suffix(kTempSuffix.size());
    const auto dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == std::string_view::npos; };
    if (!digits(name.substr(0, dot)) || !digits(name.substr(dot + 1))) return std::nullopt;
    pid_t pid = 0;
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
    ~TempFile() {
        fd.close();
        if (!path.empty() && !committed) ::unlink(path.c_str());
    }

    /// Creates a new file with a name no one else uses; returns errno or 0.
    int create(const fs::path& target) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path name = target.parent_path() / (temp_prefix(target) + std::to_string(::getpid()) + "." +
                                                    std::to_string(counter++) + std::string(kTempSuffix));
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

}  // namespace

ReadOutcome read_whole(const fs::path& file, std::size_t max_bytes, std::string_view kind, std::string& text,
                       std::string& why) {
    // Non-blocking so that a fifo at the path cannot hang the start-up.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        // No file there, nor any folder to hold one: nothing to protect.
        if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::Missing;
        why = "cannot be opened: " + errno_text(errno);
        return ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return ReadOutcome::Failed;
    }
    auto too_large = [&](std::uintmax_t size) {
        why = "is " + std::to_string(size) + " bytes, more than " + std::string(kind) + " may hold (" +
              std::to_string(max_bytes) + ")";
        return ReadOutcome::TooLarge;
    };
    if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return too_large(st.st_size);
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n == 0) return ReadOutcome::Read;
        if (n > 0) {
            // The file grew while it was read.
            if (text.size() + static_cast<std::size_t>(n) > max_bytes) return too_large(text.size() + n);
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

// A new file at `to` holding `text`, synced; fails with EEXIST when `to` is taken.
int write_new_file(const fs::path& to, std::string_view text) {
    Fd fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return errno;
    int err = 0;
    if (!write_all(fd.get(), text) || ::fsync(fd.get()) != 0) err = errno;
    if (int close_err = fd.close(); !err) err = close_err;
    if (err) ::unlink(to.c_str());
    return err;
}

// Puts the damaged file's content at the first free `<name>.corrupt`,
// `<name>.corrupt.1`, ... with `place` (which returns errno or 0, EEXIST when
// the name is taken), so that an earlier copy is never replaced.
bool keep_aside(const fs::path& file, const std::function<int(const fs::path&)>& place, fs::path& kept_at,
                std::string& why) {
    for (int n = 0; n < kMaxCorruptCopies; ++n) {
        fs::path target = file;
        target += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        const int err = place(target);
        if (err == 0) {
            kept_at = std::move(target);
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

int sweep_temps(const fs::path& file) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string prefix = temp_prefix(file);
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<pid_t> owner = temp_owner(it->path().filename().string(), prefix);
        std::error_code entry_ec;
        if (!owner || it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec)) continue;
        const bool owner_alive = ::kill(*owner, 0) == 0 || errno == EPERM;
        const auto age = fs::file_time_type::clock::now() - it->last_write_time(entry_ec);
        if (entry_ec || (owner_alive && age < kStaleAfter)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}
// Returns why the file could not be replaced, or an empty string.
std::string replace_file(const fs::path& file, std::string_view content, std::size_t max_bytes,
                         std::string_view kind) {
    if (content.size() > max_bytes)
        return std::to_string(content.size()) + " bytes is more than " + std::string(kind) + " may hold (" +
               std::to_string(max_bytes) + "), nothing saved";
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

}  // namespace hl
