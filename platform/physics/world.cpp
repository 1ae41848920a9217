// Bodies of the physics world: creation, holding and releasing, transforms,
// velocities and forces. Stepping and events live in world_step.cpp.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/physics/bullet_world.h"

namespace hl::phys {

// Keeps a table of bodies, each tying its settings to one Bullet object, and passes every change
// on to Bullet. A body's id is its slot number plus one, and it is in the Bullet world only
// between insert and extract. Callers speak in object poses; body_to_object adds the shape's
// offset on the way in, and position and rotation remove it on the way out. The lists of moving
// bodies and triggers are derived from the table: insert and extract mark them dirty, and
// rebuild_lists has to run before a step reads them. During a step, StepWorld and MovingIslands
// visit just the moving bodies instead of every object.
int Body::group() const {
    if (trigger) return kGroupSensor;
    if (motion == Motion::Static) return kGroupStatic;
    return kGroupDynamic;
}

// Bullet pairs two objects only if each one's mask accepts the other's group. So triggers meet
// neither static geometry nor each other, while a held body still meets triggers, being in the
// dynamic group.
int Body::mask() const {
    if (trigger) return kGroupDynamic;
    if (motion == Motion::Static)
        return btBroadphaseProxy::AllFilter & ~(kGroupStatic | kGroupSensor);
    return btBroadphaseProxy::AllFilter;
}

namespace {

void on_pre_tick(btDynamicsWorld* w, btScalar dt) {
    // The world's user pointer is the Impl that registered this callback in its constructor.
    static_cast<World::Impl*>(w->getWorldUserInfo())->pre_tick(dt);
}

void zero_motion(btRigidBody& rb) {
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    // Bullet keeps a second pair of velocities for interpolation; left alone, they would carry the
    // old motion on. clearForces also drops forces still waiting for the next step.
    rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
}

btVector3 gravity_of(const Body& b, const WorldConfig& cfg) {
    return b.use_gravity ? to_bt(cfg.gravity) : btVector3(0, 0, 0);
}

/// Infinite mass for the solver, without Bullet's static flag that
/// setMassProps(0) raises: the body stays kinematic.
void make_kinematic(btRigidBody& rb) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                         ~btCollisionObject::CF_STATIC_OBJECT);
    rb.updateInertiaTensor();
    // A held body must not fall asleep, since saveKinematicState passes over sleepers.
    rb.forceActivationState(DISABLE_DEACTIVATION);
}

void make_dynamic(Body& b, const WorldConfig& cfg) {
    btRigidBody& rb = *b.rigid();
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setMassProps(b.mass, b.inertia);
    rb.updateInertiaTensor();
    // setGravity turns the acceleration into a force using the current mass, so it comes after
    // setMassProps.
    rb.setGravity(gravity_of(b, cfg));
    // Forced, because setActivationState does nothing once a body is in DISABLE_DEACTIVATION,
    // which is where make_kinematic leaves it.
    rb.forceActivationState(b.always_awake ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rb.setDeactivationTime(0);
}

void check_finite(Vec3 v, const char* what) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw std::invalid_argument(std::string("physics: ") + what + " must be finite");
}

}  // namespace

World::Impl::Impl(WorldConfig c) : cfg(c) {
    // StepWorld reads this very vector during a step, so rebuild_lists refills it in place.
    world = std::make_unique<StepWorld>(&dispatcher, &broadphase, &solver, &collision_config,
                                        dynamic_bodies);
    world->setGravity(to_bt(cfg.gravity));
    // Without this callback Bullet's ghost objects, used for triggers, would not record what
    // overlaps them.
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_callback);
    // Static geometry and trigger volumes keep their bounding boxes until moved
    // (set_transform refreshes them), which halves the cost of a step.
    world->setForceUpdateAllAabbs(false);
    // The last argument asks for the call before each internal step, not after it.
    world->setInternalTickCallback(on_pre_tick, this, true);
}

