/*
 * Takes a passenger into and out of the car by splitting the work: routines raise and lower flags
 * on a real-time schedule, and update does the moving while a flag is up. CarAtPickup leads
 * through approach and arrive to EnterCar, while CarAtDrop and CarBusted start ExitCar directly.
 * These three calls also store the stop control, whose points and door the later steps read, so
 * one of them has to come first. Missing points and doors are reported, and the sequence goes on.
 */
#include "taxi/PassangerAI.h"

#include "level/GameManager.h"
#include "taxi/TaxiControls.h"

namespace hl {

namespace {
// Fills a component reference from the script's own object, keeping its label.
template <class T>
void fetch_own(Ref<T>& ref, const Object& o) {
    ref = Ref<T>(o.get<T>(), ref.field());
}
}  // namespace

void PassangerAI::describe(Describe<PassangerAI>& d) {
    d.field("moveToCar", &PassangerAI::moveToCar)
        .field("AwayfromCar", &PassangerAI::AwayfromCar)
        .field("EnterInCar", &PassangerAI::EnterInCar)
        .field("ExitfromCar", &PassangerAI::ExitfromCar)
        .field("CarPoint", &PassangerAI::CarPoint)
        .field("Speed", &PassangerAI::Speed)
        .field("CarPointDistance", &PassangerAI::CarPointDistance)
        .field("anim", &PassangerAI::anim)
        .field("taxicontrol", &PassangerAI::taxicontrol)
        .field("passangerSizeOrignal", &PassangerAI::passangerSizeOrignal)
        .field("navAgt", &PassangerAI::navAgt)
        .field("myCollider", &PassangerAI::myCollider)
        .field("rigidbdy", &PassangerAI::rigidbdy)
        .field("AfterDropDist", &PassangerAI::AfterDropDist)
        .field("audioSource", &PassangerAI::audioSource)
        .field("isdead", &PassangerAI::isdead)
        .field("iscallhey", &PassangerAI::iscallhey)
        .field("isbusted", &PassangerAI::isbusted)
        .field("Standing_point", &PassangerAI::Standing_point)
        .field("Standingpoint", &PassangerAI::Standingpoint)
        .field("ByeSound", &PassangerAI::ByeSound)
        .field("HeytexiSound", &PassangerAI::HeytexiSound);
    // The routines call "falseAnim" and "falseAnimExit" by name through invoke, so a rename has to
    // reach both places.
    d.op("playheyTaxi", &PassangerAI::playheyTaxi)
        .op("falseAnim", &PassangerAI::falseAnim)
        .op("falseAnimExit", &PassangerAI::falseAnimExit)
        .op("EnterCar", &PassangerAI::EnterCar)
        .op("ExitCar", &PassangerAI::ExitCar)
        .op("FalseDead", &PassangerAI::FalseDead);
}

// ---------------------------------------------------------------- frames

void PassangerAI::first_frame() {
    fetch_own(audioSource, object());
    fetch_own(anim, object());
    fetch_own(navAgt, object());
    fetch_own(myCollider, object());
    fetch_own(rigidbdy, object());
    // Recorded before any ride, so that ExitCar can put the scale back after the passenger has
    // been a child of the car.
    passangerSizeOrignal = object().local_scale();
    navAgt->set_enabled(false);
    Standingpoint = false;
}

// The flags are tested one by one, not as alternatives. When approach arrives it raises
// Standingpoint, so the holding step at the end already runs in that same frame.
void PassangerAI::update() {
    if (moveToCar) approach();
    if (EnterInCar) walk_to(taxicontrol->CarPointinside, "CarPointinside", Speed);
    if (ExitfromCar)
        walk_to(taxicontrol->CarPointoutside, "CarPointoutside", Speed - kExitSlowdown);
    if (Standingpoint) hold_at_standing_spot();
}

void PassangerAI::approach() {
    Object* point = scene_point(CarPoint, "CarPoint");
    if (!point) return;
    Vec3 target = point->position();
    step_toward(target, Speed);
    face(target);
    drop_physics();
    anim->set_bool("Walk", true);
    // Measured after this frame's step and in 3D, so a height difference between passenger and
    // point counts toward CarPointDistance.
    if (distance(object().position(), target) <= CarPointDistance) arrive(target);
}

void PassangerAI::arrive(Vec3 car_point) {
    Standingpoint = true;
    // Lowering the flag ends the approach, so one pick-up starts EnterCar once.
    moveToCar = false;
    anim->set_bool("Walk", false);
    face(car_point);
    hold_at_standing_spot();
    start(EnterCar());
}

void PassangerAI::hold_at_standing_spot() {
    if (Object* spot = standing_spot()) step_toward(spot->position(), Speed);
}

void PassangerAI::walk_to(const Ref<Object>& point, const char* what, float speed) {
    if (Object* p = scene_point(point, what)) step_toward(p->position(), speed);
}

void PassangerAI::step_toward(Vec3 target, float speed) {
    // The product is the longest step allowed: at speed 2 and a frame of 0.02 s it is 0.04 units,
    // and a nearer target is met exactly instead of being overshot.
    object().set_position(move_towards(object().position(), target, speed * delta_time()));
}

void PassangerAI::face(Vec3 target) {
    Vec3 dir = target - object().position();
    // Standing on the point there is no way to face; keep the heading.
    if (length(dir) > 0.0f) object().set_rotation(Quat::look_rotation(dir));
}

void PassangerAI::drop_physics() {
    // From the first approach frame on the passenger walks through the car.
    if (CapsuleCollider* c = myCollider.get_or_null()) engine().destroy(*c);
    // Runs on every approach frame, hence the null tests: a component that is already gone is
    // passed over.
    if (RigidBody* b = rigidbdy.get_or_null()) engine().destroy(*b);
}

// ---------------------------------------------------------------- hand-over

void PassangerAI::CarAtPickup(Ref<Object> car_point, Ref<TaxiControls> control) {
    CarPoint = car_point;
    taxicontrol = control;
    // No routine starts here. The flag makes update walk the passenger, and EnterCar follows on
    // arrival.
    moveToCar = true;
}

void PassangerAI::CarAtDrop(Ref<Object> car_point, Ref<TaxiControls> control) {
    CarPoint = car_point;
    taxicontrol = control;
    start(ExitCar());
}

void PassangerAI::CarBusted(Ref<Object> car_point, Ref<TaxiControls> control) {
    CarPoint = car_point;
    // ExitCar reads this only at its end, to leave out the dance. Nothing in this class lowers it
    // again.
    isbusted = true;
    taxicontrol = control;
    start(ExitCar());
}

void PassangerAI::playheyTaxi() {
    if (iscallhey) return;
    audioSource->play_one_shot(HeytexiSound);
    iscallhey = true;
}

void PassangerAI::falseAnim() {
    anim->set_bool("Enter", false);
    anim->set_bool("Exit", false);
}

void PassangerAI::falseAnimExit() {
    anim->set_bool("Exit", false);
}

// ---------------------------------------------------------------- routines

Routine PassangerAI::EnterCar() {
    // Counted from the start, holding ends at 1.5 s, "Enter" rises at 1.8 s, "OpenDoor" at 2.5 s,
    // the walk inside begins at 5.6 s and the ride at 8.6 s.
    co_await wait_real(1.5);
    Standingpoint = false;
    log("EnterCar");
    co_await wait_real(0.3);
    anim->set_bool("Enter", true);
    // Makes "Enter" a pulse of 0.1 s instead of a lasting state.
    invoke("falseAnim", 0.1);
    co_await wait_real(0.7);
    set_door("OpenDoor", true);
    co_await wait_real(0.1);
    set_door("OpenDoor", false);
    co_await wait_real(3);
    set_door("CloseDoor", true);
    EnterInCar = true;
    co_await wait_real(1);
    co_await wait_real(2);
    set_door("CloseDoor", false);
    ride_with_car();
    EnterInCar = false;
    co_await next_frame();
}

void PassangerAI::ride_with_car() {
    // Becoming a child of the car is also the sign by which Taxi_Shift sees that boarding is over.
    if (Object* point = scene_point(CarPoint, "CarPoint")) object().set_parent(point, true);
    // Ends the hold that the stop control put on the car at the pick-up. It runs even when
    // CarPoint is missing, so the car can still drive on.
    taxicontrol->car_body().set_kinematic(false);
}

Routine PassangerAI::ExitCar() {
    // Detached first, so the walk out and the restored scale no longer depend on the car. From
    // here "OpenDoor" rises at 0.7 s, the walk out lasts from 1.3 s to 4.6 s, and "CloseDoor"
    // rises at 2.6 s.
    object().set_parent(nullptr, true);
    anim->set_bool("Exit", true);
    invoke("falseAnimExit", 0.1);
    co_await wait_real(0.7);
    set_door("OpenDoor", true);
    co_await wait_real(0.1);
    co_await wait_real(0.5);
    ExitfromCar = true;
    object().set_local_scale(passangerSizeOrignal);
    set_door("OpenDoor", false);
    co_await wait_real(1.3);
    set_door("CloseDoor", true);
    co_await wait_real(2);
    set_door("CloseDoor", false);
    ExitfromCar = false;
    // The agent has been off since first_frame and comes on only after the leaving walk, which
    // sets the position directly.
    navAgt->set_enabled(true);
    if (!isbusted) anim->set_bool("Dance", true);
    co_await next_frame();
}

// ---------------------------------------------------------------- knock-down

void PassangerAI::on_collision_enter(const Collision& c) {
    Object* other = c.other.get_or_null();
    if (other && other->tag() == "Player") knock_down();
}

void PassangerAI::knock_down() {
    anim->set_bool("Dead", true);
    // Needs the rigid body, which the passenger has only until its approach begins.
    rigidbdy->set_kinematic(true);
    if (!isdead) start(FalseDead());
}

Routine PassangerAI::FalseDead() {
    co_await wait_real(0.1);
    anim->set_bool("Dead", false);
    isdead = true;
    co_await wait_real(3);
    co_await next_frame();
}

// ---------------------------------------------------------------- scene pieces

void PassangerAI::set_door(const char* flag, bool value) {
    if (Animator* door = door_animator()) door->set_bool(flag, value);
}

Animator* PassangerAI::door_animator() {
    Object* door = scene_point(taxicontrol->Door, "Door");
    if (!door) return nullptr;
    Animator* a = door->get<Animator>();
    // The door and its Animator are reported under different texts, so the log tells which of the
    // two is absent.
    if (!a) report_missing("an Animator on the door " + door->path());
    return a;
}

Object* PassangerAI::scene_point(const Ref<Object>& point, const char* what) {
    Object* p = point.get_or_null();
    if (!p) report_missing(std::string("the stop control's ") + what);
    return p;
}

Object* PassangerAI::standing_spot() {
    GameManager* gm = GameManager::Instance.get_or_null();
    if (!gm) {
        report_missing("a GameManager to tell the truck index");
        return nullptr;
    }
    int truck = gm->Truck;
    // The truck's index picks the entry: with three entries, Truck 2 takes the last one, while
    // Truck 3 or -1 gives null and is reported by its number.
    Object* spot = truck >= 0 && truck < Standing_point.count()
                       ? Standing_point.items()[truck].get_or_null()
                       : nullptr;
    if (!spot) report_missing("Standing_point entry " + std::to_string(truck));
    return spot;
}

void PassangerAI::report_missing(const std::string& what) {
    // The text itself is the key: insert gives false for one already in the set. Calls repeated
    // every frame thus report once, while another truck index makes a new text and a new report.
    if (!reported_.insert(what).second) return;
    engine().report_fault(this, "scene data", "no " + what + "; the passenger goes on without it");
}

}  // namespace hl
