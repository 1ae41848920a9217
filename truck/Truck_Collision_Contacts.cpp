// The truck's solid contacts: the finish object completes the level, a crash
// object counts a penalty and leaves a spinning marker on the road, and a
// pedestrian falls. None of the rules removes the other object, so every new
// contact runs its rule again.
#include <cmath>
#include <string>

#include "level/GameManager.h"
#include "platform/anim/animator.h"
#include "platform/packs/packs.h"
#include "platform/physics/physics_system.h"
#include "truck/Truck_Collision.h"

namespace hl {

namespace {

// Crash markers stand this high above the ground under the crash object, so
// that one on a raised road is not buried in it; with no ground found there,
// at this height.
constexpr float kMarkerHeight = 3.0f;
// The ground is looked for from this far above the crash object's origin
// down to this far below it.
constexpr float kGroundSearchUp = 2.0f;
constexpr float kGroundSearchDown = 200.0f;
constexpr float kMarkerLifeSeconds = 15.0f;
constexpr float kMarkerSpinDegPerSecond = 100.0f;
// The "Parking" music, paused by the finish.
constexpr int kParkingMusic = 1;
// Where a fallen pedestrian's capsule sits, in its own space.
constexpr Vec3 kFallenCapsuleCenter{0.0f, 1.8f, 0.0f};

}  // namespace

void Truck_Collision::on_collision_enter(const Collision& c) {
    Object& other = *c.other;
    const std::string tag = other.tag();
    if (tag == "__Finish") finish_contact();
    if (tag == "_Hit") crash_contact(other);
    if (tag == "People_Hit") pedestrian_contact(other);
}

// A second touch celebrates again; the level completes once.
void Truck_Collision::finish_contact() {
    gm().Gp_Music[kParkingMusic]->pause();
    gm().Win_Sound->play();
    gm().Camera_Truck[Truck]->set_active(true);
    gm().Confetti_Pack[Truck]->set_active(true);
    gm().brake_down_For_Finish();
}

// The ground under the crash object: the first static collider below it,
// passing through the object itself and anything that moves.
float Truck_Collision::marker_height(const Object& other) {
    const Vec3 p = other.position();
    if (PhysicsSystem* physics = PhysicsSystem::of(engine()))
        if (auto hit = physics->raycast_static(p + Vec3{0.0f, kGroundSearchUp, 0.0f},
                                               p - Vec3{0.0f, kGroundSearchDown, 0.0f}, &other))
            return hit->point.y + kMarkerHeight;
    return kMarkerHeight;
}

void Truck_Collision::crash_contact(Object& other) {
    const Vec3 at{other.position().x, marker_height(other), other.position().z};
    Object& marker = engine().copy(*PArticle_1, at, Quat::identity());
    warn_and_count();
    // Restarting the shared clock restarts every marker still spinning.
    elapsedTime = 0.0f;
    start(RotateObjectCoroutine(Ref<Object>(&marker, "crash marker")));
    start(Warning());
    tell_penalty("Crash");
}

void Truck_Collision::pedestrian_contact(Object& other) {
    gm().Ouch_Sound->play();
    other.require<Animator>("People_Hit").set_bool("Dying", true);
    other.require<Walker>("People_Hit").set_enabled(false);
    other.require<CapsuleCollider>("People_Hit").set_center(kFallenCapsuleCenter);
}

// Every running marker adds its frame time to the shared clock, so n markers
// age n times as fast and all of them bob in step.
Routine Truck_Collision::RotateObjectCoroutine(Ref<Object> obj) {
    const Vec3 rest = obj->position();
    obj->set_active(true);
    while (elapsedTime < kMarkerLifeSeconds) {
        const float dt = delta_time();
        const Quat spin = Quat::axis_angle(Vec3::up(), kMarkerSpinDegPerSecond * dt * kDeg2Rad);
        obj->set_rotation(obj->rotation() * spin);
        elapsedTime += dt;
        const float bob = heightRange * std::sin(elapsedTime * positionSpeed);
        // An animation, not a placement: moved quietly like any animated object.
        obj->set_position_quiet(rest + Vec3{0.0f, bob, 0.0f});
        co_await next_frame();
    }
    // Hidden, not destroyed: the copies stay until the scene is left.
    obj->set_active(false);
}

}  // namespace hl
