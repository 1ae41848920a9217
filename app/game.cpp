#include "app/game.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/paths.h"
#include "platform/ads/house_ads.h"
#include "platform/physics/physics_system.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"
#include "records/ghost.h"
#include "records/records.h"

namespace hl::app {

namespace fs = std::filesystem;

namespace {
const char* level_name(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

// Saves through the file backend and logs why a save failed, so a player
// who loses progress can find the reason in the log.
class LoggedBackend : public PrefsBackend {
  public:
    LoggedBackend(fs::path file, Log& log) : file_(std::move(file)), log_(log) {}
    bool save(const PrefMap& values) override {
        if (file_.save(values)) {
            last_error_.clear();
            return true;
        }
        // A store held for the whole run refuses every save the same way: once in the log is
        // enough.
        if (file_.error() != last_error_)
            log_.write(LogLevel::Error, "could not save progress: " + file_.error());
        last_error_ = file_.error();
        return false;
    }
    FilePrefsBackend& file() { return file_; }

  private:
    FilePrefsBackend file_;
    Log& log_;
    std::string last_error_;
};

// Times the physics system's fixed steps: one system just before it takes the
// start, one just after it adds the lap, so scripts' fixed updates (which run
// before every system's step) are not counted.
class StepLap : public System {
  public:
    using Clock = std::chrono::steady_clock;
    /// Without `sum` the lap starts here; with it, it ends here and is added.
    StepLap(Engine& e, std::shared_ptr<Clock::time_point> start, StepTiming* sum)
        : engine_(&e), start_(std::move(start)), sum_(sum) {
        e.add_system(this);
    }
    ~StepLap() override { engine_->remove_system(this); }
    void fixed_step(Engine&) override {
        if (!sum_) {
            *start_ = Clock::now();
            return;
        }
        sum_->total_ns +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - *start_).count();
        ++sum_->steps;
    }

  private:
    Engine* engine_ = nullptr;
    std::shared_ptr<Clock::time_point> start_;
    StepTiming* sum_;
};

// Opens this run's log file, `file`, and locks it, so that a second copy of
// the game neither moves nor writes into the log of one already running.
// The last run's log becomes haulage.log.1. Returns the descriptor, or -1
// with `why`.
int open_own_log(const fs::path& file, std::string& why) {
    const int old = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (old < 0) {
        why = "cannot write the log file " + file.string() + ": " + std::strerror(errno);
        return -1;
    }
    const std::string in_use = "another copy of the game is writing the log file " + file.string();
    if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
        ::close(old);
        why = in_use;
        return -1;
    }
    struct stat st {};
    if (::fstat(old, &st) == 0 && st.st_size == 0) return old;
    // Renaming keeps the lock with the old file, now haulage.log.1, until the new one is locked.
    fs::path previous = file;
    previous += ".1";
    ::rename(file.c_str(), previous.c_str());
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot write the log file " + file.string() + ": " + std::strerror(errno);
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        why = in_use;
    }
    ::close(old);
    return fd;
}

// A path as a player reads it on screen: the home folder as "~"; the
// terminal when there is no log file.
std::string shown_path(const std::string& path) {
    if (path.empty()) return "the messages in the terminal";
    const char* home = std::getenv("HOME");
    const std::string h = home ? home : "";
    if (!h.empty() && path.starts_with(h + "/")) return "~" + path.substr(h.size());
    return path;
}

// The scene shown when the content has no scenes at all: the engine still
// runs and journals, so a broken install is visible rather than silent.
void build_empty_scene(Engine& e) {
    e.create("Empty");
}
}  // namespace

Game::Game(const Options& options) : options_(options) {}

Game::~Game() {
    finish();
    // The journal holds the run; the teardown's lines are not part of it.
    engine_.journal().set_output(nullptr);
}

void Game::frame(int64_t dt_us) {
    engine_.frame(dt_us);
    if (journal_file_.failed() && !failed_) {
        failed_ = true;
        engine_.log().write(LogLevel::Error, journal_file_.why() + "; stopping");
        engine_.quit();
    }
}

