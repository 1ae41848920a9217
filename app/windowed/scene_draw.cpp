#include "app/windowed/scene_draw.h"

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>

#include "app/windowed/scene_index.h"
#include "platform/packs/packs.h"
#include "platform/ui/ui.h"

namespace hl::app {

namespace {

using frontend::Primitive;

constexpr int kTerrainChunkCells = 32;
constexpr int kFarTerrainStep = 2;
constexpr float kFarTerrainDistance = 160.0f;
/// Roads are cut into pieces of this many segments (about 100 m in our
/// content), so that views draw only the pieces they see.
constexpr int kRoadPieceSegments = 48;

struct NamedPrimitive {
    const char* name;
    Primitive kind;
};
constexpr std::array<NamedPrimitive, 7> kPrimitives{{{"box", Primitive::Box},
                                                     {"cylinder", Primitive::Cylinder},
                                                     {"sphere", Primitive::Sphere},
                                                     {"capsule", Primitive::Capsule},
                                                     {"plane", Primitive::Plane},
                                                     {"ramp", Primitive::Ramp},
                                                     {"cone", Primitive::Cone}}};

bool primitive_named(const std::string& name, Primitive& out) {
    for (const auto& p : kPrimitives)
        if (name == p.name) {
            out = p.kind;
            return true;
        }
    return false;
}

glm::vec3 g(Vec3 v) {
    return {v.x, v.y, v.z};
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Color darker(Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

frontend::TerrainDesc terrain_of(const MeshAsset& m, Color ground) {
    frontend::TerrainDesc t;
    t.columns = m.cols;
    t.rows = m.rows;
    t.cell = m.cols > 1 ? m.size.x / static_cast<float>(m.cols - 1) : 1.0f;
    t.heights.reserve(m.heights.size());
    for (float h : m.heights) t.heights.push_back(h * m.size.y);
    t.grass = ground;
    t.grass_high = darker(ground, 0.85f);
    // The tile's material says grass or sand; low ground stays that colour.
    t.sand = ground;
    t.sand_below = -1e9f;
    return t;
}

frontend::RoadDesc road_of(const MeshAsset& m, Color asphalt) {
    frontend::RoadDesc r;
    for (const Vec3& p : m.points) r.points.push_back(g(p));
    if (m.width > 0) r.width = m.width;
    r.asphalt = asphalt;
    return r;
}

bool is_canvas_tree(const Object& o) {
    return exact<Canvas>(o) != nullptr;
}

}  // namespace

SceneDraw::SceneDraw(frontend::Renderer& renderer) : renderer_(renderer) {}

SceneDraw::~SceneDraw() {
    forget_meshes();
}

void SceneDraw::forget_meshes() {
    for (auto& [name, m] : meshes_) {
        for (frontend::MeshId id : m.uploaded) renderer_.release_mesh(id);
        for (frontend::MeshId id : m.far) renderer_.release_mesh(id);
    }
    meshes_.clear();
}

SceneDraw::Look SceneDraw::look(const std::string& material, Color tint) const {
    MaterialAsset m;
    if (assets_) {
        auto it = assets_->materials.find(material);
        if (it != assets_->materials.end()) m = it->second;
    }
    Look l;
    l.color = times(m.color, tint);
    l.emissive = m.unlit
                     ? 1.0f
                     : std::clamp(std::max({m.emissive.r, m.emissive.g, m.emissive.b}), 0.0f, 1.0f);
    return l;
}

SceneDraw::MeshEntry SceneDraw::make_mesh(const std::string& name, Color colour) {
    MeshEntry e;
    if (primitive_named(name, e.kind)) return e;
    const MeshAsset* asset = nullptr;
    if (assets_) {
        auto it = assets_->meshes.find(name);
        if (it != assets_->meshes.end()) asset = &it->second;
    }
    if (!asset) return e;  // the loader rejects unknown meshes; a box is a safe stand-in
    if (primitive_named(asset->primitive, e.kind)) {
        e.pre = glm::scale(glm::mat4(1.0f), g(asset->size));
        return e;
    }
    // Ground and roads carry several colours (rock on slopes, road markings),
    // so their material's colour is built into the mesh rather than tinted.
    if (asset->primitive == "terrain") {
        e.primitive = false;
        e.terrain = true;
        const frontend::TerrainDesc desc = terrain_of(*asset, colour);
        for (const frontend::MeshData& chunk : frontend::build_terrain(desc, kTerrainChunkCells))
            e.uploaded.push_back(renderer_.upload_mesh(chunk));
        for (const frontend::MeshData& chunk :
             frontend::build_terrain(desc, kTerrainChunkCells, kFarTerrainStep))
            e.far.push_back(renderer_.upload_mesh(chunk));
        if (e.far.size() != e.uploaded.size()) {
            for (frontend::MeshId id : e.far) renderer_.release_mesh(id);
            e.far.clear();
        }
    } else if (asset->primitive == "road") {
        e.primitive = false;
        for (const frontend::MeshData& piece :
             frontend::build_road_pieces(road_of(*asset, colour), kRoadPieceSegments))
            if (!piece.indices.empty()) e.uploaded.push_back(renderer_.upload_mesh(piece));
    }
    return e;
}

const SceneDraw::MeshEntry& SceneDraw::mesh(const std::string& name, Color colour) {
    auto it = meshes_.find(name);
    if (it == meshes_.end()) {
        it = meshes_.emplace(name, make_mesh(name, colour)).first;
        stats_.uploaded_meshes +=
            static_cast<int>(it->second.uploaded.size() + it->second.far.size());
    }
    return it->second;
}

void SceneDraw::draw(const Object&, const MeshRenderer& mr, const glm::mat4& world,
                     frontend::Scene& out) {
    Look l = look(mr.material.name, mr.tint);
    const MeshEntry& m = mesh(mr.mesh.name, look(mr.material.name, {1, 1, 1, 1}).color);
    ++stats_.mesh_renderers;
    if (m.primitive) {
        out.meshes.push_back({m.kind, world * m.pre, l.color, l.emissive, mr.cast_shadows});
        return;
    }
    for (std::size_t i = 0; i < m.uploaded.size(); ++i) {
        frontend::MeshInstance inst{m.uploaded[i], world, mr.tint, l.emissive, mr.cast_shadows};
        inst.order = m.terrain ? 2 : 1;  // roads lie on the terrain
        if (i < m.far.size()) {
            inst.far_mesh = m.far[i];
            inst.far_distance = kFarTerrainDistance;
        }
        out.instances.push_back(inst);
    }
}

void SceneDraw::visit(const Object& o, const glm::mat4& parent, bool in_effect,
                      frontend::Scene& out) {
    if (!o.active_in_hierarchy() || is_canvas_tree(o)) return;
    const glm::mat4 world =
        parent * frontend::model_matrix(o.local_position(), o.local_rotation(), o.local_scale());
    if (const MeshRenderer* mr = exact<MeshRenderer>(o); mr && mr->is_active())
        draw(o, *mr, world, out);
    if (const LineDrawer* line = exact<LineDrawer>(o);
        line && line->is_active() && line->position_count() >= 2) {
        frontend::RouteLine r;
        for (const Vec3& p : line->points()) r.points.push_back(g(p));
        r.width = line->width;
        r.color = line->color;
        out.routes.push_back(std::move(r));
    }
    EffectLook fx;
    if (!in_effect && effect_look(o, fx)) {
        effects_.seen(o, fx);
        in_effect = true;
    }
    for (const Object* child : o.children()) visit(*child, world, in_effect, out);
}

void SceneDraw::add_ghost(const Object& truck, const glm::mat4& root,
                          const std::vector<const Object*>& wheels,
                          const std::vector<Quat>& wheel_turn, Color wash, frontend::Scene& out) {
    if (!truck.active_in_hierarchy()) return;
    visit_ghost(truck, root, GhostParts{wheels, wheel_turn, wash}, out);
}

void SceneDraw::visit_ghost(const Object& o, const glm::mat4& world, const GhostParts& parts,
                            frontend::Scene& out) {
    if (const MeshRenderer* mr = exact<MeshRenderer>(o); mr && mr->is_active()) {
        Look l = look(mr->material.name, mr->tint);
        const MeshEntry& m = mesh(mr->mesh.name, look(mr->material.name, {1, 1, 1, 1}).color);
        // Only shapes: a truck is built of them, and a ghost needs no ground.
        if (m.primitive) {
            const Color w = parts.wash;
            l.color = {(l.color.r + w.r) * 0.5f, (l.color.g + w.g) * 0.5f, (l.color.b + w.b) * 0.5f,
                       l.color.a * w.a};
            out.meshes.push_back({m.kind, world * m.pre, l.color, l.emissive, false});
        }
    }
    for (const Object* child : o.children()) {
        if (!child->active_self()) continue;
        Quat rotation = child->local_rotation();
        for (std::size_t i = 0; i < parts.wheels.size() && i < parts.wheel_turn.size(); ++i)
            if (parts.wheels[i] == child) rotation = parts.wheel_turn[i];
        visit_ghost(
            *child,
            world * frontend::model_matrix(child->local_position(), rotation, child->local_scale()),
            parts, out);
    }
}

void SceneDraw::build(const Engine& e, const SceneFile* file, float dt, frontend::Scene& out) {
    if (file != file_) {
        forget_meshes();
        effects_.clear();
        file_ = file;
        assets_ = file ? &file->assets() : nullptr;
        stats_.uploaded_meshes = 0;
    }
    stats_.mesh_renderers = 0;
    out.clear();
    for (const Object* root : e.roots()) visit(*root, glm::mat4(1.0f), false, out);
    effects_.update(dt);
    out.particles = &effects_.particles();
}

}  // namespace hl::app
