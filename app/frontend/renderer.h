// The OpenGL 3.3 renderer. It knows nothing of the engine: each frame the app
// describes what to draw (meshes, route lines, particles, the UI) in plain
// structs, and render() draws it.
//
// World space is the engine's: +Y up, +Z forward, +X right, so a camera that
// looks along +Z sees +X on the right of the screen (see platform/core/math.h).
// UI coordinates are logical window units, origin top left, y down; the
// renderer scales them by Frame::ui_scale into drawable pixels.
//
// Usage, once per frame:
//     scene.clear(); scene.meshes.push_back({Primitive::Box, model, color}); ...
//     ui.clear(); ui.rect({...}); ui.text({...});
//     Frame f{w, h, ui_scale, &scene, {main_view, minimap_view}, &ui};
//     renderer.render(f);
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/frontend/image.h"
#include "app/frontend/meshes.h"
#include "app/frontend/particles.h"
#include "platform/core/math.h"

namespace hl::frontend {

/// An uploaded mesh; 0 is none.
using MeshId = std::uint32_t;
/// A texture; 0 is none (a plain white texture).
using TextureId = std::uint32_t;

/// A built-in shape, drawn instanced with every other of its kind.
struct MeshDraw {
    Primitive kind = Primitive::Box;
    glm::mat4 model{1.0f};
    Color color{};
    /// 0: lit by sun and sky; 1: shows its colour at full strength, unlit (lamps, glows).
    float emissive = 0;
    /// Drawn into the shadow map. Flat ground, markings and glows leave it
    /// off: they would only shadow themselves, at the shadow pass's cost.
    bool casts_shadow = true;
};

/// An uploaded mesh (terrain chunk, road, a model), tinted by `tint`.
struct MeshInstance {
    MeshId mesh = 0;
    glm::mat4 model{1.0f};
    Color tint{};
    float emissive = 0;
    bool casts_shadow = false;
    /// A coarser mesh drawn instead beyond `far_distance` from the camera,
    /// and in map views: terrain chunks built with a larger step.
    MeshId far_mesh = 0;
    float far_distance = 0;
    /// Opaque meshes are drawn by rising `order` (built-in shapes at 0), then
    /// by mesh and distance. What lies on top of others (a road on the
    /// terrain) goes first, so that what it hides fails the depth test
    /// before it is shaded.
    int order = 0;
};

/// A guidance ribbon laid on top of the road, with arrows that move along it.
struct RouteLine {
    std::vector<glm::vec3> points;
    float width = 1.5f;
    Color color{0.2f, 0.6f, 1.0f, 0.8f};
    float lift = 0.12f;  // above the points, to sit on the road surface
};

/// Sun, sky and fog.
struct Environment {
    glm::vec3 sun_direction{-0.45f, 0.78f, -0.35f};  // toward the sun
    Color sun{1.0f, 0.93f, 0.80f};
    float sun_strength = 0.85f;
    Color sky_ambient{0.62f, 0.70f, 0.82f};
    Color ground_ambient{0.40f, 0.36f, 0.30f};
    float ambient_strength = 0.65f;
    Color sky_zenith{0.30f, 0.55f, 0.88f};
    Color sky_horizon{0.78f, 0.87f, 0.95f};
    Color fog{0.78f, 0.87f, 0.95f};
    float fog_start = 120.0f, fog_end = 650.0f;
    bool shadows = true;
    /// Half the size of the square around the camera's focus that casts shadows.
    float shadow_range = 60.0f;
};

/// Everything in the world this frame.
struct Scene {
    std::vector<MeshDraw> meshes;
    std::vector<MeshInstance> instances;
    std::vector<RouteLine> routes;
    const ParticleSystem* particles = nullptr;
    Environment environment;
    float time = 0;  // seconds, for moving patterns such as the route arrows

    void clear() {
        meshes.clear();
        instances.clear();
        routes.clear();
        particles = nullptr;
    }
};

enum class Projection { Perspective, Orthographic };

struct Camera {
    glm::vec3 position{0, 5, -10};
    glm::vec3 forward{0, 0, 1};
    glm::vec3 up{0, 1, 0};
    Projection projection = Projection::Perspective;
    float fov_deg = 60.0f;  // vertical
    float near_clip = 0.3f, far_clip = 1500.0f;
    float ortho_height = 100.0f;  // world units from the bottom to the top of the view

