// A scripted character that walks its waypoints once with its walking
// animation, then turns back toward the first waypoint and plays "Go".
#pragma once

#include "platform/anim/animator.h"
#include "platform/core/script.h"

namespace hl {

class Player_AI : public Script {
  public:
    static constexpr const char* kTypeName = "Player_AI";
    static void describe(Describe<Player_AI>& d);

    /// The first walker of this kind to start keeps it while it lives.
    static inline Ref<Player_AI> instance;

    /// The waypoints in walking order.
    List<Ref<Object>> MoveToW;
    /// Walking speed in world units per second.
    float speed = 0;
    /// Arrival radius: a waypoint is reached at most this far away.
    float Distance = 0;
    /// Index of the waypoint being walked to.
    int count = 0;
    /// The character's own animation controller, fetched at the first frame.
    Ref<Animator> anim;
    /// Raised by PrisnorMove; the walk does not read it.
    bool MoveTowords = false;

    void first_frame() override;
    void update() override;

    void PrisnorMove();

  private:
    bool has_route();
    float distance_to(int waypoint) const;
    bool reported_empty_ = false;
};

}  // namespace hl
