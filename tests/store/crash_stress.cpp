// Crash-safety check of the preferences file. A child process saves in a
// loop, each save a distinct whole state; the parent kills it with SIGKILL at
// a random moment, then loads the file. The file must always parse and hold
// one whole state, never an older one than before the kill.
//
// Usage: store_crash_stress ITERATIONS [SEED]

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/store/store.h"

namespace {

namespace fs = std::filesystem;

// Round r saves states r * kStride, r * kStride + 1, ... so states of
// different rounds never meet and the order of states is the order of saves.
constexpr int32_t kStride = 100'000;
constexpr int kMaxIterations = 20'000;

// State n: a key count that depends on n, so a torn or mixed file shows, and
// every value equal to n.
hl::PrefMap state(int32_t n) {
    hl::PrefMap values{{"state", n}};
    const int trucks = 1 + n % 40;
    for (int k = 0; k < trucks; ++k) values["Truck " + std::to_string(k) + "IsUnlock"] = n;
    return values;
}

std::optional<int32_t> state_in(const hl::PrefMap& values) {
    auto it = values.find("state");
    if (it == values.end() || values != state(it->second)) return std::nullopt;
    return it->second;
}

[[noreturn]] void save_forever(const fs::path& file, int32_t first) {
    hl::FilePrefsBackend backend(file);
    for (int32_t n = first;; ++n) {
        if (!backend.save(state(n))) {
            std::fprintf(stderr, "%s\n", backend.error().c_str());
            ::_exit(2);
        }
    }
}

struct Tally {
    int kills = 0;
    int consistent = 0;
    int advanced = 0;  // kills after which the file held a state of that round
    int32_t last = 0;
};

// One round: start a saver, kill it after `delay`, check what it left.
bool run_round(const fs::path& file, int round, std::chrono::microseconds delay, Tally& tally) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return false;
    }
    if (child == 0) save_forever(file, round * kStride);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
        std::fprintf(stderr, "round %d: the saver stopped by itself\n", round);
        return false;
    }
    ++tally.kills;

    hl::LoadResult loaded = hl::load_prefs(file);
    if (!loaded.ok) {
        std::fprintf(stderr, "round %d: %s\n", round, loaded.message.c_str());
        return false;
    }
    // Loading sweeps the temporary file of the save that was cut off.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().extension() == ".tmp") {
            std::fprintf(stderr, "round %d: %s was left behind\n", round,
                         entry.path().filename().c_str());
            return false;
        }
    }
    std::optional<int32_t> found = state_in(loaded.values);
    if (!found || *found < tally.last) {
        std::fprintf(stderr, "round %d: the file holds %s after state %d\n", round,
                     found ? std::to_string(*found).c_str() : "no whole state", tally.last);
        return false;
    }
    ++tally.consistent;
    if (*found >= round * kStride) ++tally.advanced;
    tally.last = *found;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 200;
    if (iterations < 1 || iterations > kMaxIterations) {
        std::fprintf(stderr, "usage: store_crash_stress ITERATIONS(1..%d) [SEED]\n",
                     kMaxIterations);
        return 2;
    }
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                   : std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 5000);

    std::string pattern = (fs::temp_directory_path() / "store_crash_stress.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path dir = pattern;
    const fs::path file = dir / "prefs.json";
    hl::FilePrefsBackend initial(file);
    if (!initial.save(state(0))) {
        std::fprintf(stderr, "%s\n", initial.error().c_str());
        return 2;
    }

    Tally tally;
    bool good = true;
    for (int round = 1; round <= iterations && good; ++round)
        good = run_round(file, round, std::chrono::microseconds(delay_us(random)), tally);

    std::error_code ec;
    fs::remove_all(dir, ec);
    std::printf("store crash stress: %d kills, %d consistent (%d after a new save, seed %u)\n",
                tally.kills, tally.consistent, tally.advanced, seed);
    if (good && tally.advanced == 0) {
        std::fprintf(stderr, "no save finished before any kill, so nothing was checked\n");
        good = false;
    }
    return good ? 0 : 1;
}
