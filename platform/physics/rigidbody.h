// Rigid body and collider components as scripts see them. The physics system
// (physics_system.h) keeps a Bullet body for each active collider and reads
// and writes these components every fixed step.
//
// Drag follows one formula, applied every fixed step:
//   v <- v * max(0, 1 - drag * dt),  w <- w * max(0, 1 - angular_drag * dt).
#pragma once

#include "platform/core/engine.h"

namespace hl {

class RigidBody : public Component {
public:
    static constexpr const char* kTypeName = "Rigidbody";
    static void describe(Describe<RigidBody>& d);

    float mass = 1.0f;
    bool use_gravity = true;
    bool freeze_rotation = false;

    bool is_kinematic() const { return kinematic_; }
    /// Holding (true) stops the body dead where it is; releasing (false)
    /// lets physics move it again, starting from rest. Journaled as `body`.
    void set_kinematic(bool k);
    float drag() const { return drag_; }
    void set_drag(float d);
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float d);

    Vec3 velocity() const { return velocity_; }
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const { return angular_velocity_; }
    void set_angular_velocity(Vec3 w);
    /// Adds a force (newtons) for the next step.
    void add_force(Vec3 f) { force_ += f; }

    // State the physics system owns.
    Vec3 force_{};
    Vec3 velocity_{}, angular_velocity_{};
    bool velocity_dirty_ = false;
    bool kinematic_dirty_ = false;

private:
    void journal(const char* field, double value);
    bool kinematic_ = false;
    float drag_ = 0.0f, angular_drag_ = 0.05f;
};

/// Shared collider settings.
class Collider : public Component {
public:
    bool is_trigger = false;
    Vec3 center{};
    /// Raised when a script changes the shape so the body is rebuilt.
    bool shape_dirty_ = false;
};

class BoxCollider : public Collider {
public:
    static constexpr const char* kTypeName = "BoxCollider";
    static void describe(Describe<BoxCollider>& d);
    Vec3 size{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    static constexpr const char* kTypeName = "SphereCollider";
    static void describe(Describe<SphereCollider>& d);
    float radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    static constexpr const char* kTypeName = "CapsuleCollider";
    static void describe(Describe<CapsuleCollider>& d);
    float radius = 0.5f;
    float height = 2.0f;
    /// Moves the capsule's centre (local to the object); the body follows at
    /// the next step.
    void set_center(Vec3 c) {
        center = c;
        shape_dirty_ = true;
    }
};

}  // namespace hl
