/*
 * Turns contact with a stop volume into a step of the ride: on_trigger_stay filters by tag and
 * angle, then PassangerBehavior informs the passenger and makes the car kinematic. Who ends that
 * hold depends on the case: the passenger after boarding, DelayCall after a drop, and the damage
 * script's own timer after a wreck.
 */
#include "taxi/TaxiControls.h"

#include "taxi/PassangerAI.h"

namespace hl {

RigidBody& root_body(const Object& o) {
    const Object* root = &o;
    while (root->parent()) root = root->parent();
    return root->require<RigidBody>("the car's body to hold");
}

void TaxiControls::describe(Describe<TaxiControls>& d) {
    d.field("passanger", &TaxiControls::passanger)
        .field("CarPoint", &TaxiControls::CarPoint)
        .field("CarPointinside", &TaxiControls::CarPointinside)
        .field("CarPointoutside", &TaxiControls::CarPointoutside)
        .field("Door", &TaxiControls::Door)
        .field("Parking_Slider", &TaxiControls::Parking_Slider)
        .field("behavoirbool", &TaxiControls::behavoirbool)
        .field("Arrow", &TaxiControls::Arrow)
        .field("Target", &TaxiControls::Target);
    d.op("CrashFun", &TaxiControls::CrashFun).op("DelayCall", &TaxiControls::DelayCall);
}

bool TaxiControls::is_stop_volume(const Object& v) {
    return v.tag() == "Pick" || v.tag() == "Drop";
}

bool TaxiControls::aligned_with(const Object& v) const {
    // Compares the forward directions, so a car standing backwards in the volume is 180 degrees
    // off and does not count.
    float angle = angle_deg(object().forward(), v.forward());
    // Written so that an angle that is not a number does not count as aligned.
    return angle <= kMaxStopAngle;
}

void TaxiControls::on_trigger_stay(Object& other) {
    if (!is_stop_volume(other) || !aligned_with(other)) return;
    log("Car Parked");
    // Without a passenger the volume stays on, so the stop can still be made.
    if (!PassangerBehavior(other)) return;
    // Stops further contacts from repeating the stop, and tells Taxi_Shift that it was made.
    other.set_active(false);
}

PassangerAI* TaxiControls::find_passenger() {
    // Searched again at each stop, because a shift moves the tag to a new passenger for every
    // ride.
    Object* found = engine().find_one_with_tag("Passenger");
    if (!found) return nullptr;
    PassangerAI& p = found->require<PassangerAI>("the object tagged \"Passenger\"");
    passanger = Ref<PassangerAI>(&p, "passanger");
    return &p;
}

bool TaxiControls::PassangerBehavior(Object& volume) {
    if (!is_stop_volume(volume)) return false;
    PassangerAI* p = find_passenger();
    if (!p) return false;
    if (volume.tag() == "Pick") {
        p->CarAtPickup(CarPoint, Ref<TaxiControls>(this));
        car_body().set_kinematic(true);
    } else {
        p->CarAtDrop(CarPoint, Ref<TaxiControls>(this));
        car_body().set_kinematic(true);
        // Only a drop needs the timer; after a pick-up the boarding passenger releases the car.
        start(DelayCall());
    }
    return true;
}

void TaxiControls::CrashFun() {
    PassangerAI* p = find_passenger();
    if (!p) return;
    p->CarBusted(CarPoint, Ref<TaxiControls>(this));
    car_body().set_kinematic(true);
}

Routine TaxiControls::DelayCall() {
    co_await wait(kHoldAfterStop);
    // The ride is over; let the car drive on.
    RigidBody& body = car_body();
    if (body.is_kinematic()) body.set_kinematic(false);
}

}  // namespace hl