StepWorld::StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                     btConstraintSolver* solver, btCollisionConfiguration* config,
                     const std::vector<Body*>& moving)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), moving_(moving) {
    // Bullet frees the island finder it owns with btAlignedFree.
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    // The new manager walks `order_`, which internalSingleStepSimulation fills before Bullet's
    // step calls on it.
    m_islandManager = new (btAlignedAlloc(sizeof(MovingIslands), 16)) MovingIslands(order_);
}

void StepWorld::order_moving(std::vector<btCollisionObject*>& out, bool awake_only) const {
    out.clear();
    for (Body* b : moving_)
        if (!awake_only || b->object->isActive()) out.push_back(b->object.get());
    // The moving list is in id order, but Bullet's array is not once something has been removed:
    // taking A out of A, B, C puts C in the first slot, giving C, B. Sorting by array index
    // restores Bullet's order.
    std::sort(out.begin(), out.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
}

// Lets Bullet work out a held body's velocity from how far it was moved since the last step.
// Static objects have none, so the moving list is enough.
void StepWorld::saveKinematicState(btScalar dt) {
    for (Body* b : moving_) {
        btRigidBody* rb = b->rigid();
        if (rb && rb->getActivationState() != ISLAND_SLEEPING && rb->isKinematicObject())
            rb->saveKinematicState(dt);
    }
}

void StepWorld::internalSingleStepSimulation(btScalar dt) {
    // Sleeping bodies are included, since the islands need an index for each dynamic body. This
    // has to come before the base step, which runs the island code.
    order_moving(order_, false);
#ifndef NDEBUG
    // What the islands leave out is static (or kinematic, and then on the
    // list) and carries the marks Bullet would give it.
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        const btCollisionObject* o = m_collisionObjects[i];
        if (std::find(order_.begin(), order_.end(), o) != order_.end()) continue;
        // Fires if a moving body is in Bullet's world but not in the list, for example when
        // rebuild_lists has not run since an insert.
        assert(o->isStaticObject() && !o->isActive());
        assert(o->getIslandTag() == -1 && o->getCompanionId() < 0 && o->getHitFraction() == 1);
    }
#endif
    btDiscreteDynamicsWorld::internalSingleStepSimulation(dt);
}

void StepWorld::updateAabbs() {
    if (getForceUpdateAllAabbs()) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    // Bullet refreshes them in the order of its own array; the broadphase's
    // lists, and so the order of pairs, follow that order.
    order_moving(awake_, true);
#ifndef NDEBUG
    int active = 0;
    for (int i = 0; i < m_collisionObjects.size(); ++i) active += m_collisionObjects[i]->isActive();
    // An awake object outside the moving list would keep an outdated box, so the two counts must
    // agree.
    assert(active == static_cast<int>(awake_.size()));
#endif
    for (btCollisionObject* o : awake_) updateSingleAabb(o);
}

void MovingIslands::updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) {
    int index = 0;
    for (btCollisionObject* o : moving_) {
        // Dynamic bodies get consecutive tags that serve as their union-find elements. A dynamic,
        // a held and another dynamic body give tags 0 and 1 and an index of 2; the held one must
        // not join islands together.
        if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
        o->setCompanionId(-1);
        o->setHitFraction(1);
    }
    // The elements must exist before findUnions merges those of touching bodies by their tags.
    initUnionFind(index);
    findUnions(dispatcher, world);
}

void MovingIslands::storeIslandActivationState(btCollisionWorld*) {
    int index = 0;
    for (btCollisionObject* o : moving_) {
        if (!o->isStaticOrKinematicObject()) {
            // Counts through the list exactly as updateActivationState did, so `moving_` must not
            // change between the two calls.
            o->setIslandTag(getUnionFind().find(index));
            // From here on Bullet reads this size field as the body's place in its object array,
            // so it takes the world index and not the position in this list.
            getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
            o->setCompanionId(-1);
            ++index;
        } else {
            o->setIslandTag(-1);
            o->setCompanionId(-2);
        }
    }
}

