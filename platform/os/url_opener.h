// Opening web addresses. The game hands an address to the desktop's opener
// only when it is a plain https address; anything else is refused with a log
// line. Every address that passes is journaled as `url`, so headless runs show
// what a player would have seen open.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

class Engine;

/// Where one engine's checked addresses go. The window installs a
/// SpawnUrlOpener; headless runs keep the journaling default.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    /// Opens `url`, which open_url has already checked and journaled. Returns
    /// false (after logging why) when it could not be handed on.
    virtual bool open(Engine& e, const std::string& url) = 0;
};

/// Headless: the journal line is all that happens.
class JournalUrlOpener final : public UrlOpener {
  public:
    /// Does nothing more and returns true.
    bool open(Engine&, const std::string&) override { return true; }
};

/// Starts the desktop's opener (`xdg-open` unless told otherwise) with
/// posix_spawn, never through a shell: the address is its one argument, and
/// it gets only the game's stdin, stdout and stderr, none of its other
/// files. It is reaped in the background so no child is left behind.
class SpawnUrlOpener final : public UrlOpener {
  public:
    /// Opens addresses with `program`, looked up on PATH when it has no '/'.
    explicit SpawnUrlOpener(std::string program = "xdg-open");
    /// False, after logging why, when the opener cannot be started. An
    /// opener that starts but fails is found later, by failures().
    bool open(Engine& e, const std::string& url) override;

    /// An address that did not open, and why.
    struct Failure {
        std::string url;
        std::string why;  // "xdg-open: not found", "xdg-open exited with 3", ...
    };
    /// The addresses that could not be opened since the last call, oldest
    /// first: openers that did not start, exited with a failure or were
    /// killed. Safe to call while openers are still running.
    std::vector<Failure> take_failures();

  private:
    struct Failures;
    std::string program_;
    std::shared_ptr<Failures> failures_;  // shared with the reaping threads
};

/// True for "https://" followed by a host and nothing but printable,
/// space-free ASCII, at most 2048 characters.
bool is_openable_url(std::string_view url);

/// The opener `e` uses; the journaling one until set_url_opener installs another.
UrlOpener& url_opener(Engine& e);
/// Installs `o` for `e` (kept by the caller while installed); nullptr
/// restores the journaling default. Other engines keep their own.
void set_url_opener(Engine& e, UrlOpener* o);

/// Checks `url`, journals it as `url` and hands it to `e`'s opener.
/// A refused address writes a log line and opens nothing. Returns whether
/// the address was handed on.
bool open_url(Engine& e, std::string_view url);

}  // namespace hl
