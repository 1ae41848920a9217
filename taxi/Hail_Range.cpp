/*
 * Polls the distance each frame until the car is in range, then latches itself off; without a
 * manager or truck it simply tries again next frame.
 */
#include "taxi/Hail_Range.h"

#include "level/GameManager.h"

namespace hl {

void Hail_Range::describe(Describe<Hail_Range>& d) {
    d.field("radius", &Hail_Range::radius)
        .field("onCarNear", &Hail_Range::onCarNear)
        .field("called", &Hail_Range::called);
}

void Hail_Range::update() {
    if (called) return;
    const GameManager* gm = GameManager::Instance.get_or_null();
    const Object* car = gm ? gm->Trucks.get_or_null() : nullptr;
    if (!car || distance(car->position(), object().position()) > radius) return;
    // Latched before the calls, so it already holds while they run.
    called = true;
    call_all(*this, onCarNear, "onCarNear");
}

}  // namespace hl
