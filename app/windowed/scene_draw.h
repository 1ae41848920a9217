// The running scene as the renderer's draw lists: every shown MeshRenderer at
// its world transform with its material, the line drawers as route ribbons,
// and the particles of effect objects.
//
// Meshes: the unit primitives are drawn instanced; a mesh asset of a
// primitive kind is that primitive scaled by its size; terrain and road
// assets are built once per scene file, in their material's colour, and
// uploaded, in chunks and pieces that views cull; terrain also at half the
// detail, drawn from 160 m on and in maps. Materials give the colour (times
// the renderer's tint) and glow (emissive, or unlit for full strength);
// material textures are not drawn.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/frontend/renderer.h"
#include "app/windowed/effects.h"
#include "platform/scene/scene.h"

namespace hl {
class MeshRenderer;
}

namespace hl::app {

struct SceneDrawStats {
    int mesh_renderers = 0;  // shown this frame
    int uploaded_meshes = 0;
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
    };
    struct Look {
        Color color;
        float emissive = 0;
    };

    void forget_meshes();
    /// The entry of a mesh; a terrain or road is built in `colour`, that of
    /// the first renderer to show it.
    const MeshEntry& mesh(const std::string& name, Color colour);
    MeshEntry make_mesh(const std::string& name, Color colour);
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
    std::unordered_map<std::string, MeshEntry> meshes_;
    Effects effects_;
    SceneDrawStats stats_;
};

}  // namespace hl::app