    static Camera look_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up = {0, 1, 0});
    /// A camera placed as an engine object: it looks along its local +Z.
    static Camera from_pose(Vec3 position, Quat rotation);
    /// A map view from `height` above `centre`, `view_size` world units tall,
    /// with the direction `yaw_deg` (0: +Z) at the top of the view.
    static Camera top_down(glm::vec3 centre, float view_size, float yaw_deg = 0,
                           float height = 300.0f);

    glm::mat4 view() const;
    glm::mat4 projection_matrix(float aspect) const;
};

/// A rectangle in UI units, origin top left. Empty (w or h <= 0) means the whole frame.
struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

/// One view of the world into a rectangle of the frame: the driving view, the minimap.
struct WorldView {
    Camera camera;
    ScreenRect rect;
    bool sky = true;
    bool fog = true;  // perspective views only
    bool particles = true;
    Color clear{0.78f, 0.87f, 0.95f, 1.0f};  // where the sky is not drawn
    float route_width_scale = 1.0f;          // the minimap draws the route wider
    float min_size =
        0;  // meshes smaller than this across (world units) are left out: detail for the minimap
    /// What this view shows when not the frame's scene: a lighter one for the minimap.
    const Scene* scene = nullptr;
    /// Drawn flipped left to right, as a mirror shows the world.
    bool mirrored = false;
};

enum class Align { Left, Center, Right };

struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
    Color color{};
    float radius = 0;        // rounded corners, UI units
    float rotation_deg = 0;  // about the centre, clockwise on screen
    TextureId texture = 0;   // 0: solid colour
    glm::vec4 uv{0, 0, 1, 1};
    float fill = 1;    // fraction shown from the left (progress bars)
    float border = 0;  // outline width, UI units, drawn inside the rect
    Color border_color{0, 0, 0, 1};
    /// Nine-slice: the texture's corner size in texture pixels and the size the
    /// corners are drawn at, in UI units. 0: the texture is stretched.
    float slice_px = 0, slice = 0;
};

struct UiText {
    std::string text;    // UTF-8; '\n' breaks lines
    float x = 0, y = 0;  // the anchor: top left, top centre or top right by `align`
    float size = 24;     // pixel height of the font, UI units
    Color color{};
    bool bold = false;
    Align align = Align::Left;
    bool middle = false;       // y is the vertical centre instead of the top
    Color shadow{0, 0, 0, 0};  // a drop shadow when its alpha is above 0
};

/// The UI, drawn in order over the world.
class UiList {
  public:
    using Item = std::variant<UiRect, UiText>;
    void rect(const UiRect& r) { items_.emplace_back(r); }
    void text(UiText t) { items_.emplace_back(std::move(t)); }
    void clear() { items_.clear(); }
    const std::vector<Item>& items() const { return items_; }

  private:
    std::vector<Item> items_;
};

/// What a frame may draw coarser or less often, for machines that cannot
/// afford the full look; the defaults are the full look.
struct FrameDetail {
    /// The shadow map's size in texels; 0: RendererConfig::shadow_map_size.
    int shadow_map_size = 0;
    /// The shadow map is redrawn every this many frames and kept in between.
    int shadow_every = 1;
    /// Meshes wholly outside the shadow map's box go without the shadow lookup.
    bool shadow_box_only = false;
    /// Views in part of the frame are drawn into targets of their own and
    /// put into the frame at full resolution: map views redrawn every this
    /// many frames, the others (rear view, mirrors) at `inset_scale` of their pixels.
    int map_every = 1;
    float inset_scale = 1;
    /// Nothing drawn beyond this distance, the fog brought in to end there; 0: the environment's
    /// fog.
    float draw_distance = 0;
    /// MeshInstance::far_distance times this: the coarser terrain nearer.
    float far_scale = 1;
    /// Where the frame is a whole number of times the world's target across
    /// and down, the world's scale-up takes each texel whole (a block of
    /// pixels) instead of filtering between them: on a software rasteriser
    /// that is some 40 % less for the frame's costliest copy.
    bool blocky_scale_up = false;