World::Impl::~Impl() {
    // Bullet's world holds raw pointers to the objects, so they are taken out before the bodies
    // that own them are destroyed.
    for (auto& b : bodies)
        if (b && b->in_world) extract(*b);
    bodies.clear();
    world.reset();
}

Body* World::Impl::find(BodyId id) const {
    // Ids start at 1, so zero and negative values find nothing. A removed body leaves an empty
    // slot, for which this also returns null.
    if (id <= 0 || static_cast<std::size_t>(id) > bodies.size()) return nullptr;
    return bodies[static_cast<std::size_t>(id) - 1].get();
}

// The throwing lookup behind the public methods: an unknown or removed id raises
// std::out_of_range, whereas find returns null.
Body& World::Impl::body(BodyId id) const {
    Body* b = find(id);
    if (!b) throw std::out_of_range("physics: no body with id " + std::to_string(id));
    return *b;
}

btTransform World::Impl::body_to_object(const Body& b, Vec3 p, Quat q) const {
    // The offset is applied on the right, so it turns with the object. position and rotation undo
    // exactly this product.
    return btTransform(to_bt(q.normalized()), to_bt(p)) * b.shape.offset;
}

void World::Impl::insert(Body& b) {
    if (btRigidBody* rb = b.rigid()) {
        // Adding comes first because Bullet may set the world's gravity on the body here;
        // make_dynamic then sets the body's own.
        world->addRigidBody(rb, b.group(), b.mask());
        if (b.motion != Motion::Static) {
            if (b.kinematic)
                make_kinematic(*rb);
            else
                make_dynamic(b, cfg);
        }
    } else {
        world->addCollisionObject(b.object.get(), b.group(), b.mask());
        // A volume never moves by itself; set_transform refreshes its box.
        b.object->setActivationState(ISLAND_SLEEPING);
    }
    b.in_world = true;
    lists_dirty = true;
}

// `keep_pairs` skips forget, for set_shape, which takes the body out only to swap its shape and
// puts it straight back.
void World::Impl::extract(Body& b, bool keep_pairs) {
    if (btRigidBody* rb = b.rigid())
        world->removeRigidBody(rb);
    else
        world->removeCollisionObject(b.object.get());
    b.in_world = false;
    lists_dirty = true;
    if (!keep_pairs) forget(b.id);
}

void World::Impl::rebuild_lists() {
    dynamic_bodies.clear();
    triggers.clear();
    for (auto& b : bodies) {
        if (!b || !b->in_world) continue;
        // Triggers are tested first because add stores them as static. Disabled bodies are in
        // neither list, and both lists follow id order.
        if (b->trigger)
            triggers.push_back(b.get());
        else if (b->motion != Motion::Static)
            dynamic_bodies.push_back(b.get());
    }
    lists_dirty = false;
}

void World::Impl::pre_tick(btScalar dt) {
    // Drag comes before the hooks, so a velocity that a hook sets is not damped until the next
    // step.
    apply_drag(dt);
    for (PreStep* p : pre_steps) p->pre_step(dt);
}

void World::Impl::apply_drag(btScalar dt) {
    for (Body* b : dynamic_bodies) {
        if (b->kinematic || (b->drag <= 0 && b->angular_drag <= 0)) continue;
        btRigidBody* rb = b->rigid();
        if (b->drag > 0)
            rb->setLinearVelocity(rb->getLinearVelocity() * std::max(0.0f, 1.0f - b->drag * dt));
        if (b->angular_drag > 0)
            rb->setAngularVelocity(rb->getAngularVelocity() *
                                   std::max(0.0f, 1.0f - b->angular_drag * dt));
    }
}

World::World(WorldConfig cfg) : impl_(std::make_unique<Impl>(cfg)) {}
World::~World() = default;

