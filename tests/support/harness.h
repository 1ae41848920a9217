// Test harness: an engine with its journal captured in memory, stepped at a
// fixed frame time, so a test states only its case.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "support/journal.h"

namespace hl::test {

class Harness {
  public:
    explicit Harness(EngineConfig cfg = {}) : engine(cfg) {
        engine.journal().set_omit_real_time(true);
        engine.journal().add_listener([this](const std::string& l) { journal.push_back(l); });
    }

    /// Runs `n` frames of `dt_us` each (1/60 s by default).
    void frames(int n, int64_t dt_us = 16667) {
        for (int i = 0; i < n; ++i) engine.frame(dt_us);
    }
    /// Runs frames until `seconds` of game time have passed.
    void run_for(double seconds, int64_t dt_us = 16667) {
        int64_t end = engine.clock().game_us() + to_us(seconds);
        while (engine.clock().game_us() + 1 < end) engine.frame(dt_us);
    }

    /// Journal lines holding every one of `pieces` (see journal.h).
    std::vector<std::string> lines_with(const std::vector<JournalPiece>& pieces) const {
        std::vector<std::string> out;
        for (const auto& l : journal)
            if (holds_all(l, pieces)) out.push_back(l);
        return out;
    }
    int count(const std::vector<JournalPiece>& pieces) const {
        return static_cast<int>(lines_with(pieces).size());
    }

    // The journal outlives the engine: tearing the scene down at the end
    // still journals (a panel hidden as its scene goes).
    std::vector<std::string> journal;
    Engine engine;
};

}  // namespace hl::test
