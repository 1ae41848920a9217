/*
 * Walks the object tree each frame and fills the renderer's lists with shapes, uploaded meshes,
 * route lines and particles. Terrain and road meshes are cached per scene file in files_, and
 * meshes_ points at the current file's cache. They get there in two ways: built on the spot when a
 * renderer first needs them, or built by a worker after prepare() and then uploaded piece by
 * piece. Workers only produce data; calls to the renderer are made by the thread that calls
 * build(), upload_ahead() or finish_ahead().
 */
#include "app/windowed/scene_draw.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <iterator>

#include "app/windowed/ahead.h"
#include "app/windowed/scene_index.h"
#include "platform/packs/packs.h"
#include "platform/ui/ui.h"

namespace hl::app {

namespace {

using frontend::Primitive;

constexpr float kFarTerrainDistance = 160.0f;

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

// Leaves `out` untouched when the name is unknown; make_mesh relies on this to keep its default
// box.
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

bool is_canvas_tree(const Object& o) {
    return exact<Canvas>(o) != nullptr;
}

}  // namespace

SceneDraw::SceneDraw(frontend::Renderer& renderer) : renderer_(renderer) {}

SceneDraw::~SceneDraw() {
    // The workers read the scene files; none may outlive this.
    for (Ahead& a : ahead_)
        if (a.built.valid()) a.built.wait();
    // A half-uploaded mesh is in no files_ entry yet, so its ids are released here. Pieces still
    // in to_upload never reached the renderer.
    for (Ahead& a : ahead_) release(a.partial);
    for (auto& [file, meshes] : files_)
        for (auto& [name, m] : meshes) release(m);
}

void SceneDraw::release(MeshEntry& m) {
    for (frontend::MeshId id : m.uploaded) renderer_.release_mesh(id);
    for (frontend::MeshId id : m.far) renderer_.release_mesh(id);
    m.uploaded.clear();
    m.far.clear();
}

// An unknown material falls back to a default MaterialAsset. Glow is a single number, the
// brightest emissive channel held to 0..1: (0.2, 0.9, 0.1) gives 0.9 and (3, 0, 0) gives 1.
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

SceneDraw::MeshEntry SceneDraw::upload(const AssetMeshes& m, Color colour) {
    MeshEntry e;
    e.primitive = false;
    e.terrain = m.terrain;
    e.colour = colour;
    for (const frontend::MeshData& piece : m.near)
        e.uploaded.push_back(renderer_.upload_mesh(piece));
    // Far chunks keep their order, because draw() pairs far[i] with uploaded[i].
    for (const frontend::MeshData& chunk : m.far) e.far.push_back(renderer_.upload_mesh(chunk));
    return e;
}

SceneDraw::MeshEntry SceneDraw::make_mesh(const std::string& name, Color colour) {
    MeshEntry e;
    // Built-in names win over assets, so an asset called "box" would not be looked up.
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
    if (!built_asset(*asset)) return e;
    return upload(build_asset_meshes(*asset, colour), colour);
}

// Finds or makes the entry and settles its colour at the first showing. From then on `colour` is
// ignored, so a later renderer with another material colour still gets the mesh as first built.
// The reference holds until the entry is erased; adding others to the map does not move it.
const SceneDraw::MeshEntry& SceneDraw::mesh(const std::string& name, Color colour) {
    auto it = meshes_->find(name);
    if (it == meshes_->end() && std::any_of(ahead_.begin(), ahead_.end(),
                                            [&](const Ahead& a) { return a.file == file_; })) {
        // Shown before its preparation is done: what is left of it is done now.
        finish_ahead();
        it = meshes_->find(name);
    }
    // Made ahead in another colour than its first renderer's: built again in that.
    if (it != meshes_->end() && !it->second.shown && !it->second.primitive &&
        !(it->second.colour == colour)) {
        release(it->second);
        meshes_->erase(it);
        it = meshes_->end();
    }
    if (it == meshes_->end()) {
        it = meshes_->emplace(name, make_mesh(name, colour)).first;
        it->second.shown = true;
        stats_.uploaded_meshes +=
            static_cast<int>(it->second.uploaded.size() + it->second.far.size());
        if (!it->second.primitive) ++stats_.meshes_built_on_show;
    } else if (!it->second.shown) {
        // Prepared meshes are counted at their first showing, not at upload, so one that is never
        // drawn stays out of the figures.
        it->second.shown = true;
        stats_.uploaded_meshes +=
            static_cast<int>(it->second.uploaded.size() + it->second.far.size());
        ++stats_.meshes_made_ahead;
    }
    return it->second;
}

void SceneDraw::prepare(const SceneFile& file, float window_w, float window_h) {
    // An entry in files_ means the file was drawn or its worker's result was collected; ahead_
    // covers the time in between.
    if (files_.contains(&file)) return;
    if (std::any_of(ahead_.begin(), ahead_.end(), [&](const Ahead& a) { return a.file == &file; }))
        return;
    Ahead a;
    a.file = &file;
    // The file is captured by reference and read on the other thread, which is why the destructor
    // waits. The launch policy forces a real thread; a deferred task would do the work inside
    // get() and stall a frame.
    a.built = std::async(std::launch::async, [&file, window_w, window_h] {
        return build_ahead(file, window_w, window_h);
    });
    ahead_.push_back(std::move(a));
}

void SceneDraw::upload_piece(Ahead& a, std::size_t& vertices) {
    AheadMesh& m = a.to_upload.front();
    const std::size_t pieces = m.meshes.near.size() + m.meshes.far.size();
    // next_piece counts through the near pieces and then the far ones: with 3 near and 3 far,
    // piece 4 is far[1]. A mesh without pieces skips this and is completed at once.
    if (a.next_piece < pieces) {
        const bool near = a.next_piece < m.meshes.near.size();
        frontend::MeshData& piece =
            near ? m.meshes.near[a.next_piece] : m.meshes.far[a.next_piece - m.meshes.near.size()];
        (near ? a.partial.uploaded : a.partial.far).push_back(renderer_.upload_mesh(piece));
        // Counted before the piece is emptied, which would leave nothing to count.
        vertices += piece.vertices.size();
        piece = {};  // the GPU has it now
        ++a.next_piece;
    }
    if (a.next_piece < pieces) return;
    a.partial.primitive = false;
    a.partial.terrain = m.meshes.terrain;
    a.partial.colour = m.colour;
    FileMeshes& meshes = files_[a.file];
    // A mesh the scene showed meanwhile was built then; that one stays.
    if (!meshes.contains(m.name))
        meshes.emplace(m.name, std::move(a.partial));
    else
        release(a.partial);
    // Starts the next mesh with a clean entry; leftover ids or a leftover next_piece would mix two
    // meshes.
    a.partial = {};
    a.next_piece = 0;
    a.to_upload.pop_front();
}

bool SceneDraw::upload_ahead(std::size_t vertex_budget) {
    // One budget shared by all preparations and checked before each piece, so the last piece may
    // overshoot it. A piece larger than the whole budget still gets through.
    std::size_t vertices = 0;
    for (Ahead& a : ahead_) {
        if (a.built.valid()) {
            // An unfinished worker is skipped so the frame does not stall. With SIZE_MAX the skip
            // is off and get() below blocks until the worker is done.
            if (a.built.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
                vertex_budget != SIZE_MAX)
                continue;
            // get() also makes the future invalid, which marks the worker's stage as over here and
            // in the drop_finished test. An exception thrown in the worker comes out at this call.
            MadeAhead made = a.built.get();
            for (AheadMesh& m : made.meshes) a.to_upload.push_back(std::move(m));
            std::move(made.labels.begin(), made.labels.end(), std::back_inserter(labels_));
            files_[a.file];  // prepared: never prepared again
        }
        while (!a.to_upload.empty() && vertices < vertex_budget) upload_piece(a, vertices);
    }
    return drop_finished(ahead_,
                         [](const Ahead& a) { return !a.built.valid() && a.to_upload.empty(); });
}

void SceneDraw::finish_ahead() {
    upload_ahead(SIZE_MAX);
}

void SceneDraw::draw(const Object&, const MeshRenderer& mr, const glm::mat4& world,
                     frontend::Scene& out) {
    Look l = look(mr.material.name, mr.tint);
    // The mesh is asked for in the material's colour with a white tint, so renderers that differ
    // only in tint share one built mesh.
    const MeshEntry& m = mesh(mr.mesh.name, look(mr.material.name, {1, 1, 1, 1}).color);
    ++stats_.mesh_renderers;
    if (m.primitive) {
        out.meshes.push_back({m.kind, world * m.pre, l.color, l.emissive, mr.cast_shadows});
        return;
    }
    for (std::size_t i = 0; i < m.uploaded.size(); ++i) {
        // Passes the tint alone, since the material's colour is already built into the mesh;
        // l.color would apply it twice.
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
    // Stops the whole subtree: nothing below an inactive object or a canvas is drawn, nor do its
    // effects run.
    if (!o.active_in_hierarchy() || is_canvas_tree(o)) return;
    const glm::mat4 world =
        parent * frontend::model_matrix(o.local_position(), o.local_rotation(), o.local_scale());
    if (const MeshRenderer* mr = exact<MeshRenderer>(o); mr && mr->is_active())
        draw(o, *mr, world, out);
    if (const LineDrawer* line = exact<LineDrawer>(o);
        line && line->is_active() && line->position_count() >= 2) {
        frontend::RouteLine r;
        // Points are passed on as stored, without this object's transform.
        for (const Vec3& p : line->points()) r.points.push_back(g(p));
        r.width = line->width;
        r.color = line->color;
        out.routes.push_back(std::move(r));
    }
    EffectLook fx;
    // Only the topmost effect object of a branch is reported; in_effect keeps effects nested below
    // it from being reported as well. Their meshes and lines are still drawn.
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
        // mesh() looks in meshes_, which is null until the first build(); that is why a ghost has
        // to come after it.
        const MeshEntry& m = mesh(mr->mesh.name, look(mr->material.name, {1, 1, 1, 1}).color);
        // Only shapes: a truck is built of them, and a ghost needs no ground.
        if (m.primitive) {
            const Color w = parts.wash;
            // Averages each channel with the wash: red 0.2 with wash 1.0 gives 0.6. Alpha is
            // multiplied instead, so 0.8 with 0.5 gives 0.4.
            l.color = {(l.color.r + w.r) * 0.5f, (l.color.g + w.g) * 0.5f, (l.color.b + w.b) * 0.5f,
                       l.color.a * w.a};
            out.meshes.push_back({m.kind, world * m.pre, l.color, l.emissive, false});
        }
    }
    for (const Object* child : o.children()) {
        // The object's own flag is enough, because the ancestors were checked on the way down.
        if (!child->active_self()) continue;
        Quat rotation = child->local_rotation();
        // A wheel keeps its position and scale, and its local rotation is replaced. If the lists
        // differ in length, the wheels beyond the shorter one keep their own rotation.
        for (std::size_t i = 0; i < parts.wheels.size() && i < parts.wheel_turn.size(); ++i)
            if (parts.wheels[i] == child) rotation = parts.wheel_turn[i];
        visit_ghost(
            *child,
            world * frontend::model_matrix(child->local_position(), rotation, child->local_scale()),
            parts, out);
    }
}

void SceneDraw::build(const Engine& e, const SceneFile* file, float dt, frontend::Scene& out) {
    // The null test lets the first call through even for a scene without a file, where file_
    // already equals nullptr. Caches of earlier files stay, and meshes_ remains valid when files_
    // grows because a std::map does not move its entries.
    if (file != file_ || !meshes_) {
        effects_.clear();
        file_ = file;
        assets_ = file ? &file->assets() : nullptr;
        meshes_ = &files_[file];
        stats_.uploaded_meshes = 0;
        stats_.meshes_made_ahead = 0;
        stats_.meshes_built_on_show = 0;
    }
    // Runs before the tree is visited, so meshes completed now can be drawn in this same frame.
    if (!ahead_.empty()) upload_ahead();
    stats_.mesh_renderers = 0;
    out.clear();
    for (const Object* root : e.roots()) visit(*root, glm::mat4(1.0f), false, out);
    // Comes after the visits, which report this frame's effect objects through seen().
    effects_.update(dt);
    // Hands over an address, not a copy: `out` must not be drawn after this object is gone, and
    // the next build() changes what it points to.
    out.particles = &effects_.particles();
}

}  // namespace hl::app
