#include "app/headless.h"

#include <csignal>
#include <iostream>

#include "app/game.h"
#include "app/scenario_run.h"

namespace hl::app {

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }
}  // namespace

int run_headless(const Options& options) {
    Game game(options);
    if (!game.start()) return 1;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    Engine& e = game.engine();
    const int64_t dt = to_us(options.dt);
    const int64_t end = options.seconds >= 0 ? to_us(options.seconds) : -1;
    auto out_of_time = [&] { return end >= 0 && e.clock().real_us() + dt > end + 1; };
    if (!options.scenario.empty()) {
        // --seconds caps the whole run; without it the run ends with the scenario.
        int status = play_scenario(game, [&] {
            if (out_of_time() || g_stop) e.quit();
            else game.frame(dt);
        });
        if (status != 0 || end < 0) {
            game.flush_store();
            return status;
        }
    }
    while (!e.quit_requested() && !g_stop) {
        if (out_of_time()) break;
        game.frame(dt);
    }
    game.flush_store();
    return 0;
}

}  // namespace hl::app
