#include "app/headless.h"

#include <csignal>
#include <iostream>

#include "app/game.h"
#include "app/instance_lock.h"
#include "app/paths.h"
#include "app/scenario_run.h"

namespace hl::app {

namespace {
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) {
    g_stop = 1;
}
}  // namespace

int run_headless(const Options& options) {
    // A run on the player's own store must not share it with a running game;
    // runs with a store of their own (--prefs) need no lock.
    InstanceLock lock;
    if (options.prefs.empty() && lock.take(data_dir()) == InstanceLock::Result::HeldElsewhere) {
        std::cerr << "haulage: the game is already running (" << lock.why()
                  << "); give --prefs FILE to run beside it\n";
        return 1;
    }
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
            if (out_of_time() || g_stop)
                e.quit();
            else
                game.frame(dt);
        });
        if (status != 0 || end < 0) return game.finish() ? status : 1;
    }
    while (!e.quit_requested() && !g_stop) {
        if (out_of_time()) break;
        game.frame(dt);
    }
    return game.finish() ? 0 : 1;
}

}  // namespace hl::app
