/*
 * Ties scene keys to component fields and gives some components their behaviour: line points with
 * checked indices, a minimap that keeps above its target and a walker that follows a path. Scenes
 * can name these classes once register_pack_classes has added them to the shared Registry. The
 * minimap and the walker move only their own objects, reading their targets' positions afresh on
 * each call.
 */
#include "platform/packs/packs.h"

#include <string>

namespace hl {

void NavAgent::describe(Describe<NavAgent>& d) {
    d.field("speed", &NavAgent::speed);
}

void LineDrawer::describe(Describe<LineDrawer>& d) {
    d.field("width", &LineDrawer::width).field("color", &LineDrawer::color);
}

void LineDrawer::set_position_count(int n) {
    points_.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
}

void LineDrawer::set_position(long long i, Vec3 p) {
    if (i < 0 || static_cast<std::size_t>(i) >= points_.size())
        fault_index("line points", i, points_.size());
    points_[static_cast<std::size_t>(i)] = p;
}

Vec3 LineDrawer::position(long long i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= points_.size())
        fault_index("line points", i, points_.size());
    return points_[static_cast<std::size_t>(i)];
}

void Camera::describe(Describe<Camera>& d) {
    d.field("fov", &Camera::fov)
        .field("near", &Camera::near_clip)
        .field("far", &Camera::far_clip)
        .field("priority", &Camera::priority);
}

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
    d.field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("tint", &MeshRenderer::tint)
        .field("castShadows", &MeshRenderer::cast_shadows);
}

void ParticleEffect::describe(Describe<ParticleEffect>& d) {
    d.field("kind", &ParticleEffect::kind)
        .field("rate", &ParticleEffect::rate)
        .field("burst", &ParticleEffect::burst);
}

void Minimap::describe(Describe<Minimap>& d) {
    d.field("target", &Minimap::target)
        .field("height", &Minimap::height)
        .field("viewSize", &Minimap::view_size);
}

void Minimap::late_update() {
    Object* t = target.get_or_null();
    if (!t) return;
    Vec3 p = t->position();
    object().set_position_quiet({p.x, p.y + height, p.z});
}

void Walker::describe(Describe<Walker>& d) {
    d.field("path", &Walker::path).field("speed", &Walker::speed).field("loop", &Walker::loop);
}

void Walker::update() {
    if (path.empty()) return;
    // Reaching the last point leaves `next_` equal to the count, so the wrap to 0 happens on the
    // following update. Without `loop` it stays there and the walker stands still.
    if (next_ >= path.count()) {
        if (!loop) return;
        next_ = 0;
    }
    Vec3 goal = path[next_]->position();
    Vec3 here = object().position();
    Vec3 step = move_towards(here, goal, speed * delta_time());
    Vec3 dir = goal - here;
    // The height difference is dropped so the walker turns without tilting. Within 0.0001 of the
    // point there is no useful direction, and the old rotation stays.
    if (length(dir) > 1e-4f) object().set_rotation(Quat::look_rotation({dir.x, 0, dir.z}));
    object().set_position_quiet(step);
    // Arrival is an exact match, so this relies on move_towards returning `goal` itself once it is
    // within one step.
    if (step == goal) ++next_;
}

void register_pack_classes() {
    auto& r = Registry::get();
    r.add<NavAgent>();
    r.add<LineDrawer>();
    r.add<Camera>();
    r.add<MeshRenderer>();
    r.add<ParticleEffect>();
    r.add<Minimap>();
    r.add<Walker>();
}

}  // namespace hl
