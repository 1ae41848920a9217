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
    static void describe(Describe<NavAgent>& d);
    float speed = 3.5f;
};

/// A polyline the front end draws as a ribbon along the road.
class LineDrawer : public Component {
public:
    static constexpr const char* kTypeName = "LineRenderer";
    static void describe(Describe<LineDrawer>& d);
    int position_count() const { return static_cast<int>(points_.size()); }
    void set_position_count(int n);
    /// Sets point i; raises a Fault when i is out of range.
    void set_position(long long i, Vec3 p);
    Vec3 position(long long i) const;
    const std::vector<Vec3>& points() const { return points_; }
    float width = 1.5f;
    Color color{0.2f, 0.6f, 1.0f, 0.8f};

private:
    std::vector<Vec3> points_;
};

/// A camera. The front end draws through the active camera of highest
/// priority; cut scenes show their own camera objects.
class Camera : public Component {
public:
    static constexpr const char* kTypeName = "Camera";
    static void describe(Describe<Camera>& d);
    float fov = 60.0f;
    float near_clip = 0.3f, far_clip = 1500.0f;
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
    static void describe(Describe<MeshRenderer>& d);
    Mesh mesh;
    Material material;
    /// Multiplies the material's colour.
    Color tint{1, 1, 1, 1};
    bool cast_shadows = true;
};

/// Marks an object as a particle effect of the effects pack: while the object
/// is shown, the front end makes particles at its place. Without this
/// marker the front end goes by the object's name (see docs/windowed.md).
class ParticleEffect : public Component {
public:
    static constexpr const char* kTypeName = "ParticleEffect";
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
    static void describe(Describe<Minimap>& d);
    Ref<Object> target;
    float height = 120.0f;
    float view_size = 160.0f;
    /// Follows `o` from now on.
    void follow(Object* o) { target = Ref<Object>(o, "target"); }
    void late_update() override;
};

/// A pedestrian that walks its path of points and stops where it is when
/// switched off.
class Walker : public Script {
public:
    static constexpr const char* kTypeName = "Walker";
    static void describe(Describe<Walker>& d);
    List<Ref<Object>> path;
    float speed = 1.4f;
    bool loop = true;
    void update() override;

private:
    int next_ = 0;
};

void register_pack_classes();

}  // namespace hl
