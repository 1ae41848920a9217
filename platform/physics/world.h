// The physics world: rigid bodies, trigger volumes and contacts on Bullet,
// stepped at a fixed rate, with the events of each step returned as a list.
//
// Bodies are named by stable integer ids that are never reused within one
// World. A World is deterministic: the same calls in the same order give the
// same result bit for bit. Resetting bodies in place is not, so a run that
// must repeat builds a new World from scratch.
//
// Drag is ours, not Bullet's damping. Every step, before forces are
// integrated, each dynamic body's velocities are scaled:
//   v <- v * max(0, 1 - drag * dt),  w <- w * max(0, 1 - angular_drag * dt).
// So drag 5 at 100 Hz takes 5% of the speed away each step (about 99% in a
// second), and drag 1/dt or more stops a body within one step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace hl::phys {

using BodyId = std::int32_t;
inline constexpr BodyId kNoBody = 0;

struct ShapePart;
struct BuiltAhead;

/// A collision shape, described by value. Every shape has a `center`: its
/// offset from the body's origin, which is also the body's centre of mass.
struct Shape {
    enum class Kind { Box, Sphere, Capsule, ConvexHull, Mesh, Heightfield, Compound };

    static Shape box(Vec3 half_extents, Vec3 center = {});
    static Shape sphere(float radius, Vec3 center = {});
    /// Upright capsule; `height` is tip to tip (at least 2 * radius). Its
    /// centre can be moved later with World::set_center.
    static Shape capsule(float radius, float height, Vec3 center = {});
    static Shape convex_hull(std::vector<Vec3> points, Vec3 center = {});
    /// Triangle mesh, for static and kinematic bodies only.
    static Shape mesh(std::vector<Vec3> vertices, std::vector<int> triangles, Vec3 center = {});
    /// Terrain of `columns` x `rows` samples `spacing` apart, heights row by
    /// row (row r, column c at index r * columns + c). Sample (0, 0) sits at
    /// the body's origin, columns run along +X and rows along +Z. Static only.
    static Shape heightfield(int columns, int rows, float spacing, std::vector<float> heights);
    static Shape compound(std::vector<ShapePart> parts);

