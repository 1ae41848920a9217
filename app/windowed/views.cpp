/*
 * Picks the camera for the main view and builds the top-down view of each minimap to be shown.
 * Both jobs read the object lists held by the scene index, so the index has to be refreshed before
 * they run. The camera choice is one pass that turns objects into candidates and keeps the better
 * of two; the minimap pass skips what is not on show and turns the rest into world views. Nothing
 * is kept between calls, and the results hold plain pointers to scene objects, good only while
 * those objects live.
 */
#include "app/windowed/views.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/windowed/scene_index.h"
#include "platform/packs/packs.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl::app {

namespace {

struct Candidate {
    const Object* object;
    const Camera* camera;
    CameraKind kind;
    int priority;
    std::size_t order;
};

std::optional<Candidate> candidate(const Object& o, std::size_t order) {
    // A Minimap rules the object out even while the Minimap itself is inactive.
    if (!o.active_in_hierarchy() || exact<Minimap>(o)) return std::nullopt;
    const Camera* cam = exact<Camera>(o);
    // An inactive component counts as absent, so an object with a disabled Camera but an active
    // VehicleCamera still qualifies, at priority 0 and without lens settings.
    if (cam && !cam->is_active()) cam = nullptr;
    const VehicleCamera* follow = exact<VehicleCamera>(o);
    if (follow && !follow->is_active()) follow = nullptr;
    const Component* rotate = named(o, "RotateAround");
    const bool orbit = rotate && rotate->is_active();
    if (!cam && !follow && !orbit) return std::nullopt;
    CameraKind kind = CameraKind::Scene;
    if (follow)
        kind = follow->following() ? CameraKind::Follow : CameraKind::Idle;
    else if (orbit)
        kind = CameraKind::Showroom;
    return Candidate{&o, cam, kind, cam ? cam->priority : 0, order};
}

// The kinds are compared by their place in CameraKind, so reordering that enum changes which
// camera wins. A Scene camera of priority 5 beats a Follow of priority 0; at equal priority Follow
// (0) beats Scene (1).
bool better(const Candidate& a, const Candidate& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.kind != b.kind) return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    return a.order < b.order;
}

float heading_deg(const Object& o) {
    Vec3 f = o.forward();
    // Looking straight up or down leaves no heading to measure, so it counts as 0. Otherwise +z
    // gives 0 degrees and +x gives 90.
    if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return 0.0f;
    return std::atan2(f.x, f.z) * kRad2Deg;
}

bool under_active_canvas(const Object& o) {
    for (const Object* p = &o; p; p = p->parent())
        if (const Canvas* c = p->get<Canvas>()) return c->is_active();
    return false;
}

}  // namespace

const char* to_string(CameraKind k) {
    switch (k) {
        case CameraKind::Follow:
            return "follow";
        case CameraKind::Scene:
            return "scene";
        case CameraKind::Showroom:
            return "showroom";
        case CameraKind::Idle:
            return "idle follow";
        case CameraKind::Default:
            break;
    }
    return "default";
}

CameraChoice choose_camera(const SceneIndex& index) {
    std::optional<Candidate> best;
    std::size_t order = 0;
    for (const Ref<Object>& ref : index.camera_objects()) {
        const Object* o = ref.get_or_null();
        auto c = o ? candidate(*o, order) : std::nullopt;
        ++order;
        if (c && (!best || better(*c, *best))) best = c;
    }
    CameraChoice out;
    if (!best) {
        out.camera = frontend::Camera::look_at({0, 40, -60}, {0, 0, 0});
        return out;
    }
    out.object = best->object;
    out.kind = best->kind;
    out.priority = best->priority;
    out.camera = frontend::Camera::from_pose(best->object->position(), best->object->rotation());
    if (best->camera) {
        out.camera.fov_deg = best->camera->fov;
        // Near is settled first because far is measured from it: near 0 and far 0.5 become 0.01
        // and 1.01, so the depth range is never empty or reversed.
        out.camera.near_clip = std::max(0.01f, best->camera->near_clip);
        out.camera.far_clip = std::max(out.camera.near_clip + 1.0f, best->camera->far_clip);
    }
    return out;
}

std::vector<MinimapView> minimap_views(const Engine& e, const SceneIndex& index,
                                       const UiSystem& ui) {
    std::vector<MinimapView> out;
    for (const Ref<Minimap>& ref : index.minimaps()) {
        const Minimap* map = ref.get_or_null();
        if (!map || !map->is_active() || !under_active_canvas(map->object())) continue;
        const Object& o = map->object();
        Rect r;
        if (!ui.rect_of(o, r) || r.w <= 1 || r.h <= 1) continue;
        const Object* target = map->target.get_or_null();
        if (!target && index.driven()) target = &index.driven()->object();
        if (!target) target = e.find_one_with_tag("Player");
        const Vec3 centre = target ? target->position() : o.position();
        MinimapView m;
        m.element = &o;
        m.view.camera = frontend::Camera::top_down({centre.x, centre.y, centre.z},
                                                   std::max(1.0f, map->view_size),
                                                   target ? heading_deg(*target) : 0.0f);
        m.view.rect = {r.x, r.y, r.w, r.h};
        m.view.sky = m.view.fog = m.view.particles = false;
        m.view.route_width_scale = 3.0f;
        m.view.min_size = 2.5f;
        if (const Image* img = o.get<Image>(); img && img->is_active())
            m.view.clear = {img->color.r, img->color.g, img->color.b, 1};
        else
            m.view.clear = {0.30f, 0.42f, 0.32f, 1};
        out.push_back(m);
    }
    return out;
}

}  // namespace hl::app
