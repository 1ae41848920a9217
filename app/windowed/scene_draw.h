// The running scene as the renderer's draw lists: every shown MeshRenderer at
// its world transform with its material, the line drawers as route ribbons,
// and the particles of effect objects.
//
// Meshes: the unit primitives are drawn instanced; a mesh asset of a
// primitive kind is that primitive scaled by its size; terrain and road
// assets are built once per scene file, in the colour of the first renderer
// to show them, and uploaded, in chunks and pieces that views cull
// (scene_meshes.h); terrain also at half the detail, drawn from 160 m on and
// in maps. They stay for the run, so a scene loaded again draws at once.
// Materials give the colour (times the renderer's tint) and glow (emissive,
// or unlit for full strength); material textures are not drawn.
//
// A scene that will load later can be prepared: its terrain and roads are
// built on a worker thread and uploaded a few at a time over the frames
// before it loads, so that its first frame finds them made.
#pragma once

#include <deque>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/frontend/renderer.h"
#include "app/windowed/effects.h"
#include "app/windowed/scene_meshes.h"
#include "platform/scene/scene.h"

namespace hl {
class MeshRenderer;
}

namespace hl::app {

struct SceneDrawStats {
    int mesh_renderers = 0;  // shown this frame
    int uploaded_meshes = 0;
    /// Terrain and road assets first shown since the scene file changed:
    /// those made ahead (prepare), and those built as they were first shown.
    int meshes_made_ahead = 0;
    int meshes_built_on_show = 0;
};

class SceneDraw {
  public:
    explicit SceneDraw(frontend::Renderer& renderer);
    ~SceneDraw();
    SceneDraw(const SceneDraw&) = delete;
    SceneDraw& operator=(const SceneDraw&) = delete;

    /// Fills `out` from the running scene of `e`, whose assets are those of
    /// `file` (nullptr for a scene built in code). Advances the particles
    /// by `dt` seconds of game time.
    void build(const Engine& e, const SceneFile* file, float dt, frontend::Scene& out);

    /// A see-through copy of a truck: the built-in shapes of `truck`'s shown
    /// subtree, with `truck` itself placed at `root`, each wheel object of
    /// `wheels` turned by `wheel_turn[i]` (its rotation from the truck's
    /// axes), every colour half way to `wash` and its alpha times `wash.a`,
    /// casting no shadow. Call after build().
    void add_ghost(const Object& truck, const glm::mat4& root,
                   const std::vector<const Object*>& wheels, const std::vector<Quat>& wheel_turn,
                   Color wash, frontend::Scene& out);

    /// Starts building the terrain and roads of `file` on a worker thread, for
    /// a load to come; the file must outlive this. Does nothing for a file
    /// prepared or drawn before. With a window size (UI units), the worker
    /// also finds the labels the file shows first, sized for that window
    /// (take_labels).
    void prepare(const SceneFile& file, float window_w = 0, float window_h = 0);
    /// The labels found by preparations since the last call.
    std::vector<AheadLabel> take_labels() { return std::exchange(labels_, {}); }
    /// Uploads made-ahead meshes up to about `vertex_budget` vertices, once
    /// the worker has them; build() calls it each frame. True while some
    /// preparation is still under way.
    bool upload_ahead(std::size_t vertex_budget = kAheadVerticesAFrame);
    /// Waits for every preparation and uploads all it made.
    void finish_ahead();
    /// Vertices a frame build() uploads from preparations: about 2 ms on a
    /// software rasteriser, so the loading panel keeps its frame rate.
    static constexpr std::size_t kAheadVerticesAFrame = 60'000;

    const SceneDrawStats& stats() const { return stats_; }
    const Effects& effects() const { return effects_; }

  private:
    struct MeshEntry {
        bool primitive = true;
        bool terrain = false;  // else a road, when not a primitive
        frontend::Primitive kind = frontend::Primitive::Box;
        glm::mat4 pre{1.0f};  // the asset's own size
        std::vector<frontend::MeshId> uploaded;
        std::vector<frontend::MeshId> far;  // terrain: coarser chunks, one for each of `uploaded`
        Color colour{};                     // terrain and roads: the colour built in
        bool shown = false;                 // made ahead and not drawn yet while false
    };
    using FileMeshes = std::unordered_map<std::string, MeshEntry>;
    /// A preparation: the worker's meshes, then uploaded a piece at a time.
    struct Ahead {
        const SceneFile* file = nullptr;
        std::future<MadeAhead> built;
        std::deque<AheadMesh> to_upload;
        MeshEntry partial;  // the front of to_upload, as far as uploaded
        std::size_t next_piece = 0;
    };
    struct Look {
        Color color;
        float emissive = 0;
    };

    void release(MeshEntry& m);
    /// The entry of a mesh; a terrain or road is built in `colour`, that of
    /// the first renderer to show it.
    const MeshEntry& mesh(const std::string& name, Color colour);
    MeshEntry make_mesh(const std::string& name, Color colour);
    MeshEntry upload(const AssetMeshes& m, Color colour);
    /// Uploads the next piece of `a`, adding its vertices to `vertices`; a
    /// mesh with all its pieces in joins its file's meshes.
    void upload_piece(Ahead& a, std::size_t& vertices);
    Look look(const std::string& material, Color tint) const;
    void visit(const Object& o, const glm::mat4& parent, bool in_effect, frontend::Scene& out);
    void draw(const Object& o, const MeshRenderer& mr, const glm::mat4& world,
              frontend::Scene& out);
    struct GhostParts {
        const std::vector<const Object*>& wheels;
        const std::vector<Quat>& wheel_turn;
        Color wash;
    };
    void visit_ghost(const Object& o, const glm::mat4& world, const GhostParts& parts,
                     frontend::Scene& out);

    frontend::Renderer& renderer_;
    const SceneFile* file_ = nullptr;
    const SceneAssets* assets_ = nullptr;
    std::map<const SceneFile*, FileMeshes> files_;
    FileMeshes* meshes_ = nullptr;  // the current file's
    std::vector<Ahead> ahead_;
    std::vector<AheadLabel> labels_;
    Effects effects_;
    SceneDrawStats stats_;
};

}  // namespace hl::app
