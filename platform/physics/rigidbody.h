// Rigid body and collider components as scripts see them. The physics system
// (physics_system.h) keeps a body of the physics world for them while they are
// active; without a physics system they hold their settings and do nothing.
//
// A rigid body gathers the solid colliders on its object and below it (down
// to another rigid body) into one moving body whose centre of mass is its
// object's origin plus `center_of_mass`. A solid collider with no rigid body
// above it is static geometry that follows its object when a script moves it.
// A trigger collider is always a volume of its own, moved with its object.
//
// Drag follows one formula, applied every fixed step:
//   v <- v * max(0, 1 - drag * dt),  w <- w * max(0, 1 - angular_drag * dt).
#pragma once

#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/world.h"

namespace hl {

class PhysicsSystem;

class RigidBody : public Component {
  public:
    static constexpr const char* kTypeName = "Rigidbody";
    static void describe(Describe<RigidBody>& d);
    RigidBody() = default;
    /// A copy takes the settings and state, not the original's body.
    RigidBody(const RigidBody& o);

    // Scene settings, read when the body is made; the setters below change a
    // live body too.
    float mass = 1.0f;
    bool use_gravity = true;
    bool freeze_rotation = false;
    Vec3 center_of_mass{};

    bool is_kinematic() const { return kinematic_; }
    /// Holding (true) stops the body dead where it is; releasing (false)
    /// lets physics move it again, starting from rest. Journaled as `body`.
    void set_kinematic(bool k);
    float drag() const { return drag_; }
    /// Journaled as `body`.
    void set_drag(float d);
    float angular_drag() const { return angular_drag_; }
    /// Journaled as `body`.
    void set_angular_drag(float d);
    void set_mass(float m);
    void set_use_gravity(bool g);
    void set_freeze_rotation(bool f);

    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const;
    void set_angular_velocity(Vec3 w);
    /// Adds a force (newtons) for the next fixed step.
    void add_force(Vec3 f);
    /// Adds an impulse (newton seconds) at once.
    void add_impulse(Vec3 j);

    /// The body in the physics world; phys::kNoBody while there is none (no
    /// physics system, no solid collider, or not active).
    phys::BodyId body() const { return body_; }
    PhysicsSystem* system() const { return system_; }

    void on_enable() override;
    void on_disable() override;

  private:
    friend class PhysicsSystem;
    void journal(const char* field, double value);
    phys::World* live_world() const;

    bool kinematic_ = false;
    float drag_ = 0.0f, angular_drag_ = 0.05f;
    Vec3 velocity_{}, angular_velocity_{};  // kept while there is no body
    PhysicsSystem* system_ = nullptr;
    phys::BodyId body_ = phys::kNoBody;
};

/// Shared collider settings.
class Collider : public Component {
  public:
    Collider() = default;
    /// A copy takes the settings, not the original's body.
    Collider(const Collider& o) : Component(o), is_trigger(o.is_trigger), center(o.center) {}

    bool is_trigger = false;
    Vec3 center{};

    /// Moves the shape's centre (local to the object); the body follows at once.
    void set_center(Vec3 c);
    void set_trigger(bool t);
    /// Call after changing a size field so that the body takes the new shape.
    void changed();

    /// The shape in the object's frame, centre included, sizes times `scale`
    /// (the object's scale in the world). `moving` asks for a shape that a
    /// moving body can carry (a mesh becomes its convex hull).
    virtual phys::Shape shape(Vec3 scale, bool moving) const = 0;

    /// The rigid body this collider is part of, if any.
    RigidBody* attached_body() const { return part_of_.get_or_null(); }
    /// The collider's own body (a static collider or a volume), or the body
    /// of the rigid body it is part of.
    phys::BodyId body() const { return body_; }

    void on_enable() override;
    void on_disable() override;

  private:
    friend class PhysicsSystem;
    PhysicsSystem* system_ = nullptr;
    phys::BodyId body_ = phys::kNoBody;
    Ref<RigidBody> part_of_;
};

class BoxCollider final : public Collider {
  public:
    static constexpr const char* kTypeName = "BoxCollider";
    static void describe(Describe<BoxCollider>& d);
    phys::Shape shape(Vec3 scale, bool moving) const override;
    Vec3 size{1, 1, 1};
};

class SphereCollider : public Collider {
  public:
    static constexpr const char* kTypeName = "SphereCollider";
    static void describe(Describe<SphereCollider>& d);
    phys::Shape shape(Vec3 scale, bool moving) const override;
    float radius = 0.5f;
};

/// Upright capsule; `height` is tip to tip.
class CapsuleCollider : public Collider {
  public:
    static constexpr const char* kTypeName = "CapsuleCollider";
    static void describe(Describe<CapsuleCollider>& d);
    phys::Shape shape(Vec3 scale, bool moving) const override;
    float radius = 0.5f;
    float height = 2.0f;
};

/// A triangle mesh, or its convex hull when `convex` is set or when a
/// moving body carries it.
class MeshCollider : public Collider {
  public:
    static constexpr const char* kTypeName = "MeshCollider";
    static void describe(Describe<MeshCollider>& d);
    phys::Shape shape(Vec3 scale, bool moving) const override;
    List<Vec3> vertices;
    List<int> triangles;
    bool convex = false;

  private:
    /// A scene file's collider builds its tree once, when the file is read.
    static void build_ahead(MeshCollider& prototype);
    std::shared_ptr<const phys::BuiltAhead> ahead_;
};

/// Terrain heights on a grid: sample (0, 0) at the object's origin, `columns`
/// along +X and `rows` along +Z, `spacing` apart, heights row by row.
class TerrainCollider : public Collider {
  public:
    static constexpr const char* kTypeName = "TerrainCollider";
    static void describe(Describe<TerrainCollider>& d);
    phys::Shape shape(Vec3 scale, bool moving) const override;
    int columns = 0;
    int rows = 0;
    float spacing = 1.0f;
    List<float> heights;

  private:
    /// A scene file's terrain builds its shape once, when the file is read.
    static void build_ahead(TerrainCollider& prototype);
    std::shared_ptr<const phys::BuiltAhead> ahead_;
};

/// Registers the rigid body and every collider with the class registry.
void register_physics_classes();

}  // namespace hl
