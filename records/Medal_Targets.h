// Each level's medal targets, one entry per level index in each list, as the
// level's content source gives them. On the menu's loading panel it shows
// the gold target of the level about to load ("Gold: 1:20, no penalty").
#pragma once

#include <string>

#include "platform/core/script.h"
#include "platform/ui/ui.h"
#include "records/records.h"

namespace hl {

class Medal_Targets : public Script {
  public:
    static constexpr const char* kTypeName = "Medal_Targets";
    static void describe(Describe<Medal_Targets>& d);

    /// Seconds and penalties allowed for each medal, by level index.
    List<int> Gold_Time;
    List<int> Gold_Penalties;
    List<int> Silver_Time;
    List<int> Silver_Penalties;
    List<int> Bronze_Time;
    List<int> Bronze_Penalties;
    /// Where the gold target of the stored "level" is shown; may be empty.
    Ref<Text> Target_Text;

    /// Shows the gold target of the level about to load.
    void on_enable() override;

    MedalTarget target(int level, Medal medal) const;
    /// The medal a run of `level` earned.
    Medal medal_for_run(int level, double seconds, int penalties) const;
};

/// "Gold: 1:20, no penalty", "Gold: 2:05, at most 1 penalty".
std::string gold_target_text(const MedalTarget& gold);

}  // namespace hl
