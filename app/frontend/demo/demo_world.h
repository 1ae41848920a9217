// A small world built from the front end's parts alone: rolling terrain
// with a lake, a looping road, trees, houses, crates, a truck made of
// primitives that drives the loop, a checkpoint, and the driving HUD.
#pragma once

#include <string>
#include <vector>

#include "app/frontend/renderer.h"

namespace hl::frontend::demo {

struct Rng;

struct DemoOptions {
    std::string content_dir;
    int extra_boxes = 0;     // crates scattered around the lake, for the benchmark
    bool benchmark_camera = false;  // an orbit above the crates instead of the chase view
    bool shadows = true, minimap = true, hud = true;
    /// The full world (terrain, road, trees, houses); without it, a flat
    /// field for the extra boxes and the truck.
    bool world = true;
    float world_scale = 1;
};

class DemoWorld {
public:
    DemoWorld(Renderer& renderer, const DemoOptions& options);

    /// Moves everything to time `t` (seconds) and builds the frame's scene and UI.
    void update(float t, float dt, int frame_index);
    void build(Frame& frame, Scene& scene, UiList& ui, int width, int height, float ui_scale);

    float engine_rpm() const { return rpm_; }
    float throttle() const { return throttle_; }
    const ParticleSystem& particles() const { return particles_; }

private:
    void make_terrain();
    void make_road();
    void place_props();
    void place_crates(Rng& rng);
    void add_truck(Scene& scene) const;
    void add_checkpoint(Scene& scene) const;
    void add_static(Scene& scene) const;
    void add_map(Scene& map) const;
    void build_hud(UiList& ui, float width, float height) const;
    glm::vec3 road_point(float s) const;  // s: metres along the loop
    glm::vec3 road_dir(float s) const;

    Renderer& renderer_;
    DemoOptions options_;
    TerrainDesc terrain_;
    std::vector<MeshId> terrain_chunks_, terrain_far_;
    MeshId road_mesh_ = 0;
    std::vector<glm::vec3> road_;     // closed loop
    std::vector<float> road_dist_;    // along the loop at each point
    float road_length_ = 0;
    std::vector<MeshDraw> landmarks_;  // shown on the map too
    std::vector<MeshDraw> detail_;     // trees, cones, crates: the driving view only
    Scene map_scene_;
    ParticleSystem particles_{7};
    int glow_emitter_ = 0;
    TextureId pause_ = 0, coin_ = 0, wheel_ = 0, gas_ = 0, brake_ = 0, arrow_ = 0, star_ = 0;

    float time_ = 0;
    float truck_s_ = 0;
    float steer_ = 0;
    float rpm_ = 800, throttle_ = 0;
    int frame_ = 0;
    float checkpoint_s_ = 0;
};

}  // namespace hl::frontend::demo
