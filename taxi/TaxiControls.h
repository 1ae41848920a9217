// The taxi stop control on the player's car. While the car stands in a
// pick-up ("Pick") or drop ("Drop") volume and points the volume's way within
// 4 degrees, the stop counts: the car is held, the passenger is handed its
// part of the stop, and the volume is switched off so that it serves once.
#pragma once

#include "platform/core/script.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"

namespace hl {

class PassangerAI;

/// The rigid body on the root of `o`'s hierarchy: the car's body for any
/// script in the car. Raises a Fault when the root has none.
RigidBody& root_body(const Object& o);

class TaxiControls : public Script {
  public:
    static constexpr const char* kTypeName = "TaxiControls";
    static void describe(Describe<TaxiControls>& d);

    /// Largest angle, in degrees, between the car and a volume that still
    /// counts as parked in it.
    static constexpr float kMaxStopAngle = 4.0f;
    /// Game time a drop or a wreck holds the car before it is let go.
    static constexpr double kHoldAfterStop = 10.5;

    Ref<PassangerAI> passanger;
    Ref<Object> CarPoint;
    Ref<Object> CarPointinside;
    Ref<Object> CarPointoutside;
    Ref<Object> Door;
    Ref<Slider> Parking_Slider;
    bool behavoirbool = false;
    Ref<Object> Arrow;
    Ref<Object> Target;

    void on_trigger_stay(Object& other) override;

    /// Hands a stop in a "Pick" or "Drop" volume to the passenger and holds
    /// the car. Returns false, having done nothing, for any other volume and
    /// when no passenger is in the scene.
    bool PassangerBehavior(Object& volume);
    /// Ends the ride as wrecked: the passenger gets out and the car is held.
    void CrashFun();
    /// Holds the car after a drop for 10.5 s of game time, then lets it go.
    Routine DelayCall();

    /// The car's body (the rigid body on the root of this hierarchy).
    RigidBody& car_body() const { return root_body(object()); }

  private:
    static bool is_stop_volume(const Object& v);
    bool aligned_with(const Object& v) const;
    /// The first object tagged "Passenger" and its script, stored in
    /// `passanger`; nullptr when there is none.
    PassangerAI* find_passenger();
};

}  // namespace hl
