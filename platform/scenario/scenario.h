// Scenarios: a run driven by a file of commands, one a line (docs/scenario.md).
//
//   # open the garage and buy the second truck
//   wait 1
//   click /Canvas/MainMenu_Panel/Garage
//   call /Menu MM_Manager.VehicleInventroy_explore 1
//   key Space down
//
// The player acts between frames and advances the engine through a callback
// that runs one frame. The first command acts after the first frame, so every
// script has had its first frame; one more frame runs after the last command.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace hl {

struct ScenarioCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

/// What other layers do for the verbs they own.
struct ScenarioHooks {
    /// `autopilot on|off`; filled by the vehicle code. Without it the verb is
    /// accepted and does nothing.
    std::function<void(bool on)> autopilot;
    /// `screenshot FILE`; filled by the windowed front end. Without it
    /// (headless) the verb is skipped. Returns false, with the reason, on failure.
    std::function<bool(const std::string& file, std::string* why)> screenshot;
    /// `teleport`: places `what` where `to` is. Without it the object takes
    /// `to`'s world position and rotation and a rigid body on it stops.
    std::function<void(Object& what, const Object& to)> teleport;
};

struct ScenarioResult {
    bool ok = true;
    /// "file:line: reason" when a command could not be carried out.
    std::string message;
    int frames = 0;
};

class Scenario {
  public:
    /// Reads a scenario. An unknown verb or a malformed line gives nullopt
    /// and "file:line: reason" in `error`.
    static std::optional<Scenario> parse(std::string_view text, const std::string& file,
                                         std::string* error);
    static std::optional<Scenario> load(const std::string& path, std::string* error);

    const std::string& file() const { return file_; }
    const std::vector<ScenarioCommand>& commands() const { return commands_; }

    /// Plays the scenario on `e`; `run_frame` runs one engine frame. Stops at
    /// the first command that cannot be carried out (a path that names no
    /// object, a hidden or covered button, an unknown operation).
    ScenarioResult play(Engine& e, const std::function<void()>& run_frame,
                        const ScenarioHooks& hooks = {}) const;

  private:
    std::string file_;
    std::vector<ScenarioCommand> commands_;
};

}  // namespace hl