bool Game::finish() {
    if (finished_) return !failed_;
    finished_ = true;
    if (!flush_store()) failed_ = true;
    // The journal stays open for lines of the teardown; what the run wrote
    // must have reached the file.
    if (journal_file_.is_open()) {
        journal_file_.stream().flush();
        if (journal_file_.failed() && !failed_)
            engine_.log().write(LogLevel::Error, journal_file_.why());
        failed_ = failed_ || journal_file_.failed();
    }
    return !failed_;
}

void Game::open_log() {
    engine_.log().add_sink([](LogLevel level, std::string_view line) {
        if (level >= LogLevel::Warning) std::cerr << "haulage: " << line << '\n';
    });
    std::error_code ec;
    fs::path dir = state_dir();
    fs::create_directories(dir, ec);
    std::string why;
    const int fd = open_own_log(dir / "haulage.log", why);
    if (fd < 0) {
        std::cerr << "haulage: " << why << "; logging to the terminal only\n";
        return;
    }
    log_file_.adopt(fd, dir / "haulage.log");
    log_path_ = log_file_.path().string();
    engine_.log().add_sink([this](LogLevel level, std::string_view line) {
        if (log_file_.failed()) return;
        log_file_.stream() << level_name(level) << ": " << line << '\n';
        log_file_.stream().flush();
        if (log_file_.failed())
            std::cerr << "haulage: " << log_file_.why() << "; logging to the terminal only\n";
    });
}

void Game::open_store() {
    fs::path file = options_.prefs.empty() ? default_prefs_path() : fs::path(options_.prefs);
    LoadResult loaded = load_prefs(file);
    if (!loaded.message.empty()) engine_.log().write(LogLevel::Warning, loaded.message);
    constexpr std::size_t kDroppedShown = 20;
    for (std::size_t i = 0; i < loaded.dropped.size() && i < kDroppedShown; ++i)
        engine_.log().write(LogLevel::Warning, file.string() + ": left out " + loaded.dropped[i]);
    if (loaded.dropped.size() > kDroppedShown)
        engine_.log().write(LogLevel::Warning,
                            file.string() + ": and " +
                                std::to_string(loaded.dropped.size() - kDroppedShown) +
                                " more entries left out");
    if (loaded.swept > 0)
        engine_.log().write(LogLevel::Info, "removed " + std::to_string(loaded.swept) +
                                                " temporary files of interrupted saves beside " +
                                                file.string());
    engine_.prefs().replace_all(std::move(loaded.values));
    auto backend = std::make_unique<LoggedBackend>(file, engine_.log());
    if (loaded.unreadable) {
        backend->file().hold(
            "not saving, so as not to replace a file that could not be read at start");
        notice_ = "Saved progress could not be read, so this run will not save. See " +
                  shown_path(log_path_);
    }
    engine_.prefs().set_backend(std::move(backend));
    // The records live beside the saved progress, so a run with a store of
    // its own (--prefs) never touches the player's records.
    const fs::path records =
        options_.records.empty() ? file.parent_path() / "records.json" : fs::path(options_.records);
    systems_.push_back(std::make_unique<RecordsBook>(engine_, records));
    systems_.push_back(std::make_unique<GhostRecorder>(engine_, records));
}

struct Game::StepClock {
    std::shared_ptr<StepLap::Clock::time_point> start =
        std::make_shared<StepLap::Clock::time_point>();
    StepTiming sum;
};

