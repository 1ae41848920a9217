/*
 * Walks the character by one index, count: each update steps toward that waypoint, turns to it and
 * only then tests arrival. The index rises by at most one per frame and stops at the last
 * waypoint, where the closing pose is applied again on later frames.
 */
#include "route/Player_AI.h"

#include "route/stepping.h"

namespace hl {

void Player_AI::describe(Describe<Player_AI>& d) {
    d.field("MoveToW", &Player_AI::MoveToW)
        .field("speed", &Player_AI::speed)
        .field("Distance", &Player_AI::Distance)
        .field("count", &Player_AI::count)
        .field("anim", &Player_AI::anim)
        .field("MoveTowords", &Player_AI::MoveTowords)
        .op("PrisnorMove", &Player_AI::PrisnorMove);
}

void Player_AI::first_frame() {
    if (!instance) instance = Ref<Player_AI>(this);
    anim = Ref<Animator>(object().get<Animator>(), "anim");
}

void Player_AI::update() {
    if (!has_route()) return;
    int last = MoveToW.count() - 1;
    step_toward(object(), MoveToW[count]->position(), speed, delta_time());
    anim->set_bool("Walk", true);
    face(object(), MoveToW[count]->position());
    if (distance_to(count) <= Distance && count < last) ++count;
    // Reads count after the increment above, so the last waypoint can be reached in the same frame
    // as the one before it. It has to follow the line that raises "Walk", because it lowers that
    // flag again.
    if (distance_to(count) <= Distance && count == last) {
        face(object(), MoveToW[0]->position());
        anim->set_bool("Walk", false);
        anim->set_bool("Go", true);
    }
}

void Player_AI::PrisnorMove() {
    MoveTowords = true;
}

// A walker without waypoints stands still; the scene is told once.
bool Player_AI::has_route() {
    if (!MoveToW.empty()) return true;
    if (!reported_empty_) log(hl::describe(*this) + ": no waypoints to walk");
    reported_empty_ = true;
    return false;
}

float Player_AI::distance_to(int waypoint) const {
    return distance(object().position(), MoveToW[waypoint]->position());
}

}  // namespace hl