    bool own_view_targets() const { return map_every > 1 || inset_scale < 0.999f; }
};

struct Frame {
    int width = 0, height = 0;  // drawable pixels
    float ui_scale = 1;         // drawable pixels per UI unit
    /// The world is drawn at this fraction of the drawable's resolution and
    /// scaled up (the UI stays sharp): the knob for slow, fill-bound machines.
    float world_scale = 1;
    const Scene* scene = nullptr;
    std::vector<WorldView> views;
    const UiList* ui = nullptr;
    Color fade{0, 0, 0, 0};  // a full-screen overlay over everything, strength = alpha
    FrameDetail detail;
    /// The world is another than the last frame's (a new scene): what is
    /// kept between frames (the shadow map, the map views) is drawn afresh.
    bool cut = false;
};

struct RenderStats {
    int draw_calls = 0;
    int instances = 0;  // mesh instances drawn, after culling, all views and the shadow pass
    int culled = 0;     // mesh instances skipped as outside a view
    long long triangles = 0;
    int particles = 0;
    int cached_texts = 0;
    int texts_made = 0;  // labels rasterised in this frame, not found made
    int open_fonts = 0;  // font sizes open
    /// With RendererConfig::time_passes: milliseconds spent in the shadow
    /// pass, in each world view, and in the UI (each pass waits for the GPU).
    double shadow_ms = 0, ui_ms = 0;
    /// The world's scale-up into the frame (Frame::world_scale below 1).
    double scale_ms = 0;
    std::vector<double> view_ms;
};

struct RendererConfig {
    std::string font_regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string font_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    int shadow_map_size = 1024;
    /// Text textures not drawn for this many frames are freed.
    int text_cache_frames = 90;
    /// Time each pass (see RenderStats); it costs a GPU wait per pass.
    bool time_passes = false;
    /// UI items that overlap nothing drawn between them and an earlier item
    /// of the same texture go into that item's draw. The picture is the same
    /// either way; off draws every run of one texture on its own.
    bool merge_ui_draws = true;
};

class Renderer {
  public:
    /// Needs a current OpenGL 3.3 context (a Window). Raises FrontendError when
    /// a shader does not build or a font cannot be opened.
    explicit Renderer(const RendererConfig& config = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws one frame into the bound framebuffer. Reports what it drew.
    RenderStats render(const Frame& frame);
    /// Draws a small made-up world through every pass, view kind and target
    /// that frames like `like` use, so that a software rasteriser compiles
    /// its shaders for them now rather than in the first frame that needs
    /// them. Leaves the back buffer to be drawn over; keeps nothing of it.
    void warm_up(const Frame& like);

    MeshId upload_mesh(const MeshData& mesh);
    /// Replaces an uploaded mesh's data; ignores unknown ids.
    void update_mesh(MeshId id, const MeshData& mesh);
    void release_mesh(MeshId id);

    /// Loads a PNG once per path; 0 when it cannot be read.
    TextureId load_texture(const std::string& path);
    TextureId create_texture(const Image& image);
    void release_texture(TextureId id);
    /// Size in pixels; (0, 0) for unknown ids.
    glm::ivec2 texture_size(TextureId id) const;

    /// Makes the texture of `text` as the UI pass draws it at `size` (UI
    /// units) in frames of `ui_scale`, ahead of the frame that first shows
    /// it; kept until drawn or until release_kept_texts().
    void keep_text(std::string_view text, float size, bool bold = false, float ui_scale = 1);
    void release_kept_texts();

    /// Size of `text` drawn at `size`, in UI units.
    glm::vec2 measure_text(std::string_view text, float size, bool bold = false,
                           float ui_scale = 1) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The model matrix of an engine transform.
glm::mat4 model_matrix(Vec3 position, Quat rotation, Vec3 scale = Vec3::one());
/// The model matrix of a box between two points, `thickness` square: a beam, a post.
glm::mat4 beam_matrix(glm::vec3 from, glm::vec3 to, float thickness);

}  // namespace hl::frontend
