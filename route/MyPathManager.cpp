/*
 * Steps through the current level's checkpoints, keeping one active at a time and its object in
 * Target. awake picks the level's group, deactivates its children and activates the first; each
 * GoToNextCheckPoint call then moves one on until the last, with count as the current index and
 * count1 as the number of checkpoints.
 */
#include "route/MyPathManager.h"

#include <string>

#include "level/GameManager.h"

namespace hl {

void MyPathManager::describe(Describe<MyPathManager>& d) {
    d.field("CheckPointManage", &MyPathManager::CheckPointManage)
        .at_least(20)
        .field("CkManagerChilds", &MyPathManager::CkManagerChilds)
        .set_at_run_time()
        .field("Target", &MyPathManager::Target)
        .set_at_run_time()
        .field("count", &MyPathManager::count)
        .set_at_run_time()
        .field("count1", &MyPathManager::count1)
        .set_at_run_time()
        .field("count2", &MyPathManager::count2)
        .set_at_run_time()
        .op("GoToNextCheckPoint", &MyPathManager::GoToNextCheckPoint);
}

void MyPathManager::awake() {
    if (!instance) instance = Ref<MyPathManager>(this);
    count = 0;
    count1 = 0;
    count2 = prefs().get("level");
    CkManagerChilds.clear();

    // A level without a group, or with an empty one, has no route to show;
    // say so once instead of faulting at every checkpoint.
    bool has_group = count2 >= 0 && count2 < CheckPointManage.count() && CheckPointManage[count2];
    if (!has_group) {
        log(hl::describe(*this) + ": no checkpoint group for level " + std::to_string(count2));
        return;
    }
    if (!collect_route(*CheckPointManage[count2])) {
        log(hl::describe(*this) + ": checkpoint group of level " + std::to_string(count2) +
            " is empty");
        return;
    }
    CkManagerChilds[0]->set_active(true);
    Target = CkManagerChilds[count];
}

// Counts into count1 without resetting it, so awake must zero it first. Every checkpoint is
// deactivated here, whatever the scene had active.
bool MyPathManager::collect_route(const Object& group) {
    CkManagerChilds.items().resize(static_cast<std::size_t>(group.child_count()));
    for (int i = 0; i < group.child_count(); ++i) {
        Object& checkpoint = group.child(i);
        CkManagerChilds[i] = Ref<Object>(&checkpoint);
        checkpoint.set_active(false);
        ++count1;
    }
    return count1 > 0;
}

Ref<Object> MyPathManager::GoToNextCheckPoint() {
    // With no route, or at the last checkpoint, nothing changes and the hit effects are left as
    // they are. With 3 checkpoints count1 is 3, so the calls stop advancing at index 2 and keep
    // returning that checkpoint.
    if (CkManagerChilds.empty() || count == count1 - 1) return Target;
    CkManagerChilds[count]->set_active(false);
    ++count;
    CkManagerChilds[count]->set_active(true);
    Target = CkManagerChilds[count];
    hide_hit_effects();
    return Target;
}

void MyPathManager::hide_hit_effects() {
    if (!GameManager::Instance) fault_empty("GameManager.__Instance");
    GameManager& gm = *GameManager::Instance;
    gm.Spark_HIT_Particle_Truck_1->set_active(false);
    gm.Spark_HIT_Particle_Truck_2->set_active(false);
    gm.Spark_HIT_Particle_Truck_3->set_active(false);
}

}  // namespace hl