namespace {

void check_shape_fits(const Shape& shape, Motion motion, bool trigger) {
    bool concave = shape.kind == Shape::Kind::Mesh || shape.kind == Shape::Kind::Heightfield;
    // A held body may use a mesh but not a heightfield, and a trigger may use either. Parts of a
    // compound are checked by the same rules, at any depth.
    if (concave && motion == Motion::Dynamic && !trigger)
        throw std::invalid_argument(
            "physics: a mesh or heightfield cannot be dynamic; use a convex hull");
    if (shape.kind == Shape::Kind::Heightfield && motion != Motion::Static && !trigger)
        throw std::invalid_argument("physics: a heightfield must be static");
    for (const ShapePart& part : shape.parts) check_shape_fits(part.shape, motion, trigger);
}

}  // namespace

BodyId World::add(const BodyDesc& d) {
    // The checks and build_shape throw before the body joins the table, so a refused description
    // leaves the world as it was.
    check_shape_fits(d.shape, d.motion, d.trigger);
    if (d.motion != Motion::Static && !d.trigger && !(d.mass > 0 && std::isfinite(d.mass)))
        throw std::invalid_argument("physics: a moving body needs a positive mass");
    check_finite(d.position, "position");

    auto b = std::make_unique<Body>();
    b->id = static_cast<BodyId>(impl_->bodies.size() + 1);
    b->desc = d.shape;
    b->shape = build_shape(d.shape);
    b->trigger = d.trigger;
    // Triggers count as static whatever the description asks, which keeps them out of the moving
    // list.
    b->motion = d.trigger ? Motion::Static : d.motion;
    b->kinematic = d.motion == Motion::Kinematic && !d.trigger;
    b->enabled = d.enabled;
    b->always_awake = d.always_awake;
    b->use_gravity = d.use_gravity;
    b->freeze_rotation = d.freeze_rotation;
    // A kinematic body keeps its real mass here, ready for make_dynamic when it is released.
    b->mass = b->motion == Motion::Static ? 0.0f : d.mass;
    b->drag = d.drag;
    b->angular_drag = d.angular_drag;

    // Has to follow build_shape, which is what sets the offset.
    btTransform t = impl_->body_to_object(*b, d.position, d.rotation);
    if (d.trigger) {
        auto ghost = std::make_unique<btGhostObject>();
        ghost->setCollisionShape(b->shape.root);
        ghost->setCollisionFlags(ghost->getCollisionFlags() |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                 btCollisionObject::CF_STATIC_OBJECT);
        ghost->setWorldTransform(t);
        b->object = std::move(ghost);
    } else {
        if (b->motion != Motion::Static) b->shape.root->calculateLocalInertia(b->mass, b->inertia);
        // The rigid body takes its starting pose from this motion state, and both have to live as
        // long as the body.
        b->motion_state = std::make_unique<btDefaultMotionState>(t);
        btRigidBody::btRigidBodyConstructionInfo ci(b->mass, b->motion_state.get(), b->shape.root,
                                                    b->inertia);
        ci.m_friction = d.friction;
        ci.m_restitution = d.restitution;
        auto rb = std::make_unique<btRigidBody>(ci);
        // Without this flag Bullet would give the body the world's gravity each time it is added.
        if (!b->use_gravity) rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (b->freeze_rotation) rb->setAngularFactor(0);
        b->object = std::move(rb);
    }
    // Leads from a Bullet object back to its body id.
    b->object->setUserIndex(b->id);
    // Taken before the move below empties `b`; the body itself stays at the same address.
    Body& ref = *b;
    impl_->bodies.push_back(std::move(b));
    if (ref.enabled) impl_->insert(ref);
    return ref.id;
}

void World::remove(BodyId id) {
    Body& b = impl_->body(id);
    // Bullet must let go of the object before it is destroyed. The slot stays in the table, so the
    // ids of other bodies do not shift.
    if (b.in_world) impl_->extract(b);
    impl_->bodies[static_cast<std::size_t>(id) - 1].reset();
}

