#include "platform/physics/rigidbody.h"

namespace hl {

void RigidBody::describe(Describe<RigidBody>& d) {
    d.field("mass", &RigidBody::mass)
        .field("useGravity", &RigidBody::use_gravity)
        .field("freezeRotation", &RigidBody::freeze_rotation)
        .field("isKinematic", &RigidBody::kinematic_)
        .field("drag", &RigidBody::drag_)
        .field("angularDrag", &RigidBody::angular_drag_);
}

void RigidBody::journal(const char* field, double value) {
    engine().journal().event("body").str("path", object().path()).str("field", field).num("value", value);
}

void RigidBody::set_kinematic(bool k) {
    kinematic_ = k;
    kinematic_dirty_ = true;
    velocity_ = angular_velocity_ = Vec3{};
    velocity_dirty_ = true;
    journal("kinematic", k ? 1 : 0);
}

void RigidBody::set_drag(float d) {
    drag_ = d;
    journal("drag", d);
}

void RigidBody::set_angular_drag(float d) {
    angular_drag_ = d;
    journal("angular_drag", d);
}

void RigidBody::set_velocity(Vec3 v) {
    velocity_ = v;
    velocity_dirty_ = true;
}

void RigidBody::set_angular_velocity(Vec3 w) {
    angular_velocity_ = w;
    velocity_dirty_ = true;
}

void BoxCollider::describe(Describe<BoxCollider>& d) {
    d.field("isTrigger", &BoxCollider::is_trigger).field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
    d.field("isTrigger", &SphereCollider::is_trigger)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    d.field("isTrigger", &CapsuleCollider::is_trigger)
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height);
}

}  // namespace hl