    Kind kind = Kind::Box;
    Vec3 center{};
    Vec3 half_extents{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;
    float height = 2.0f;
    std::vector<Vec3> points;  // hull points, mesh vertices
    std::vector<int> triangles;
    int columns = 0, rows = 0;
    float spacing = 1.0f;
    std::vector<float> heights;
    std::vector<ShapePart> parts;
    /// Built ahead (build_ahead); used only while it was built from this
    /// very description.
    std::shared_ptr<const BuiltAhead> ahead;
};

struct ShapePart {
    Shape shape;
    Vec3 position{};
    Quat rotation{};
};

/// The costly part of a static mesh or heightfield (a mesh's collision tree,
/// a heightfield's shape and its bounds), built once, on any thread, for
/// every body that later takes the very same description. Returns nullptr
/// for other kinds, and for a description add() would refuse, which then
/// raises its error when it is added.
std::shared_ptr<const BuiltAhead> build_ahead(const Shape& shape);

enum class Motion { Static, Kinematic, Dynamic };

struct BodyDesc {
    Shape shape;
    Motion motion = Motion::Static;
    /// A trigger volume: not solid, reports enter, stay and exit instead of
    /// contacts. It sees dynamic and kinematic bodies, not static ones.
    bool trigger = false;
    Vec3 position{};
    Quat rotation{};
    float mass = 1.0f;
    float drag = 0.0f;
    float angular_drag = 0.0f;
    bool freeze_rotation = false;
    bool use_gravity = true;
    /// Never falls asleep (vehicles, bodies driven by scripts every step).
    bool always_awake = false;
    float friction = 0.6f;
    float restitution = 0.0f;
    bool enabled = true;
};

enum class EventKind { TriggerExit, TriggerEnter, TriggerStay, ContactStart };

/// One event of a step. For trigger events `a` is the volume and `b` the body
/// inside it. For contacts a < b, `point` is where they touch and `normal`
/// points from b toward a; `impulse` is what the solver applied this step.
/// On a body made of Shape::compound, `a_part` and `b_part` say which part
/// touched (its index among the parts); they are 0 for any other shape.
struct Event {
    EventKind kind;
    BodyId a, b;
    int a_part = 0, b_part = 0;
    Vec3 point{}, normal{};
    float impulse = 0;
};

struct RayHit {
    BodyId body = kNoBody;
    Vec3 point{}, normal{};
    float fraction = 1.0f;
    explicit operator bool() const { return body != kNoBody; }
};

struct WorldConfig {
    /// Fixed step. 100 Hz, from runs of the standard 8 t truck: over a
    /// 30 cm kerb at 50 km/h the chassis' peak vertical speed was 0.83 m/s at
    /// 30 Hz, 0.58 at 60 Hz, 0.49 at 100 Hz and 0.45 at 200 Hz; driving into a
    /// wall at 80 km/h it sank 0.30 m into it at 60 Hz and 0.15 m at 100 Hz.
    /// A step costs the same at any rate, so 100 Hz is where the gains flatten,
    /// for under 1 ms of physics a simulated second (bench_physics).
    float step = 0.01f;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
};

class World {
  public:
    explicit World(WorldConfig cfg = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Adds a body and returns its id. A mesh on a dynamic body or a
    /// heightfield on a moving one raises std::invalid_argument.
    BodyId add(const BodyDesc& desc);
    /// Removes the body for good; its id is never handed out again.
    void remove(BodyId id);
    bool valid(BodyId id) const;
    std::size_t body_count() const;

    /// A disabled body leaves the world and reports nothing, not even exits.
    /// Enabling it again brings fresh enter and contact events.
    void set_enabled(BodyId id, bool enabled);
    bool enabled(BodyId id) const;

    /// Holding (true) makes a dynamic body kinematic: it stops dead and stays
    /// where it is until moved by set_transform. Releasing (false) makes it
    /// dynamic again, starting from rest.
    void set_kinematic(BodyId id, bool kinematic);
    bool kinematic(BodyId id) const;
    bool dynamic(BodyId id) const;
    bool trigger(BodyId id) const;

    void set_mass(BodyId id, float mass);
    float mass(BodyId id) const;
    void set_drag(BodyId id, float drag);
    float drag(BodyId id) const;
    void set_angular_drag(BodyId id, float drag);
    float angular_drag(BodyId id) const;
    void set_freeze_rotation(BodyId id, bool freeze);
    void set_use_gravity(BodyId id, bool use);
    /// Moves the shape's centre relative to the body origin.
    void set_center(BodyId id, Vec3 center);
    /// Gives the body a new shape, keeping its id, place, motion and what it
    /// overlaps: a volume it stays in reports no fresh enter.
    void set_shape(BodyId id, const Shape& shape);

    /// Places the body. A dynamic body keeps its velocity; a kinematic one is
    /// swept there during the next step.
    void set_transform(BodyId id, Vec3 position, Quat rotation);
    Vec3 position(BodyId id) const;
    Quat rotation(BodyId id) const;

    /// Velocities of dynamic bodies; setting them on other bodies does nothing.
    void set_velocity(BodyId id, Vec3 v);
    Vec3 velocity(BodyId id) const;
    void set_angular_velocity(BodyId id, Vec3 w);
    Vec3 angular_velocity(BodyId id) const;
    /// Forces (newtons) and torques act during the next step only.
    void add_force(BodyId id, Vec3 force);
    void add_force_at(BodyId id, Vec3 force, Vec3 world_point);
    void add_torque(BodyId id, Vec3 torque);
    void add_impulse(BodyId id, Vec3 impulse);

    /// Advances one fixed step and returns its events: exits, then enters,
    /// then stays, then contact starts, each group sorted by (a, b). The list
    /// stays valid until the next step.
    const std::vector<Event>& step();
    float step_seconds() const;
    std::uint64_t steps() const;

    /// Closest solid body along the segment (trigger volumes are ignored),
    /// passing through `ignore` and, with `static_only`, every body that
    /// moves (dynamic or kinematic).
    RayHit raycast(Vec3 from, Vec3 to, BodyId ignore = kNoBody, bool static_only = false) const;

    /// A hash of every body's transform and velocities, for determinism checks.
    std::uint64_t state_hash() const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace hl::phys
