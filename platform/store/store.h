// The preference store's file: named 32-bit integers kept in one JSON file
// under the user's data folder. Loading never crashes on a damaged file and
// never lets a later save overwrite it unnoticed; saving replaces the file
// atomically, so an abrupt end leaves either the old or the new content.
// The format is described in docs/prefs.md.
#pragma once

#include "platform/core/prefs.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hl {

/// `$XDG_DATA_HOME/haulage/prefs.json`, else `$HOME/.local/share/haulage/prefs.json`,
/// else `prefs.json` in the current folder. A relative XDG_DATA_HOME is ignored.
std::filesystem::path default_prefs_path();

/// Parses the text of a preferences file. On failure returns nothing and, when
/// `error` is given, stores one line saying where the text is wrong and why.
/// Never throws (except std::bad_alloc).
std::optional<PrefMap> parse_prefs(std::string_view text, std::string* error = nullptr);

/// The text `parse_prefs` reads back as `values`: sorted keys, two-space indent,
/// UTF-8 kept as is, ending in a newline. Keys are expected to be valid UTF-8;
/// bytes that are not are written as U+FFFD.
std::string format_prefs(const PrefMap& values);

struct LoadResult {
    PrefMap values;
    /// False when the file existed but could not be read or parsed.
    bool ok = true;
    /// When not ok: one line naming the file, what is wrong and where the file went.
    std::string message;
    /// Where a damaged file was moved; empty when nothing was moved.
    std::filesystem::path moved_to;
};

/// Reads the preferences in `file`. A missing file gives an empty store and ok.
/// A file that cannot be read or parsed gives an empty store, a message, and is
/// renamed to `<name>.corrupt` (or `<name>.corrupt.1`, `.2`, ... so that an
/// earlier one is never replaced). Never throws (except std::bad_alloc).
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

    const std::filesystem::path& path() const { return file_; }
    /// The reason of the last failed save; empty after a successful one.
    const std::string& error() const { return error_; }

private:
    std::filesystem::path file_;
    std::string error_;
};

}  // namespace hl
