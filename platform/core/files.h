// Reading and writing the game's own files safely. Every loader opens its
// file through read_file: only a regular file is read, it is opened without
// blocking (a fifo or a device at the path cannot hang the game) and with
// close-on-exec, and a file larger than its kind's cap is refused before a
// byte of it is read. Writers replace a file atomically with replace_file.
// The caps are listed in docs/files.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hl {

/// Size caps, far above any real file of the kind, so that a huge or endless
/// file is refused at once instead of filling memory.
inline constexpr std::uintmax_t kSceneFileCap = 256u << 20;
inline constexpr std::uintmax_t kScenarioFileCap = 64u << 20;
inline constexpr std::uintmax_t kSettingsFileCap = 1u << 20;
inline constexpr std::uintmax_t kAssetFileCap = 256u << 20;

/// Owns a file descriptor and closes it when it goes.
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
    int close();

  private:
    int fd_;
};

struct FileRead {
    enum Status { Read, Missing, Failed };
    Status status = Failed;
    /// The whole file when Read.
    std::string text;
    /// When Failed: what is wrong, as the end of a sentence that starts with
    /// the file's name ("is not a regular file", "cannot be read: ...").
    std::string why;
    /// The errno behind a failure to open or read; 0 for a file refused for
    /// what it is (not regular, too large, a link not followed).
    int error = 0;
    /// When Failed: the file is larger than the cap. A saved file that is too
    /// large is damaged and goes aside; one that cannot be read stays put.
    bool too_large = false;
};

struct ReadOptions {
    /// Refuses files larger than this many bytes.
    std::uintmax_t cap = kSceneFileCap;
    /// False: a symbolic link at the path itself is refused, not followed.
    bool follow_links = true;
    /// The kind of a saved file ("a preferences file"). When set, a file
    /// above the cap is "N bytes, more than <kind> may hold (cap)" and
    /// anything that is not a regular file, a folder included, is "not a
    /// regular file", as the saved files' messages have always put it.
    std::string_view kind;
};

/// Reads the regular file at `path` whole. A missing file (ENOENT) is Missing;
/// anything else that stops the read is Failed with the reason. Never throws
/// (except std::bad_alloc).
FileRead read_file(const std::filesystem::path& path, const ReadOptions& options);

/// Replaces `file` with `content` so that an abrupt end leaves the old or the
/// new file, never a mix: writes a uniquely named temporary file beside it
/// (".<name>.<pid>.<n>.tmp"), syncs it, renames it over the target and syncs
/// the folder. Creates missing parent folders. Returns why it failed, or an
/// empty string; on failure the old file is untouched.
std::string replace_file(const std::filesystem::path& file, std::string_view content);
/// The same, but content above `max_bytes` is refused, naming the file as
/// `kind` ("a preferences file"), and nothing is written.
std::string replace_file(const std::filesystem::path& file, std::string_view content,
                         std::uintmax_t max_bytes, std::string_view kind);

/// Removes temporary files of interrupted saves of `file` from its folder:
/// only names replace_file makes, only when the process that made one is
/// gone or the file is old. Returns how many went.
int sweep_temps(const std::filesystem::path& file);

/// The text of an errno value.
std::string errno_text(int err);

/// Renames `file` to the first free "<name>.corrupt", "<name>.corrupt.1", ...
/// so that an earlier copy is never replaced. False with the reason in `why`.
bool move_aside(const std::filesystem::path& file, std::filesystem::path& moved_to,
                std::string& why);
/// The same, but writes `text` (the file as it was read) to that name and
/// leaves `file` in place, for a caller that then replaces it.
bool copy_aside(const std::filesystem::path& file, std::string_view text,
                std::filesystem::path& kept_at, std::string& why);

/// `s` as one printable line of valid UTF-8: control bytes, DEL and bytes
/// that are not UTF-8 become \xNN. For messages that quote file contents or
/// paths, which end up in the log and the journal.
std::string printable(std::string_view s);

/// "line L, column C" of byte offset `pos` in `text` (lines and columns from
/// 1), the place a JSON parser names in its own messages.
std::string text_place(std::string_view text, std::size_t pos);

/// True when `s` is well-formed UTF-8 (no overlong forms or surrogates).
bool is_valid_utf8(std::string_view s);

/// `relative` resolved under the folder `root`, following links, when the
/// result stays inside `root`; otherwise nothing, with the reason in `why`.
/// An absolute path or one that climbs out with ".." is refused.
std::optional<std::filesystem::path> resolve_beneath(const std::filesystem::path& root,
                                                     const std::filesystem::path& relative,
                                                     std::string* why = nullptr);

/// Why `relative` cannot name a file inside a folder, judged from its text
/// alone: empty, absolute, or holding a ".." part. Empty when it can.
std::string outside_path_reason(const std::filesystem::path& relative);

}  // namespace hl
