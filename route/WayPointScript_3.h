// A scripted walker (animals, bystanders): walks its waypoints without
// animation flags, looping a route of exactly four waypoints and stopping at
// the last waypoint of any other route.
#pragma once

#include "platform/core/script.h"

namespace hl {

class WayPointScript_3 : public Script {
  public:
    static constexpr const char* kTypeName = "WayPointScript_3";
    static void describe(Describe<WayPointScript_3>& d);

    /// The first walker of this kind to start keeps it while it lives.
    static inline Ref<WayPointScript_3> instance12;

    /// The waypoints in walking order.
    List<Ref<Object>> MoveToW;
    /// Walking speed in world units per second.
    float speed = 0;
    /// Arrival radius in whole world units.
    int Distance = 0;
    /// Index of the waypoint being walked to.
    int count = 0;

    void first_frame() override;
    void update() override;

  private:
    bool has_route();
    bool reached(int waypoint) const;
    bool reported_empty_ = false;
};

}  // namespace hl
