// Feeds the route line: collects the current level's waypoints at the first
// frame and, from 0.4 s on, hands them to the line drawer every frame.
#pragma once

#include "platform/core/script.h"
#include "route/Line_Controller.h"

namespace hl {

class Lr_Testing : public Script {
  public:
    static constexpr const char* kTypeName = "Lr_Testing";
    static void describe(Describe<Lr_Testing>& d);

    /// One group per level index; the children of group L are level L's waypoints.
    List<Ref<Object>> points;
    /// The current level's waypoints; the same list object the drawer holds
    /// once it has been handed over.
    SharedTransforms Waypoints;
    /// The drawer this script feeds.
    Ref<Line_Controller> Line;
    /// Set 0.4 s after the first frame; feeding happens only from then on.
    bool waiting = false;
    /// The level index read at the first frame.
    int counter = 0;

    Lr_Testing();
    Lr_Testing(const Lr_Testing& o);

    void awake() override;
    void first_frame() override;
    void update() override;

    Routine Processor();

  private:
    bool collect_waypoints();

    // What a scene binds under "Waypoints"; the first frame replaces it.
    List<Ref<Object>> scene_waypoints_;
};

}  // namespace hl
