// Inside of hl::phys::World, shared by its source files and by the vehicle
// kit, which drives Bullet's raycast vehicle on a World's bodies. Nothing in
// the game includes this header.
#pragma once

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/world.h"

namespace hl::phys {

inline btVector3 to_bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion to_bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 from_bt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat from_bt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

/// Collision groups. Static geometry does not meet static geometry, trigger
/// volumes meet only moving bodies, and wheel rays skip the volumes.
enum CollisionGroup : int {
    kGroupDynamic = btBroadphaseProxy::DefaultFilter,
    kGroupStatic = btBroadphaseProxy::StaticFilter,
    kGroupKinematic = btBroadphaseProxy::KinematicFilter,
    kGroupSensor = btBroadphaseProxy::SensorTrigger,
};

/// The Bullet shapes of one body and the data they point into.
struct ShapeStore {
    /// What was built ahead that shapes here use; first, so it goes last.
    std::vector<std::shared_ptr<const BuiltAhead>> ahead;
    btCollisionShape* root = nullptr;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btStridingMeshInterface>> meshes;
    std::vector<std::vector<float>> height_data;
    std::vector<std::vector<btScalar>> vertex_data;
    std::vector<std::vector<int>> index_data;
    /// From the body's frame to the collision object's frame (concave shapes
    /// that cannot sit in a compound: the heightfield's centring, a mesh's centre).
    btTransform offset = btTransform::getIdentity();
    /// The root is a compound made only to carry the shape's centre; child 0.
    bool centred = false;
    bool concave = false;
};

/// A mesh or heightfield built ahead: the description and its shapes. A
/// heightfield's shape serves every body as it is; a mesh shape takes its
/// bounds and collision tree.
struct BuiltAhead {
    Shape desc;
    ShapeStore store;
    btCollisionShape* shape = nullptr;
    /// Whether it was built from exactly this description.
    bool fits(const Shape& s) const;
};

/// Builds the Bullet shapes of `shape`; raises std::invalid_argument on a
/// malformed description.
ShapeStore build_shape(const Shape& shape);
/// Moves the centre of a shape built by build_shape. Returns false when the
/// shape has no place for a centre and must be rebuilt.
bool move_center(ShapeStore& store, const Shape& shape, Vec3 center);

struct Body {
    BodyId id = kNoBody;
    Shape desc;
    ShapeStore shape;
    Motion motion = Motion::Static;  // as created
    bool trigger = false;
    bool kinematic = false;  // held (or created kinematic)
    bool enabled = true;
    bool in_world = false;
    bool always_awake = false;
    bool use_gravity = true;
    bool freeze_rotation = false;
    float mass = 1.0f;
    float drag = 0.0f, angular_drag = 0.0f;
    btVector3 inertia{0, 0, 0};
    std::unique_ptr<btDefaultMotionState> motion_state;
    std::unique_ptr<btCollisionObject> object;  // btRigidBody or btGhostObject

    btRigidBody* rigid() const { return btRigidBody::upcast(object.get()); }
    btGhostObject* ghost() const { return btGhostObject::upcast(object.get()); }
    bool moving() const { return motion == Motion::Dynamic && !kinematic; }
    /// Which part of a compound a contact point's shape index names.
    int part(int index) const {
        bool parts = desc.kind == Shape::Kind::Compound && !shape.centred;
        return parts && index >= 0 && index < static_cast<int>(desc.parts.size()) ? index : 0;
    }
    int group() const;
    int mask() const;
};

using Pair = std::pair<BodyId, BodyId>;

/// A pair that overlaps or touches, and the compound parts where.
struct Touch {
    Pair pair;
    int part_a = 0, part_b = 0;
    bool operator<(const Touch& o) const { return pair < o.pair; }
};

/// Something that acts on bodies at the start of every step, before Bullet
/// integrates forces: its forces count in that same step.
struct PreStep {
    virtual ~PreStep() = default;
    virtual void pre_step(btScalar dt) = 0;
};

/// Closest hit on a solid body: trigger volumes and one body of the caller's
/// choice (a vehicle's own chassis) are passed through. Boxes are hit exactly:
/// Bullet's convex ray casts drift by centimetres to metres on a floor a
/// kilometre long, far from its centre, and a wheel ray cannot afford that.
struct SolidRayCallback : btCollisionWorld::ClosestRayResultCallback {
    SolidRayCallback(const btVector3& from, const btVector3& to, const btCollisionObject* ignore)
        : ClosestRayResultCallback(from, to), ignore_(ignore) {
        m_collisionFilterMask = btBroadphaseProxy::AllFilter & ~kGroupSensor;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override;
    const btCollisionObject* ignore_;
    bool static_only_ = false;
};

/// Bullet's island finder, walking the world's moving bodies (in Bullet's
/// order) where Bullet's walks every object of the level twice a step. A
/// static body or a volume belongs to no island: Bullet marks it so each
/// step, and such an object carries that mark from its making (no island,
/// no solver body, a whole step left) and nothing here changes it.
class MovingIslands final : public btSimulationIslandManager {
  public:
    explicit MovingIslands(const std::vector<btCollisionObject*>& moving) : moving_(moving) {}
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
    void storeIslandActivationState(btCollisionWorld* world) override;

