// The checkpoint route: shows the current level's checkpoints one at a time,
// in the child order of the level's checkpoint group.
#pragma once

#include "platform/core/script.h"

namespace hl {

class MyPathManager : public Script {
  public:
    static constexpr const char* kTypeName = "MyPathManager";
    static void describe(Describe<MyPathManager>& d);

    /// The manager other scripts call; the first one created keeps it while it lives.
    static inline Ref<MyPathManager> instance;

    /// One group per level index; the children of group L are level L's checkpoints.
    List<Ref<Object>> CheckPointManage;
    /// The current level's checkpoints, in route order.
    List<Ref<Object>> CkManagerChilds;
    /// The checkpoint shown now.
    Ref<Object> Target;
    int count = 0;
    int count1 = 0;
    int count2 = 0;

    void awake() override;

    /// Hides the shown checkpoint, shows the next one and hides the game
    /// manager's three hit effects. At the last checkpoint nothing changes.
    /// Returns the checkpoint shown after the call.
    Ref<Object> GoToNextCheckPoint();

  private:
    bool collect_route(const Object& group);
    void hide_hit_effects();
};

}  // namespace hl
