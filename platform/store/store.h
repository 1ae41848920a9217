// The preference store's file: named 32-bit integers kept in one JSON file
// under the user's data folder. Loading never crashes on a damaged file and
// never lets a later save overwrite it unnoticed; saving replaces the file
// atomically, so an abrupt end leaves either the old or the new content.
// The format is described in docs/prefs.md.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/prefs.h"

namespace hl {

/// `$XDG_DATA_HOME/haulage/prefs.json`, else `$HOME/.local/share/haulage/prefs.json`,
/// else `prefs.json` in the current folder. A relative XDG_DATA_HOME is ignored.
std::filesystem::path default_prefs_path();

/// The largest preferences file that is read or written: 8 MiB. A real one
/// holds a few dozen keys in well under 4 KiB.
inline constexpr std::size_t kMaxPrefsFileBytes = std::size_t{8} << 20;

/// Parses the text of a preferences file. Fails, returning nothing, when the
/// text is not a preferences document (bad JSON, no or another format
/// version, a member other than the two, "values" not an object); then
/// `error`, when given, gets one line saying where (line and column, or a
/// JSON pointer) and why. An entry of "values" that is not a 32-bit integer,
/// or repeats an earlier key, does not fail the parse: it is left out, and
/// `dropped`, when given, gets one line for each, naming its JSON pointer.
/// Never throws (except std::bad_alloc).
std::optional<PrefMap> parse_prefs(std::string_view text, std::string* error = nullptr,
                                   std::vector<std::string>* dropped = nullptr);

/// The text `parse_prefs` reads back as `values`: sorted keys, two-space indent,
/// UTF-8 kept as is, ending in a newline. Keys are expected to be valid UTF-8;
/// bytes that are not are written as U+FFFD.
std::string format_prefs(const PrefMap& values);

struct LoadResult {
    PrefMap values;
    /// False when the file existed but could not be read, or was not a
    /// whole valid store.
    bool ok = true;
    /// The file is there but could not be read (no permission, an I/O
    /// error, not a regular file). It was left in place, and this run must
    /// not save over it: use FilePrefsBackend::hold.
    bool unreadable = false;
    /// When not ok: one line naming the file, what is wrong and where the file went.
    std::string message;
    /// One line for each entry left out of `values` (see parse_prefs).
    std::vector<std::string> dropped;
    /// Where the damaged file, or a copy of it, was put; empty when nowhere.
    std::filesystem::path moved_to;
    /// Temporary files of interrupted saves removed from the folder.
    int swept = 0;
};

/// Reads the preferences in `file`. A missing file gives an empty store and ok.
/// - A file that cannot be read is left where it is (`unreadable`), and the
///   store starts empty.
/// - A file that is read but is not a preferences document, or is larger
///   than kMaxPrefsFileBytes, is renamed to `<name>.corrupt` (or
///   `<name>.corrupt.1`, `.2`, ... so that an earlier one is never replaced)
///   and the store starts empty.
/// - A document with entries left out keeps every valid entry: a copy of
///   the file goes to `<name>.corrupt` (the same way) and the valid entries
///   are saved in its place.
/// First, temporary files of interrupted saves of `file` are removed from
/// its folder: only names a save makes, only when the process that made one
/// is gone or the file is old. Never throws (except std::bad_alloc).
LoadResult load_prefs(const std::filesystem::path& file);

/// Saves to one file: writes a uniquely named temporary file beside it, syncs
/// it, renames it over the target and syncs the folder.
class FilePrefsBackend : public PrefsBackend {
  public:
    explicit FilePrefsBackend(std::filesystem::path file) : file_(std::move(file)) {}

    /// Creates missing parent folders and replaces the file with `values`.
    /// On failure the old file is untouched, `error()` says why and the result
    /// is false. Never throws.
    bool save(const PrefMap& values) override;
    /// Refuses every later save, with `reason` as the error: for a file that
    /// could not be read and so must not be replaced.
    void hold(std::string reason) { held_ = std::move(reason); }

    const std::filesystem::path& path() const { return file_; }
    /// The reason of the last failed save; empty after a successful one.
    const std::string& error() const { return error_; }

  private:
    std::filesystem::path file_;
    std::string error_;
    std::string held_;
};

}  // namespace hl
