#include "truck/FollowCamera.h"

#include <string>

namespace hl {

// ADAPTER, to be replaced once the vehicle kit is part of the build: the body
// becomes the kit's own call on hl::VehicleCamera's class-wide instance
// (clearing its target). Until then the follow camera is reached by its
// class name "VehicleCamera" and its bound object field "target", the way a
// scene file binds it; the first one in scene order stands for the
// class-wide instance, which the kit fills with its first camera.
void stop_follow_camera(Engine& e) {
    Component* camera = nullptr;
    e.for_each_object([&](const Object& o) {
        for (const auto& c : o.components())
            if (!camera && !c->destroyed() && c->type_name() == "VehicleCamera") camera = c.get();
    });
    if (!camera) fault_empty("VehicleCamera.instance");
    const FieldInfo* target = camera->info().field("target");
    if (!target || target->kind != FieldKind::ObjectRef)
        throw Fault(describe(*camera) + " has no object field 'target'");
    static_cast<Ref<Object>*>(target->member(*camera))->reset();
}

}  // namespace hl
