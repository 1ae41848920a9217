// A passenger of the taxi mode. It waits until the car stops at its pick-up
// place, walks to the car, holds at the truck's standing spot, gets in
// through the door and rides as a child of the car; at a drop or a wreck it
// gets out through the same door and stands (dancing after a normal drop).
// The stop control (TaxiControls) finds it by the tag "Passenger".
#pragma once

#include <set>
#include <string>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/script.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"

namespace hl {

class TaxiControls;

class PassangerAI : public Script {
  public:
    static constexpr const char* kTypeName = "PassangerAI";
    static void describe(Describe<PassangerAI>& d);

    /// The leaving walk is this much slower than `Speed`.
    static constexpr float kExitSlowdown = 0.2f;

    bool moveToCar = false;
    bool AwayfromCar = false;
    bool EnterInCar = false;
    bool ExitfromCar = false;
    Ref<Object> CarPoint;
    float Speed = 0;
    float CarPointDistance = 0;
    Ref<Animator> anim;
    Ref<TaxiControls> taxicontrol;
    Vec3 passangerSizeOrignal{1, 1, 1};
    Ref<NavAgent> navAgt;
    Ref<CapsuleCollider> myCollider;
    Ref<RigidBody> rigidbdy;
    Ref<Object> AfterDropDist;
    Ref<AudioSource> audioSource;
    bool isdead = false;
    bool iscallhey = false;
    bool isbusted = false;
    List<Ref<Object>> Standing_point;
    bool Standingpoint = false;
    AudioClip ByeSound;
    AudioClip HeytexiSound;

    /// Fetches its own components and switches its navigation agent off.
    void first_frame() override;
    /// Approach, boarding walk, leaving walk and holding, each while its
    /// flag is up, in that order.
    void update() override;
    /// A hit by the player's vehicle knocks the passenger down.
    void on_collision_enter(const Collision& c) override;

    /// The car stopped at the pick-up place: walk to `car_point`.
    void CarAtPickup(Ref<Object> car_point, Ref<TaxiControls> control);
    /// The car stopped at the drop place: get out.
    void CarAtDrop(Ref<Object> car_point, Ref<TaxiControls> control);
    /// The car was wrecked: get out, without the dance.
    void CarBusted(Ref<Object> car_point, Ref<TaxiControls> control);
    /// Plays the call sound, the first time only.
    void playheyTaxi();
    void falseAnim();
    void falseAnimExit();

    /// Boarding, from holding at the standing spot to riding (8.6 s, real time).
    Routine EnterCar();
    /// Leaving the car, from detaching to standing (4.6 s, real time).
    Routine ExitCar();
    /// Lowers "Dead" again 0.1 s after a first knock-down (real time).
    Routine FalseDead();

  private:
    void approach();
    void arrive(Vec3 car_point);
    void hold_at_standing_spot();
    void walk_to(const Ref<Object>& point, const char* what, float speed);
    void step_toward(Vec3 target, float speed);
    void face(Vec3 target);
    void drop_physics();
    void knock_down();
    void set_door(const char* flag, bool value);
    void ride_with_car();

    // Scene pieces that may be missing: a missing one is reported once and
    // the passenger carries on without it, so the ride still ends.
    Object* scene_point(const Ref<Object>& point, const char* what);
    Object* standing_spot();
    Animator* door_animator();
    void report_missing(const std::string& what);
    std::set<std::string> reported_;
};

}  // namespace hl
