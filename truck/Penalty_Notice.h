// The short message that tells the player what a penalty was for
// ("Barrier hit: 2/4", "Marked car: 3/4", "Crash: 1/4"). It sits on an
// always-shown object of the driving screen and shows its `Banner` for a
// few seconds after each penalty; a new penalty restarts the time.
#pragma once

#include <string>

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class Penalty_Notice : public Script {
  public:
    static constexpr const char* kTypeName = "Penalty_Notice";
    static void describe(Describe<Penalty_Notice>& d);

    /// How long a message stays, in seconds of game time.
    static constexpr double kShownSeconds = 2.5;

    Ref<Object> Banner;
    Ref<Text> Message;

    /// Shows "`what`: `count`/`limit`".
    void show(const std::string& what, int count, int limit);

  private:
    Routine hide_later(int shown);
    int shown_ = 0;  // messages shown so far; only the latest one hides the banner
};

}  // namespace hl
