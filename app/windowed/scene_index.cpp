/*
 * Caches the objects a frame needs, in lists that refresh() fills by walking the engine. Loading
 * or unloading a scene just sets dirty_, so callers run refresh() before they read the lists or
 * call driven().
 */
#include "app/windowed/scene_index.h"

#include "platform/packs/packs.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl::app {

Component* named(const Object& o, std::string_view type_name) {
    for (const auto& c : o.components())
        if (!c->destroyed() && c->type_name() == type_name) return c.get();
    return nullptr;
}

SceneIndex::SceneIndex(Engine& e) : engine_(e) {
    e.add_system(this);
}
SceneIndex::~SceneIndex() {
    engine_.remove_system(this);
}

void SceneIndex::refresh() {
    // The count catches objects added or removed without a scene event.
    if (dirty_ || engine_.object_count() != objects_) rebuild();
}

void SceneIndex::rebuild() {
    cameras_.clear();
    minimaps_.clear();
    vehicles_.clear();
    canvases_.clear();
    engine_.for_each_object([&](Object& o) {
        if (exact<Camera>(o) || exact<VehicleCamera>(o) || named(o, "RotateAround"))
            cameras_.emplace_back(&o);
        if (Minimap* m = exact<Minimap>(o)) minimaps_.emplace_back(m);
        if (VehicleController* v = exact<VehicleController>(o)) vehicles_.emplace_back(v);
        if (exact<Canvas>(o)) {
            bool nested = false;
            // Climbs until some ancestor carries a Canvas, so one nested at any depth is left out
            // and just the outermost is listed.
            for (const Object* p = o.parent(); p && !nested; p = p->parent())
                nested = exact<Canvas>(*p) != nullptr;
            if (!nested) canvases_.emplace_back(&o);
        }
    });
    objects_ = engine_.object_count();
    dirty_ = false;
}

const VehicleController* SceneIndex::driven() const {
    // A vehicle whose handle yields null is skipped.
    for (const auto& v : vehicles_)
        if (const VehicleController* vc = v.get_or_null(); vc && vc->is_active() && vc->truck())
            return vc;
    return nullptr;
}

}  // namespace hl::app
