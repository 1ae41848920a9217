// The complete panel's result: once the level is complete it shows the
// medal as stars (three for gold, two for silver, one for bronze), the time
// taken and the best time, with "NEW BEST" when the run beat it, and then
// saves the run to the records. It runs after the frame's other calls, so
// the records are written after the complete panel's own writes.
#pragma once

#include "platform/core/script.h"
#include "platform/ui/ui.h"
#include "records/Medal_Targets.h"

namespace hl {

class Level_Records : public Script {
  public:
    static constexpr const char* kTypeName = "Level_Records";
    static void describe(Describe<Level_Records>& d);

    Ref<Medal_Targets> Targets;
    /// The complete panel's stars, left to right.
    List<Ref<Object>> Stars;
    Ref<Text> Time_Text;
    Ref<Text> Best_Text;
    Ref<Object> New_Best;

    void late_update() override;

  private:
    void show_result();
    bool shown = false;
};

}  // namespace hl
