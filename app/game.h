// The game as the executable runs it, windowed or headless: the engine with
// its systems, every class and scene registered, the preference store opened,
// and the log written where a player can find it.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/autopilot_driver.h"
#include "app/cli.h"
#include "app/out_file.h"
#include "platform/core/engine.h"
#include "platform/scene/scene.h"

namespace hl {
class UiSystem;
class PhysicsSystem;
}  // namespace hl

namespace hl::app {

/// Wall time the physics system spent in its fixed steps since it was last read.
struct StepTiming {
    int64_t total_ns = 0;
    int steps = 0;
    double us_per_step() const {
        return steps > 0 ? static_cast<double>(total_ns) / steps / 1000.0 : 0.0;
    }
};

/// The content folder's scene files, parsed and checked.
struct ParsedScenes {
    std::vector<std::shared_ptr<const SceneFile>> files;
    std::vector<SceneError> problems;
};
/// Registers every class and starts parsing the content folder's scene
/// files on a thread of its own, so the window can open meanwhile; hand
/// the result to Game::use_parsed_scenes before Game::start.
std::future<ParsedScenes> parse_scenes_ahead();

class Game {
  public:
    explicit Game(const Options& options);
    ~Game();

    /// Registers classes and scenes, opens the store and loads the first
    /// scene. Returns false (after logging why) when the game cannot start.
    bool start();
    /// Scene files parsed ahead (parse_scenes_ahead) take the place of
    /// reading the content folder in start().
    void use_parsed_scenes(std::future<ParsedScenes> ahead) { ahead_ = std::move(ahead); }
    /// One frame of `dt_us` real time. A journal that can no longer be
    /// written ends the run: the error is logged, quit is requested and
    /// failed() turns true.
    void frame(int64_t dt_us);
    /// Saves writes that no save followed; called when the window loses
    /// focus. False (after logging why) when the save failed.
    bool flush_store() { return engine_.prefs().flush(); }
    /// Ends the run's files: saves what is unsaved and writes the rest of the
    /// journal. False, after logging why, when either failed or the journal
    /// failed earlier: the run's exit status must then say so.
    bool finish();
    /// True once the journal could not be written.
    bool failed() const { return failed_; }
    /// A problem the player must see on screen, not only in the log (saved
    /// progress that could not be read); empty when there is none.
    const std::string& notice() const { return notice_; }

    Engine& engine() { return engine_; }
    const Engine& engine() const { return engine_; }
    /// The autopilot; on from the start with --autopilot.
    AutopilotDriver& autopilot() { return *autopilot_; }
    SceneLibrary& scenes() { return *scenes_; }
    /// The assets of the running scene; nullptr before start() or for a scene built in code.
    const SceneAssets* current_assets() const {
        return scenes_ ? scenes_->current_assets() : nullptr;
    }
    /// The UI pointer routing; set its window size to the window's (logical) size.
    UiSystem& ui() { return *ui_; }
    PhysicsSystem& physics() { return *physics_; }
    /// The physics steps' wall time since the last call, which starts a new count.
    StepTiming take_physics_timing();
    const Options& options() const { return options_; }
    const std::string& log_path() const { return log_path_; }

  private:
    void open_log();
    void open_store();
    void add_systems();
    bool add_scenes();

    Options options_;
    // The files outlive the engine, whose teardown may still log.
    OutFile log_file_;
    OutFile journal_file_;
    Engine engine_;
    std::string log_path_;
    std::string notice_;
    bool failed_ = false;
    bool finished_ = false;
    std::vector<std::unique_ptr<System>> systems_;
    AutopilotDriver* autopilot_ = nullptr;  // one of systems_
    UiSystem* ui_ = nullptr;
    PhysicsSystem* physics_ = nullptr;
    struct StepClock;
    std::shared_ptr<StepClock> step_clock_;
    std::unique_ptr<SceneLibrary> scenes_;
    std::string file_scene_;
    std::future<ParsedScenes> ahead_;
};

/// Registers every engine and game class with the class registry.
void register_all_classes();

}  // namespace hl::app
