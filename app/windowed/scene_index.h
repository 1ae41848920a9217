// The components the front end looks at every frame, found once per scene
// load (and again when objects come or go) rather than by walking every
// object each frame: the big map holds thousands of objects.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace hl {
class Camera;
class Minimap;
class VehicleController;
class VehicleCamera;
}  // namespace hl

namespace hl::app {

/// The component of exact class T on `o`, or nullptr: a pointer comparison
/// per component, cheaper than Object::get's casts in per-frame loops.
template <class T>
T* exact(const Object& o) {
    const ClassInfo* want = &class_info<T>();
    for (const auto& c : o.components())
        if (&c->info() == want && !c->destroyed()) return static_cast<T*>(c.get());
    return nullptr;
}

/// The component called `type_name` on `o` (classes the front end does not link).
Component* named(const Object& o, std::string_view type_name);

class SceneIndex : public System {
  public:
    /// Adds itself to `e`'s systems while it lives.
    explicit SceneIndex(Engine& e);
    ~SceneIndex() override;
    SceneIndex(const SceneIndex&) = delete;
    SceneIndex& operator=(const SceneIndex&) = delete;

    void scene_loaded(Engine&) override { dirty_ = true; }
    void scene_unloading(Engine&) override { dirty_ = true; }
    /// Finds everything again if the scene changed since the last call.
    void refresh();

    /// Objects with a Camera, a VehicleCamera or a RotateAround, in scene order.
    const std::vector<Ref<Object>>& camera_objects() const { return cameras_; }
    const std::vector<Ref<Minimap>>& minimaps() const { return minimaps_; }
    const std::vector<Ref<VehicleController>>& vehicles() const { return vehicles_; }
    /// Canvases not inside another canvas, in scene order.
    const std::vector<Ref<Object>>& canvases() const { return canvases_; }
    /// The first active vehicle controller with a truck in the physics world.
    const VehicleController* driven() const;

  private:
    void rebuild();
    Engine& engine_;
    bool dirty_ = true;
    std::size_t objects_ = 0;
    std::vector<Ref<Object>> cameras_;
    std::vector<Ref<Minimap>> minimaps_;
    std::vector<Ref<VehicleController>> vehicles_;
    std::vector<Ref<Object>> canvases_;
};

}  // namespace hl::app
