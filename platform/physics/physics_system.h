// The physics system: keeps a body of the physics world for every active
// rigid body and collider, steps the world once per fixed step and hands the
// step's trigger and contact events to the scripts.
//
// One fixed step:
//   1. Bodies whose objects moved since the last step take their objects'
//      places: static colliders, volumes and kinematic bodies, and a dynamic
//      body whose object a script moved. The system watches the objects it
//      follows and keeps a list of the bodies whose objects moved, so bodies
//      that stay put cost nothing.
//   2. The world steps once.
//   3. Dynamic bodies write their places back to their objects.
//   4. Events go out in the world's order (exits, enters, stays, contact
//      starts; each sorted by body ids). A trigger event goes first to the
//      body inside the volume, then to the volume; a contact to the lower
//      id first. Each side's receivers are the scripts on the object that
//      owns the body (the rigid body's, or the collider's own) and, when
//      different, on the object of the collider that touched. For a
//      trigger, `other` is the object of the other side's collider; for a
//      contact, the object that owns the other side's body, so that a
//      vehicle's child colliders all count as the vehicle. A side whose body was
//      disabled by an earlier call of the step gets nothing more, but a call
//      under way always completes.
#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world.h"

namespace hl {

struct RaycastHit {
    Object* object = nullptr;  // the collider's object
    Vec3 point{}, normal{};
    float distance = 0;
};

class PhysicsSystem : public System, private TransformWatcher {
  public:
    /// Adds itself to `engine`; takes itself out again when destroyed.
    explicit PhysicsSystem(Engine& engine, phys::WorldConfig cfg = {});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    /// The physics system of `engine`, or nullptr.
    static PhysicsSystem* of(Engine& engine) { return engine.system<PhysicsSystem>(); }

    phys::World& world() { return world_; }
    Engine& engine() { return engine_; }

    void fixed_step(Engine&) override;

    /// The object that owns a body: its rigid body's object, or the collider's.
    Object* owner(phys::BodyId id) const;
    /// Closest solid collider along the segment; volumes are passed through.
    std::optional<RaycastHit> raycast(Vec3 from, Vec3 to) const;
    /// Closest static collider along the segment, passing through the body
    /// that `ignore` owns (if any): the ground under a thing that stands on it.
    std::optional<RaycastHit> raycast_static(Vec3 from, Vec3 to,
                                             const Object* ignore = nullptr) const;

    /// Registers `release`, run if the system goes away while `key` still
    /// holds something that lives in the world (a truck on a body).
    void add_world_user(const void* key, std::function<void()> release);
    void remove_world_user(const void* key);

    // Called by the components.
    void attach(Collider& c);
    void detach(Collider& c);
    void reshape(Collider& c);
    void attach(RigidBody& rb);
    void detach(RigidBody& rb);

  private:
    struct Entry {
        phys::BodyId id = phys::kNoBody;
        // The object the body follows, and its rigid body if it is one. Raw,
        // and safe: an entry goes when its component is disabled, before
        // anything is freed.
        Object* follows = nullptr;
        RigidBody* body_of = nullptr;
        std::vector<Ref<Collider>> parts;  // the colliders, in part order
        Vec3 position{};                   // the body's place last exchanged
        Quat rotation{};
        bool moved = false;  // on moved_, to be placed
        bool gone = false;   // removed; dropped with the others in bulk
    };
    struct Side {
        Object* owner = nullptr;
        Object* collider = nullptr;
        phys::BodyId body = phys::kNoBody;
    };

    Entry* entry(phys::BodyId id);
    Entry& add_entry(phys::BodyId id, Entry e);
    RigidBody* rigid_body_for(const Collider& c) const;
    std::vector<Collider*> solid_parts(RigidBody& rb) const;
    void body_pose(const Entry& e, Vec3& position, Quat& rotation) const;
    phys::Shape compound_of(RigidBody& rb, const std::vector<Collider*>& parts) const;
    void rebuild(RigidBody& rb);
    void attach_lone(Collider& c);
    void remove_body(phys::BodyId id);
    void moved(Object& o) override;
    void sync_in();
    void write_back();
    void dispatch(const std::vector<phys::Event>& events);
    Side side(phys::BodyId id, int part);
    bool live(const Side& s) const;
    std::optional<RaycastHit> hit_of(const phys::RayHit& hit, Vec3 from, Vec3 to) const;
    template <class Call>
    void deliver(const Side& to, const char* what, Call call);

    Engine& engine_;
    phys::World world_;
    std::vector<std::pair<const void*, std::function<void()>>> users_;
    std::vector<Entry> entries_;  // sorted by id: a fixed order for every pass
    // Entries removed but still in entries_: a scene's teardown removes every
    // body, lowest id first, so they are dropped in bulk, not one by one.
    std::size_t gone_ = 0;
    // The bodies that follow each watched object, and the bodies whose
    // objects moved since the last step (in any order; each once).
    std::unordered_map<const Object*, std::vector<phys::BodyId>> followers_;
    std::vector<phys::BodyId> moved_, placing_;
    std::vector<phys::BodyId> rigid_bodies_;  // the entries of rigid bodies, sorted
    // The dynamic body being written back: its own object's move is no news.
    phys::BodyId writing_back_ = phys::kNoBody;
};

}  // namespace hl
