// The careful file operations behind the game's saved files (the preference
// store, the records): a bounded whole-file read that cannot hang on a fifo,
// an atomic, synced replacement, a damaged file kept aside without ever
// replacing an earlier copy, and the sweep of temporary files that
// interrupted saves left behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace hl {

enum class ReadOutcome { Missing, Read, TooLarge, Failed };

/// Reads all of `file` into `text`. `Missing` when there is no file (nor a
/// folder for one); `TooLarge` above `max_bytes`; `Failed` when it cannot be
/// opened or read or is not a regular file. `why` then says so, naming the
/// file as `kind` ("a preferences file").
ReadOutcome read_whole(const std::filesystem::path& file, std::size_t max_bytes, std::string_view kind,
                       std::string& text, std::string& why);

/// rename(2) that fails with EEXIST instead of replacing `to`; returns errno or 0.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

/// A new file at `to` holding `text`, synced; fails with EEXIST when `to` is
/// taken. Returns errno or 0.
int write_new_file(const std::filesystem::path& to, std::string_view text);

/// Puts a damaged file's content at the first free `<name>.corrupt`,
/// `<name>.corrupt.1`, ... with `place` (which returns errno or 0, EEXIST when
/// the name is taken), so that an earlier copy is never replaced. On success
/// `kept_at` is where it went; otherwise `why` says why not.
bool keep_aside(const std::filesystem::path& file, const std::function<int(const std::filesystem::path&)>& place,
                std::filesystem::path& kept_at, std::string& why);

/// Removes temporary files of interrupted saves of `file` from its folder:
/// only names a save makes, only when the process that made one is gone or
/// the file is old. Returns how many went.
int sweep_temps(const std::filesystem::path& file);

/// Replaces `file` with `content`: a uniquely named temporary file beside it,
/// synced, renamed over it, and the folder synced; missing folders are made.
/// Content above `max_bytes` is refused. Returns why it failed, or an empty
/// string; on failure the old file is untouched.
std::string replace_file(const std::filesystem::path& file, std::string_view content, std::size_t max_bytes,
                         std::string_view kind);

/// The text of an errno value.
std::string errno_text(int err);

}  // namespace hl
