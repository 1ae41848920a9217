/*
 * Checks a web address, records it in the engine's journal and passes it to that engine's opener,
 * which either does nothing more or starts a separate program. Control enters through open_url: a
 * refused address gets a log line and no journal entry, while an accepted one is journaled before
 * the opener runs, so the entry stands even if the program fails to start. Each started program is
 * waited for on its own detached thread. Failures seen by the caller's thread and by the waiting
 * threads gather in one mutex-guarded list, which take_failures empties.
 */
#include "platform/os/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

namespace hl {

namespace {

constexpr std::string_view kScheme = "https://";
constexpr std::size_t kMaxUrl = 2048;

bool printable_no_space(char c) {
    return c > 0x20 && c < 0x7f;
}

bool iequals_prefix(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

/// The address as it may appear in a log line: control bytes and non-ASCII
/// shown as '?', and cut short, so a hostile string cannot garble the log.
std::string loggable(std::string_view url) {
    std::string out;
    for (char c : url.substr(0, 200)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (url.size() > 200) out += "...";
    return out;
}

struct UrlOpenerState {
    JournalUrlOpener journal;
    UrlOpener* installed = nullptr;
};

}  // namespace

bool is_openable_url(std::string_view url) {
    // The limit counts the whole address, scheme included: 2048 characters pass and 2049 are
    // refused.
    if (url.size() > kMaxUrl || !iequals_prefix(url, kScheme)) return false;
    std::string_view rest = url.substr(kScheme.size());
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') return false;
    for (char c : url)
        if (!printable_no_space(c)) return false;
    return true;
}

UrlOpener& url_opener(Engine& e) {
    UrlOpenerState& s = e.state<UrlOpenerState>();
    return s.installed ? *s.installed : s.journal;
}

void set_url_opener(Engine& e, UrlOpener* o) {
    e.state<UrlOpenerState>().installed = o;
}

bool open_url(Engine& e, std::string_view url) {
    if (!is_openable_url(url)) {
        e.debug_log("refused to open a web address that is not plain https: " + loggable(url));
        return false;
    }
    // A string_view need not end in a null byte; this copy does, which the opener's argv entry
    // relies on.
    std::string u(url);
    e.journal().event("url").str("url", u);
    return url_opener(e).open(e, u);
}

// Each waiting thread holds a shared_ptr to this, so one that outlives its SpawnUrlOpener still
// has a list and a mutex to use.
struct SpawnUrlOpener::Failures {
    std::mutex mutex;
    std::vector<Failure> list;
    void add(Failure f) {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(std::move(f));
    }
};

SpawnUrlOpener::SpawnUrlOpener(std::string program)
    : program_(std::move(program)), failures_(std::make_shared<Failures>()) {}

std::vector<SpawnUrlOpener::Failure> SpawnUrlOpener::take_failures() {
    std::lock_guard<std::mutex> lock(failures_->mutex);
    return std::exchange(failures_->list, {});
}

namespace {

// posix_spawn's file actions: descriptors 3 and up are closed in the child,
// whether or not they were opened close-on-exec.
class OnlyStandardFiles {
  public:
    OnlyStandardFiles() {
        ok_ = posix_spawn_file_actions_init(&actions_) == 0;
        if (ok_) ok_ = posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
    }
    ~OnlyStandardFiles() { posix_spawn_file_actions_destroy(&actions_); }
    OnlyStandardFiles(const OnlyStandardFiles&) = delete;
    OnlyStandardFiles& operator=(const OnlyStandardFiles&) = delete;
    const posix_spawn_file_actions_t* get() const { return ok_ ? &actions_ : nullptr; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

std::string exit_text(const std::string& program, int status) {
    if (WIFEXITED(status)) return program + " exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return program + " was killed by signal " + std::to_string(WTERMSIG(status));
    return program + " ended abnormally";
}

}  // namespace

bool SpawnUrlOpener::open(Engine& e, const std::string& url) {
    // No shell: the address reaches the opener as one argv entry, whatever
    // characters it holds.
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(url.c_str()),
                            nullptr};
    OnlyStandardFiles actions;
    // Null file actions are valid for posix_spawnp and would let the child inherit the game's
    // other descriptors, so a failed setup ends here.
    if (!actions.get()) {
        failures_->add({url, "cannot prepare to start " + program_});
        e.debug_log("could not start " + program_ + ": cannot set up its files");
        return false;
    }
    pid_t pid = 0;
    // The error comes back as the return value, not through errno.
    int err = posix_spawnp(&pid, program_.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (err != 0) {
        failures_->add({url, program_ + ": " + std::strerror(err)});
        e.debug_log("could not start " + program_ + ": " + std::strerror(err));
        return false;
    }
    // Captures copies and never `this`, because the detached thread may still be waiting when the
    // opener is gone.
    std::thread([pid, url, program = program_, failures = failures_] {
        int status = 0;
        pid_t r = 0;
        // A signal can interrupt the wait before the child ends, so EINTR means try again.
        while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (r == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            failures->add({url, exit_text(program, status)});
    }).detach();
    return true;
}

}  // namespace hl
