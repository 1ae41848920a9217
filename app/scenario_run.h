#pragma once

#include <functional>

#include "app/game.h"
#include "platform/scenario/scenario.h"

namespace hl::app {

/// Plays the scenario of `--scenario` on the running game, advancing it with
/// `frame`. Returns the exit code: 0 when every command ran (or the run was
/// stopped from outside), 1 after printing "file:line: reason" otherwise.
/// `autopilot on|off` drives the game's autopilot unless `hooks` says otherwise.
int play_scenario(Game& game, const std::function<void()>& frame, const ScenarioHooks& hooks = {});

}  // namespace hl::app
