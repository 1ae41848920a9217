// Packs: the navigation agent, the line drawer, cameras, mesh renderers, the
// minimap and the pedestrian walker, as scene components.
#pragma once

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace hl {

/// A navigation agent. It can be switched on and off; nothing in the game
/// gives it a destination, so it moves nowhere by itself.
class NavAgent : public Component {
  public:
    static constexpr const char* kTypeName = "NavMeshAgent";
    /// Scene keys: "speed".
    static void describe(Describe<NavAgent>& d);
    /// Metres a second it would move at; kept for the scene, read by nothing.
    float speed = 3.5f;
};

/// A polyline the front end draws as a ribbon along the road.
class LineDrawer : public Component {
  public:
    static constexpr const char* kTypeName = "LineRenderer";
    /// Scene keys: "width", "color". The points are set at run time.
    static void describe(Describe<LineDrawer>& d);
    /// How many points the line has.
    int position_count() const { return static_cast<int>(points_.size()); }
    /// Makes the line `n` points long (0 for a negative `n`): points kept
    /// keep their place, new ones stand at the origin.
    void set_position_count(int n);
    /// Sets point i, in world space; raises a Fault when i is out of range.
    void set_position(long long i, Vec3 p);
    /// Point i, in world space; raises a Fault when i is out of range.
    Vec3 position(long long i) const;
    /// Every point in order, for the front end to draw.
    const std::vector<Vec3>& points() const { return points_; }
    /// The ribbon's width in metres.
    float width = 1.5f;
    /// The ribbon's colour; alpha below 1 is drawn see-through.
    Color color{0.2f, 0.6f, 1.0f, 0.8f};

  private:
    std::vector<Vec3> points_;
};

/// A camera. The front end draws through the active camera of highest
/// priority; cut scenes show their own camera objects.
class Camera : public Component {
  public:
    static constexpr const char* kTypeName = "Camera";
    /// Scene keys: "fov", "near", "far", "priority".
    static void describe(Describe<Camera>& d);
    /// Vertical field of view in degrees.
    float fov = 60.0f;
    /// The nearest and farthest distances drawn, in metres ("near", "far").
    float near_clip = 0.3f, far_clip = 1500.0f;
    /// Among the active cameras the one of highest priority draws; ties go
    /// by the kind of view, then by scene order.
    int priority = 0;
};

/// A mesh, named by its asset name: a built-in unit primitive ("box",
/// "cylinder", "sphere", "capsule", "plane", "ramp", "cone") or a mesh the
/// scene declares with its parameters (terrain, road, sized primitives).
struct Mesh {
    static constexpr const char* kAssetKind = "mesh";
    std::string name = "box";
    bool operator==(const Mesh&) const = default;
};

/// A surface material, named by its asset name; empty for the default.
struct Material {
    static constexpr const char* kAssetKind = "material";
    std::string name;
    bool operator==(const Material&) const = default;
};

/// Draws a mesh at its object's transform, so that the front end can show
/// any object of a scene.
class MeshRenderer : public Component {
  public:
    static constexpr const char* kTypeName = "MeshRenderer";
    /// Scene keys: "mesh", "material", "tint", "castShadows"; the mesh and the
    /// material must name assets of the scene.
    static void describe(Describe<MeshRenderer>& d);
    /// What is drawn, scaled by the object's transform.
    Mesh mesh;
    /// How its surface looks.
    Material material;
    /// Multiplies the material's colour.
    Color tint{1, 1, 1, 1};
    /// Whether it throws a shadow ("castShadows").
    bool cast_shadows = true;
};

/// Marks an object as a particle effect of the effects pack: while the object
/// is shown, the front end makes particles at its place. Without this
/// marker the front end goes by the object's name (see docs/windowed.md).
class ParticleEffect : public Component {
  public:
    static constexpr const char* kTypeName = "ParticleEffect";
    /// Scene keys: "kind", "rate", "burst".
    static void describe(Describe<ParticleEffect>& d);
    /// "confetti", "spark" or "glow".
    std::string kind = "glow";
    /// Particles a second while shown.
    float rate = 20.0f;
    /// Particles at once, each time the object is shown.
    int burst = 0;
};

/// A minimap that follows one object from above.
class Minimap : public Script {
  public:
    static constexpr const char* kTypeName = "Minimap";
    /// Scene keys: "target", "height", "viewSize".
    static void describe(Describe<Minimap>& d);
    /// The object followed; while it is empty or destroyed the minimap stays
    /// where it is.
    Ref<Object> target;
    /// Metres above the target that the minimap's object is kept.
    float height = 120.0f;
    /// Metres of ground across the minimap's view ("viewSize").
    float view_size = 160.0f;
    /// Follows `o` from now on; nullptr stops following.
    void follow(Object* o) { target = Ref<Object>(o, "target"); }
    /// Puts the object `height` above the target, after everything has moved
    /// this frame, without a journal line.
    void late_update() override;
};

/// A pedestrian that walks its path of points and stops where it is when
/// switched off.
class Walker : public Script {
  public:
    static constexpr const char* kTypeName = "Walker";
    /// Scene keys: "path", "speed", "loop".
    static void describe(Describe<Walker>& d);
    /// The points walked to in order; an empty list stands still, and an
    /// empty or destroyed entry raises a Fault when it is next.
    List<Ref<Object>> path;
    /// Metres a second.
    float speed = 1.4f;
    /// After the last point, start again from the first; without it the
    /// walker stops at the last.
    bool loop = true;
    /// Steps towards the next point, facing it, without a journal line.
    void update() override;

  private:
    int next_ = 0;
};

/// Adds the pack's components to the class registry, so scenes can name them.
void register_pack_classes();

}  // namespace hl