void Game::add_systems() {
    auto autopilot = std::make_unique<AutopilotDriver>(engine_);
    autopilot_ = autopilot.get();
    systems_.push_back(std::move(autopilot));
    systems_.push_back(std::make_unique<HouseAds>(engine_, options_.ads));
    auto ui = std::make_unique<UiSystem>(engine_);
    ui->set_window_size(static_cast<float>(options_.width), static_cast<float>(options_.height));
    ui_ = ui.get();
    systems_.push_back(std::move(ui));
    step_clock_ = std::make_shared<StepClock>();
    systems_.push_back(std::make_unique<StepLap>(engine_, step_clock_->start, nullptr));
    auto physics = std::make_unique<PhysicsSystem>(engine_);
    physics_ = physics.get();
    systems_.push_back(std::move(physics));
    systems_.push_back(std::make_unique<StepLap>(engine_, step_clock_->start, &step_clock_->sum));
}

StepTiming Game::take_physics_timing() {
    if (!step_clock_) return {};
    StepTiming t = step_clock_->sum;
    step_clock_->sum = {};
    return t;
}

bool Game::add_scenes() {
    scenes_ = std::make_unique<SceneLibrary>(engine_);
    std::vector<SceneError> problems;
    if (!options_.scene_file.empty()) {
        auto file = SceneFile::load(options_.scene_file, problems);
        if (file) {
            file_scene_ = file->name();
            scenes_->add(std::move(file));
        }
    } else if (ahead_.valid()) {
        ParsedScenes parsed = ahead_.get();
        problems = std::move(parsed.problems);
        for (auto& file : parsed.files) {
            if (const SceneFile* other = scenes_->find(file->name());
                other && other->file() != file->file()) {
                problems.push_back(
                    {file->file(), "/scene",
                     "the scene name \"" + file->name() + "\" is taken by " + other->file()});
                continue;
            }
            scenes_->add(std::move(file));
        }
    } else {
        std::error_code ec;
        fs::path dir = content_dir() / "scenes";
        if (fs::is_directory(dir, ec)) problems = scenes_->add_dir(dir.string());
    }
    for (const SceneError& p : problems) engine_.log().write(LogLevel::Error, p.text());
    return problems.empty() || options_.scene_file.empty();
}

std::future<ParsedScenes> parse_scenes_ahead() {
    // Parsing looks classes up in the registry, which must be complete
    // before the thread starts and is not written after. It reads only the
    // class descriptions and builds plain data: no component, no handle, so
    // the main thread may create objects meanwhile.
    register_all_classes();
    std::error_code ec;
    const fs::path dir = content_dir() / "scenes";
    std::vector<std::string> paths;
    if (fs::is_directory(dir, ec)) paths = scene_files(dir.string());
    return std::async(std::launch::async, [paths = std::move(paths)] {
        ParsedScenes out;
        SceneLoadOptions options;
        options.follow_links = false;
        options.contracts = true;
        for (const std::string& p : paths)
            if (auto f = SceneFile::load(p, out.problems, options))
                out.files.push_back(std::move(f));
        return out;
    });
}

bool Game::start() {
    open_log();
    if (!options_.journal.empty()) {
        if (!journal_file_.open(options_.journal)) {
            std::cerr << "haulage: " << journal_file_.why() << '\n';
            failed_ = true;
            return false;
        }
        engine_.journal().set_output(&journal_file_.stream());
        engine_.journal().set_omit_real_time(options_.journal_omit_rt);
    }
    engine_.journal().set_tail_size(64);
    register_all_classes();
    open_store();
    add_systems();
    if (!add_scenes()) return false;

    std::string first = options_.scene.empty() ? "MainMenu" : options_.scene;
    if (!options_.scene_file.empty()) first = file_scene_;
    if (!engine_.has_scene(first)) {
        if (!options_.scene.empty()) {
            std::cerr << "haulage: no scene named '" << options_.scene << "'\n";
            return false;
        }
        engine_.log().write(LogLevel::Warning,
                            "no scenes found under " + content_dir().string() +
                                " (HAULAGE_CONTENT names another content folder); "
                                "starting an empty scene");
        engine_.register_scene("Empty", build_empty_scene);
        first = "Empty";
    }
    engine_.load_scene_now(first);
    autopilot_->set_enabled(options_.autopilot);
    return true;
}

}  // namespace hl::app