bool World::valid(BodyId id) const {
    return impl_->find(id) != nullptr;
}

std::size_t World::body_count() const {
    std::size_t n = 0;
    for (auto& b : impl_->bodies) n += b ? 1 : 0;
    return n;
}

void World::set_enabled(BodyId id, bool enabled) {
    Body& b = impl_->body(id);
    if (b.enabled == enabled) return;
    b.enabled = enabled;
    if (enabled) {
        // A moving body comes back at rest; velocity and forces from before it was disabled are
        // dropped.
        if (btRigidBody* rb = b.rigid(); rb && b.moving()) zero_motion(*rb);
        impl_->insert(b);
    } else {
        impl_->extract(b);
    }
}

bool World::enabled(BodyId id) const {
    return impl_->body(id).enabled;
}

void World::set_kinematic(BodyId id, bool kinematic) {
    Body& b = impl_->body(id);
    btRigidBody* rb = b.rigid();
    // Triggers and static geometry cannot be held or released; the call does nothing for them.
    if (!rb || b.motion == Motion::Static) return;
    b.kinematic = kinematic;
    // Done in both directions, so a released body starts from rest.
    zero_motion(*rb);
    if (kinematic) {
        make_kinematic(*rb);
        // Bullet reads a kinematic body's place from its motion state every step.
        rb->setInterpolationWorldTransform(rb->getWorldTransform());
        b.motion_state->setWorldTransform(rb->getWorldTransform());
    } else {
        make_dynamic(b, impl_->cfg);
    }
    impl_->lists_dirty = true;
}

bool World::kinematic(BodyId id) const {
    return impl_->body(id).kinematic;
}
bool World::dynamic(BodyId id) const {
    return impl_->body(id).moving();
}
bool World::trigger(BodyId id) const {
    return impl_->body(id).trigger;
}

void World::set_mass(BodyId id, float mass) {
    Body& b = impl_->body(id);
    // A mass that is zero, negative, infinite or NaN is ignored without an error, and the old one
    // stays.
    if (b.motion == Motion::Static || !(mass > 0 && std::isfinite(mass))) return;
    b.mass = mass;
    b.shape.root->calculateLocalInertia(mass, b.inertia);
    // While the body is held only the stored values change, as real mass props would let the
    // solver push it. make_dynamic applies them on release.
    if (!b.kinematic) {
        b.rigid()->setMassProps(mass, b.inertia);
        b.rigid()->updateInertiaTensor();
    }
}

float World::mass(BodyId id) const {
    return impl_->body(id).mass;
}
void World::set_drag(BodyId id, float drag) {
    // Only stored; apply_drag reads it at the next step, so nothing has to be passed to Bullet.
    impl_->body(id).drag = drag;
}
float World::drag(BodyId id) const {
    return impl_->body(id).drag;
}
void World::set_angular_drag(BodyId id, float drag) {
    impl_->body(id).angular_drag = drag;
}
float World::angular_drag(BodyId id) const {
    return impl_->body(id).angular_drag;
}

