#include "app/scenario_run.h"

namespace hl::app {

int play_scenario(Game& game, const std::function<void()>& frame, const ScenarioHooks& hooks) {
    std::string error;
    auto scenario = Scenario::load(game.options().scenario, &error);
    // Errors go to the log, which shows them on the terminal too.
    if (!scenario) {
        game.engine().log().write(LogLevel::Error, error);
        return 1;
    }
    ScenarioHooks with_game = hooks;
    if (!with_game.autopilot)
        with_game.autopilot = [&game](bool on) { game.autopilot().set_enabled(on); };
    ScenarioResult result = scenario->play(game.engine(), frame, with_game);
    if (!result.ok) {
        game.engine().log().write(LogLevel::Error, result.message);
        return 1;
    }
    return 0;
}

}  // namespace hl::app
