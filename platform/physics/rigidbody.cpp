/*
 * Holds the component side of physics: the settings of rigid bodies and the shapes of colliders.
 * Setters store the value in the component first and then pass it on, to the live body for a
 * RigidBody or through reshape() for a collider, so components also work with no physics system
 * present. Enabling looks up the engine's PhysicsSystem and attaches to it; disabling detaches
 * through the stored system_. The system in turn reads the stored fields when it adds a body, and
 * calls shape() with the object's scale when it needs geometry.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_system.h"

namespace hl {

namespace {

Vec3 abs3(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float largest(Vec3 v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

}  // namespace

// ---------------------------------------------------------------- rigid body

void RigidBody::describe(Describe<RigidBody>& d) {
    d.field("mass", &RigidBody::mass)
        .field("useGravity", &RigidBody::use_gravity)
        .field("freezeRotation", &RigidBody::freeze_rotation)
        .field("isKinematic", &RigidBody::kinematic_)
        .field("drag", &RigidBody::drag_)
        .field("angularDrag", &RigidBody::angular_drag_)
        .field("centerOfMass", &RigidBody::center_of_mass);
}

// Copies the settings only. The body, the system and the velocities stay at their defaults,
// because two components sharing one body_ would both steer and remove the same body; the copy
// gets its own when it is attached.
RigidBody::RigidBody(const RigidBody& o)
    : Component(o),
      mass(o.mass),
      use_gravity(o.use_gravity),
      freeze_rotation(o.freeze_rotation),
      center_of_mass(o.center_of_mass),
      kinematic_(o.kinematic_),
      drag_(o.drag_),
      angular_drag_(o.angular_drag_) {}

// Both tests matter: an attached rigid body without solid colliders has a system_ but no body.
// Callers treat nullptr as "store only".
phys::World* RigidBody::live_world() const {
    return system_ && body_ != phys::kNoBody ? &system_->world() : nullptr;
}

// Records a changed setting under the object's path. The value is a number, so flags are passed as
// 1 or 0.
void RigidBody::journal(const char* field, double value) {
    engine()
        .journal()
        .event("body")
        .str("path", object().path())
        .str("field", field)
        .num("value", value);
}

void RigidBody::set_kinematic(bool k) {
    kinematic_ = k;
    // Cleared on a switch in either direction, so that a body added later does not start with a
    // velocity from before the switch.
    velocity_ = angular_velocity_ = Vec3{};
    if (phys::World* w = live_world()) w->set_kinematic(body_, k);
    journal("kinematic", k ? 1 : 0);
}

void RigidBody::set_drag(float d) {
    // Stored even when a live body takes the value, since rebuild() reads this field if it has to
    // add a new body.
    drag_ = d;
    if (phys::World* w = live_world()) w->set_drag(body_, d);
    journal("drag", d);
}

void RigidBody::set_angular_drag(float d) {
    angular_drag_ = d;
    if (phys::World* w = live_world()) w->set_angular_drag(body_, d);
    journal("angular_drag", d);
}

// rebuild() reads mass only when it first adds the body, so a live body learns of a new mass
// through this call.
void RigidBody::set_mass(float m) {
    mass = m;
    if (phys::World* w = live_world()) w->set_mass(body_, m);
}

void RigidBody::set_use_gravity(bool g) {
    use_gravity = g;
    if (phys::World* w = live_world()) w->set_use_gravity(body_, g);
}

void RigidBody::set_freeze_rotation(bool f) {
    freeze_rotation = f;
    if (phys::World* w = live_world()) w->set_freeze_rotation(body_, f);
}

// The world's value counts while there is a body, as velocity_ holds only what was last set and
// does not follow the simulation. Without a body a kinematic one reports zero, whatever was
// stored.
Vec3 RigidBody::velocity() const {
    if (phys::World* w = live_world()) return w->velocity(body_);
    return kinematic_ ? Vec3{} : velocity_;
}

void RigidBody::set_velocity(Vec3 v) {
    // Kept as the starting velocity in case the body is yet to be added.
    velocity_ = v;
    if (phys::World* w = live_world()) w->set_velocity(body_, v);
}

Vec3 RigidBody::angular_velocity() const {
    if (phys::World* w = live_world()) return w->angular_velocity(body_);
    return kinematic_ ? Vec3{} : angular_velocity_;
}

void RigidBody::set_angular_velocity(Vec3 w) {
    angular_velocity_ = w;
    if (phys::World* world = live_world()) world->set_angular_velocity(body_, w);
}

void RigidBody::add_force(Vec3 f) {
    // Unlike a velocity, a force given while there is no live body is dropped, not kept for later.
    if (phys::World* w = live_world()) w->add_force(body_, f);
}

void RigidBody::add_impulse(Vec3 j) {
    if (phys::World* w = live_world()) w->add_impulse(body_, j);
}

void RigidBody::on_enable() {
    // Without a physics system nothing happens here; one created later picks up active components
    // in its constructor.
    if (PhysicsSystem* s = PhysicsSystem::of(engine())) s->attach(*this);
}

void RigidBody::on_disable() {
    // Uses the stored pointer and not a fresh lookup: a system that was destroyed has set it to
    // null.
    if (system_) system_->detach(*this);
}

// ---------------------------------------------------------------- colliders

void Collider::set_center(Vec3 c) {
    center = c;
    changed();
}

void Collider::set_trigger(bool t) {
    is_trigger = t;
    changed();
}

void Collider::changed() {
    // The new value must be stored before this call, because reshape() reads the fields. An
    // unattached collider needs nothing, as attaching builds its shape from the current values.
    if (system_) system_->reshape(*this);
}

void Collider::on_enable() {
    if (PhysicsSystem* s = PhysicsSystem::of(engine())) s->attach(*this);
}

void Collider::on_disable() {
    if (system_) system_->detach(*this);
}

void BoxCollider::describe(Describe<BoxCollider>& d) {
    d.field("isTrigger", &BoxCollider::is_trigger)
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size);
}

phys::Shape BoxCollider::shape(Vec3 s, bool) const {
    // The box is given by half its size: a size of (2, 4, 6) at scale (1, 1, 2) becomes (1, 2, 6).
    // Taking the absolute value lets a negative size count as positive.
    return phys::Shape::box(abs3(hl::scale(size, s)) * 0.5f, hl::scale(center, s));
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
    d.field("isTrigger", &SphereCollider::is_trigger)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
}

phys::Shape SphereCollider::shape(Vec3 s, bool) const {
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 3, 2) gives
    // 1.5.
    return phys::Shape::sphere(radius * largest(s), hl::scale(center, s));
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    d.field("isTrigger", &CapsuleCollider::is_trigger)
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height);
}

phys::Shape CapsuleCollider::shape(Vec3 s, bool) const {
    // The capsule stands along y, so its radius follows the larger of x and z and its height
    // follows y: radius 0.5 and height 2 at scale (2, 3, 1) give 1 and 6.
    float r = radius * std::max(std::fabs(s.x), std::fabs(s.z));
    return phys::Shape::capsule(r, height * std::fabs(s.y), hl::scale(center, s));
}

void MeshCollider::describe(Describe<MeshCollider>& d) {
    d.field("isTrigger", &MeshCollider::is_trigger)
        .field("center", &MeshCollider::center)
        .field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles)
        .field("convex", &MeshCollider::convex)
        .prepare(&MeshCollider::build_ahead);
}

void MeshCollider::build_ahead(MeshCollider& prototype) {
    // Built at unit scale from the unmoving shape. A convex collider is left out because shape()
    // then returns a hull, which does not use ahead_.
    if (!prototype.convex) prototype.ahead_ = phys::build_ahead(prototype.shape({1, 1, 1}, false));
}

phys::Shape MeshCollider::shape(Vec3 s, bool moving) const {
    std::vector<Vec3> points;
    points.reserve(vertices.size());
    for (Vec3 v : vertices) points.push_back(hl::scale(v, s));
    // Under a rigid body even a mesh not marked convex becomes its hull, so hollows in it are
    // filled there; as a lone collider it keeps its triangles.
    if (convex || moving) return phys::Shape::convex_hull(std::move(points), hl::scale(center, s));
    phys::Shape mesh =
        phys::Shape::mesh(std::move(points), triangles.items(), hl::scale(center, s));
    // It serves only while the mesh is still the one it was built from.
    mesh.ahead = ahead_;
    return mesh;
}

void TerrainCollider::describe(Describe<TerrainCollider>& d) {
    d.field("isTrigger", &TerrainCollider::is_trigger)
        .field("center", &TerrainCollider::center)
        .field("columns", &TerrainCollider::columns)
        .field("rows", &TerrainCollider::rows)
        .field("spacing", &TerrainCollider::spacing)
        .field("heights", &TerrainCollider::heights)
        .prepare(&TerrainCollider::build_ahead);
}

void TerrainCollider::build_ahead(TerrainCollider& prototype) {
    prototype.ahead_ = phys::build_ahead(prototype.shape({1, 1, 1}, false));
}

phys::Shape TerrainCollider::shape(Vec3 s, bool) const {
    std::vector<float> h;
    h.reserve(heights.size());
    // Heights follow the y scale and the grid spacing follows x: at scale (2, 4, 2) a height of 3
    // becomes 12 and a spacing of 5 becomes 10.
    for (float v : heights) h.push_back(v * s.y);
    phys::Shape out =
        phys::Shape::heightfield(columns, rows, spacing * std::fabs(s.x), std::move(h));
    out.center = hl::scale(center, s);
    out.ahead = ahead_;
    return out;
}

// Makes the component classes known to the registry. Collider, the shared base, is not added
// itself; a new kind of collider needs its own line here.
void register_physics_classes() {
    Registry& r = Registry::get();
    r.add<RigidBody>();
    r.add<BoxCollider>();
    r.add<SphereCollider>();
    r.add<CapsuleCollider>();
    r.add<MeshCollider>();
    r.add<TerrainCollider>();
}

}  // namespace hl