  private:
    const std::vector<btCollisionObject*>& moving_;
};

/// Bullet's world, with the walks over every object of the level (some
/// 1,600, nearly all static) cut down to our own list of moving bodies:
/// saving the kinematic bodies' poses before a step, refreshing the bounding
/// boxes of the bodies that are awake, and finding the islands. Only moving
/// bodies are ever awake: Bullet puts a static body to sleep as it takes it,
/// a volume sleeps from the start (World::Impl::insert), and nothing here
/// wakes either. Each body is handled exactly as Bullet would, in Bullet's
/// own order; debug builds check what is left out.
class StepWorld final : public btDiscreteDynamicsWorld {
  public:
    StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
              btConstraintSolver* solver, btCollisionConfiguration* config,
              const std::vector<Body*>& moving);

    void updateAabbs() override;

  protected:
    void saveKinematicState(btScalar dt) override;
    void internalSingleStepSimulation(btScalar dt) override;

  private:
    /// The moving bodies' objects in the order of Bullet's array.
    void order_moving(std::vector<btCollisionObject*>& out, bool awake_only) const;

    const std::vector<Body*>& moving_;       // the world's moving bodies, current at each step
    std::vector<btCollisionObject*> order_;  // this step's, for the islands
    std::vector<btCollisionObject*> awake_;
};

struct World::Impl {
    /// Bullet fills its pools of contact manifolds and pair algorithms at
    /// start, 4,096 of each by default (4.4 MB, every page touched). A level
    /// driven through has at most 13 manifolds alive; a pool that runs out
    /// takes further ones from the heap, with the same results.
    static btDefaultCollisionConstructionInfo pool_sizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }

    WorldConfig cfg;
    btDefaultCollisionConfiguration collision_config{pool_sizes()};
    btCollisionDispatcher dispatcher{&collision_config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghost_callback;
    std::unique_ptr<StepWorld> world;

    std::vector<std::unique_ptr<Body>> bodies;  // index id - 1; null once removed
    std::vector<Body*> dynamic_bodies;          // dynamic bodies in the world, by id
    std::vector<Body*> triggers;                // trigger volumes in the world, by id
    std::vector<PreStep*> pre_steps;            // in the order they were added
    bool lists_dirty = true;

    std::vector<Touch> overlaps, contacts;  // last step's, sorted by pair
    std::vector<Event> events;
    std::uint64_t steps = 0;

    explicit Impl(WorldConfig c);
    ~Impl();

    Body& body(BodyId id) const;
    Body* find(BodyId id) const;
    static BodyId id_of(const btCollisionObject* o) { return o ? o->getUserIndex() : kNoBody; }

    void insert(Body& b);
    void extract(Body& b, bool keep_pairs = false);
    void rebuild_lists();
    void apply_drag(btScalar dt);
    void pre_tick(btScalar dt);
    void collect_events();
    void collect_overlaps(std::vector<Touch>& now);
    void collect_contacts(std::vector<Touch>& now, std::vector<Event>& started);
    void forget(BodyId id);
    btTransform body_to_object(const Body& b, Vec3 p, Quat q) const;
};

}  // namespace hl::phys