void World::set_freeze_rotation(BodyId id, bool freeze) {
    Body& b = impl_->body(id);
    b.freeze_rotation = freeze;
    if (btRigidBody* rb = b.rigid()) {
        rb->setAngularFactor(freeze ? 0.0f : 1.0f);
        // The zero factor only stops new spin from being added; spin the body already has must be
        // cleared separately.
        if (freeze) rb->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void World::set_use_gravity(BodyId id, bool use) {
    Body& b = impl_->body(id);
    b.use_gravity = use;
    btRigidBody* rb = b.rigid();
    if (!rb) return;
    int flags = rb->getFlags();
    // The flag covers later insertions, when Bullet would otherwise hand out world gravity again;
    // setGravity below covers the present.
    rb->setFlags(use ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
    if (b.moving()) {
        rb->setGravity(gravity_of(b, impl_->cfg));
        // A sleeping body would not notice the change and would stay where it rests.
        rb->activate(true);
    }
}

void World::set_center(BodyId id, Vec3 center) {
    Body& b = impl_->body(id);
    check_finite(center, "centre");
    // Read before the centre changes, because position takes out the current offset. For a static
    // mesh at (5, 0, 0) whose centre goes from 0 to (1, 0, 0), reading afterwards would give 4
    // instead of 5.
    Vec3 p = position(id);
    Quat q = rotation(id);
    bool was_in = b.in_world;
    if (!move_center(b.shape, b.desc, center)) {
        // A bare shape has nowhere to put a centre: rebuild it with one.
        if (was_in) impl_->extract(b);
        Shape s = b.desc;
        s.center = center;
        b.shape = build_shape(s);
        b.object->setCollisionShape(b.shape.root);
    } else if (was_in) {
        impl_->world->updateSingleAabb(b.object.get());
    }
    b.desc.center = center;
    if (btRigidBody* rb = b.rigid(); rb && b.motion != Motion::Static) {
        // Inertia depends on where the shape sits relative to the body's origin, so a moved centre
        // needs a new value.
        b.shape.root->calculateLocalInertia(b.mass, b.inertia);
        if (!b.kinematic) {
            rb->setMassProps(b.mass, b.inertia);
            rb->updateInertiaTensor();
        }
    }
    if (!b.in_world && was_in) impl_->insert(b);
    // Puts the object back at its old pose using the new offset, and refreshes its bounding box if
    // it is in the world.
    set_transform(id, p, q);
}

void World::set_shape(BodyId id, const Shape& shape) {
    Body& b = impl_->body(id);
    // A held body is checked as a dynamic one, since it may be released later. So a mesh is
    // refused here even for a body that add accepted as kinematic.
    check_shape_fits(shape, b.kinematic ? Motion::Dynamic : b.motion, b.trigger);
    Vec3 p = position(id);
    Quat q = rotation(id);
    // Built on the side first: if it throws, the body still has its old shape and is still in the
    // world.
    ShapeStore fresh = build_shape(shape);
    bool was_in = b.in_world;
    if (was_in) impl_->extract(b, true);
    // The object is pointed at the new shape before the old store is freed by the next line.
    b.object->setCollisionShape(fresh.root);
    b.shape = std::move(fresh);
    b.desc = shape;
    if (btRigidBody* rb = b.rigid(); rb && b.motion != Motion::Static) {
        b.shape.root->calculateLocalInertia(b.mass, b.inertia);
        if (!b.kinematic) {
            rb->setMassProps(b.mass, b.inertia);
            rb->updateInertiaTensor();
        }
    }
    // Placed before being inserted, so the body enters the world at the right spot for the new
    // shape's offset.
    set_transform(id, p, q);
    if (was_in) impl_->insert(b);
}

void World::set_transform(BodyId id, Vec3 position, Quat rotation) {
    check_finite(position, "position");
    Body& b = impl_->body(id);
    btTransform t = impl_->body_to_object(b, position, rotation);
    b.object->setWorldTransform(t);
    if (btRigidBody* rb = b.rigid()) {
        // Interpolation transform too, so a kinematic body arrives without a
        // sweep velocity: placing is a teleport.
        rb->setInterpolationWorldTransform(t);
        b.motion_state->setWorldTransform(t);
        // A sleeping body moved into the air would otherwise hang there.
        if (b.moving()) rb->activate(true);
    }
    // Steps refresh only the boxes of awake moving bodies, so without this a moved static body or
    // trigger would still be found at its old place.
    if (b.in_world) impl_->world->updateSingleAabb(b.object.get());
}

Vec3 World::position(BodyId id) const {
    const Body& b = impl_->body(id);
    // Takes the shape's offset out again to give the object's origin, not the point where Bullet
    // centres the shape.
    return from_bt((b.object->getWorldTransform() * b.shape.offset.inverse()).getOrigin());
}

Quat World::rotation(BodyId id) const {
    const Body& b = impl_->body(id);
    return from_bt((b.object->getWorldTransform() * b.shape.offset.inverse()).getRotation());
}

void World::set_velocity(BodyId id, Vec3 v) {
    Body& b = impl_->body(id);
    // Held, static and trigger bodies ignore velocities, forces and impulses without an error, and
    // their velocities read as zero.
    if (!b.moving()) return;
    b.rigid()->setLinearVelocity(to_bt(v));
    b.rigid()->activate(true);
}

Vec3 World::velocity(BodyId id) const {
    const Body& b = impl_->body(id);
    return b.moving() ? from_bt(b.rigid()->getLinearVelocity()) : Vec3{};
}

void World::set_angular_velocity(BodyId id, Vec3 w) {
    Body& b = impl_->body(id);
    if (!b.moving()) return;
    b.rigid()->setAngularVelocity(to_bt(w));
    b.rigid()->activate(true);
}

Vec3 World::angular_velocity(BodyId id) const {
    const Body& b = impl_->body(id);
    return b.moving() ? from_bt(b.rigid()->getAngularVelocity()) : Vec3{};
}

void World::add_force(BodyId id, Vec3 force) {
    Body& b = impl_->body(id);
    if (!b.moving()) return;
    b.rigid()->applyCentralForce(to_bt(force));
    // Bullet does not move a sleeping body, so a force alone would have no effect on it.
    b.rigid()->activate(true);
}

void World::add_force_at(BodyId id, Vec3 force, Vec3 world_point) {
    Body& b = impl_->body(id);
    if (!b.moving()) return;
    btRigidBody* rb = b.rigid();
    // Bullet takes the point relative to the centre of mass. For a body at (2, 0, 0), a force (3,
    // 0, 0) at (2, 1, 0) has the arm (0, 1, 0) and the torque (0, 0, -3).
    rb->applyForce(to_bt(force), to_bt(world_point) - rb->getCenterOfMassPosition());
    rb->activate(true);
}

void World::add_torque(BodyId id, Vec3 torque) {
    Body& b = impl_->body(id);
    if (!b.moving()) return;
    b.rigid()->applyTorque(to_bt(torque));
    b.rigid()->activate(true);
}

void World::add_impulse(BodyId id, Vec3 impulse) {
    Body& b = impl_->body(id);
    if (!b.moving()) return;
    // Changes the velocity right away instead of waiting for a step: 6 newton seconds on 2 kg add
    // 3 m/s.
    b.rigid()->applyCentralImpulse(to_bt(impulse));
    b.rigid()->activate(true);
}

float World::step_seconds() const {
    return impl_->cfg.step;
}
std::uint64_t World::steps() const {
    return impl_->steps;
}

std::uint64_t World::state_hash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        // Works byte by byte, so order counts and values must match bit for bit; even 0 and -0
        // give different hashes. Overflow wraps, as unsigned arithmetic does.
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (auto& b : impl_->bodies) {
        if (!b) continue;
        // The id is mixed in so that equal poses under different ids hash differently. Disabled
        // bodies count too; removed ones are skipped.
        mix(&b->id, sizeof b->id);
        const btTransform& t = b->object->getWorldTransform();
        btQuaternion q = t.getRotation();
        // Copied into a plain array because Bullet's vectors carry an unused fourth number that
        // must not reach the hash.
        float v[7] = {
            t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z(), q.x(), q.y(), q.z(), q.w()};
        mix(v, sizeof v);
        // Triggers are not rigid bodies and have no velocity, so they add only their id and pose.
        if (btRigidBody* rb = b->rigid()) {
            float w[6] = {rb->getLinearVelocity().x(),  rb->getLinearVelocity().y(),
                          rb->getLinearVelocity().z(),  rb->getAngularVelocity().x(),
                          rb->getAngularVelocity().y(), rb->getAngularVelocity().z()};
            mix(w, sizeof w);
        }
    }
    return h;
}

}  // namespace hl::phys
