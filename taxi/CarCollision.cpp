#include "taxi/CarCollision.h"

#include "taxi/TaxiControls.h"

namespace hl {

void CarCollision::describe(Describe<CarCollision>& d) {
    d.field("Health", &CarCollision::Health)
        .field("isdead", &CarCollision::isdead)
        .field("taxiControls", &CarCollision::taxiControls);
    d.op("DelayCall", &CarCollision::DelayCall);
}

void CarCollision::first_frame() {
    taxiControls = Ref<TaxiControls>(object().get_in_children<TaxiControls>(), "taxiControls");
}

void CarCollision::update() {
    if (Health <= 0 && !isdead) wreck();
}

void CarCollision::on_collision_enter(const Collision& c) {
    log("Car Collided");
    Object* other = c.other.get_or_null();
    if (other && other->tag() == "Boundary") Health -= kBoundaryDamage;
}

void CarCollision::wreck() {
    // Marked first, so that a wreck that cannot be handed over still counts
    // as handled and is not tried again every frame.
    isdead = true;
    start(DelayCall());
    taxiControls->CrashFun();
}

Routine CarCollision::DelayCall() {
    co_await wait(TaxiControls::kHoldAfterStop);
    // The wreck has been dealt with; let the car drive on. A car that was not
    // held (no passenger to hand the wreck to) keeps its speed.
    RigidBody& body = root_body(object());
    if (body.is_kinematic()) body.set_kinematic(false);
}

}  // namespace hl
