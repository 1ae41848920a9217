#include "app/windowed/scene_meshes.h"

#include <malloc.h>

#include <algorithm>
#include <set>

#include "app/windowed/scene_index.h"
#include "platform/packs/packs.h"
#include "platform/ui/ui.h"

namespace hl::app {

namespace {

constexpr int kTerrainChunkCells = 32;
constexpr int kFarTerrainStep = 2;
/// Roads are cut into pieces of this many segments (about 100 m in our
/// content), so that views draw only the pieces they see.
constexpr int kRoadPieceSegments = 48;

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
    for (const Vec3& p : m.points) r.points.push_back({p.x, p.y, p.z});
    if (m.width > 0) r.width = m.width;
    r.asphalt = asphalt;
    return r;
}

struct AheadWalk {
    const SceneAssets& assets;
    std::set<std::string> seen;
    std::vector<AheadMesh> out;
    /// The window that labels are sized for; none when 0 across.
    float window_w = 0, window_h = 0;
    std::vector<AheadLabel> labels;

    void visit(const Object& o, bool parent_active) {
        // Nothing is born yet, so activity is read from the objects' own flags.
        if (!parent_active || !o.active_self()) return;
        if (const Canvas* canvas = exact<Canvas>(o)) {
            if (window_w > 0 && window_h > 0) visit_labels(o, canvas->scale(window_w, window_h));
            return;
        }
        if (const MeshRenderer* mr = exact<MeshRenderer>(o); mr && mr->enabled()) take(*mr);
        for (const Object* child : o.children()) visit(*child, true);
    }
    /// The shown labels under a canvas of `scale`, sized as the UI draws them.
    void visit_labels(const Object& o, float scale) {
        if (!o.active_self()) return;
        if (const Text* t = exact<Text>(o);
            t && t->enabled() && exact<UiRect>(o) && !t->text().empty())
            labels.push_back(
                {t->text(), std::max(1.0f, static_cast<float>(t->font_size) * scale), t->bold});
        for (const Object* child : o.children()) visit_labels(*child, scale);
    }
    void take(const MeshRenderer& mr) {
        const auto mesh = assets.meshes.find(mr.mesh.name);
        if (mesh == assets.meshes.end() || !built_asset(mesh->second)) return;
        if (!seen.insert(mr.mesh.name).second) return;
        const auto material = assets.materials.find(mr.material.name);
        const Color colour =
            material != assets.materials.end() ? material->second.color : MaterialAsset{}.color;
        out.push_back({mr.mesh.name, colour, {}});
    }
};

}  // namespace

bool built_asset(const MeshAsset& asset) {
    return asset.primitive == "terrain" || asset.primitive == "road";
}

AssetMeshes build_asset_meshes(const MeshAsset& asset, Color colour) {
    AssetMeshes m;
    if (asset.primitive == "terrain") {
        m.terrain = true;
        const frontend::TerrainDesc desc = terrain_of(asset, colour);
        m.near = frontend::build_terrain(desc, kTerrainChunkCells);
        m.far = frontend::build_terrain(desc, kTerrainChunkCells, kFarTerrainStep);
        if (m.far.size() != m.near.size()) m.far.clear();
    } else if (asset.primitive == "road") {
        for (frontend::MeshData& piece :
             frontend::build_road_pieces(road_of(asset, colour), kRoadPieceSegments))
            if (!piece.indices.empty()) m.near.push_back(std::move(piece));
    }
    return m;
}

std::vector<AheadMesh> build_meshes_ahead(const SceneFile& file) {
    return build_ahead(file, 0, 0).meshes;
}

MadeAhead build_ahead(const SceneFile& file, float window_w, float window_h) {
    AheadWalk walk{file.assets(), {}, {}, window_w, window_h, {}};
    {
        Engine scratch;
        for (const Object* root : file.instantiate(scratch)) walk.visit(*root, true);
    }
    // The scene built here went into this thread's own heap, which would
    // otherwise keep its pages for the rest of the run.
    malloc_trim(0);
    for (AheadMesh& m : walk.out)
        m.meshes = build_asset_meshes(file.assets().meshes.at(m.name), m.colour);
    return {std::move(walk.out), std::move(walk.labels)};
}

}  // namespace hl::app
