// Inside the renderer: GL resources and the passes of one frame. Shared by
// renderer.cpp (resources, frame order), world_pass.cpp and ui_pass.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/frontend/gl_util.h"
#include "app/frontend/renderer.h"
#include "app/frontend/text_cache.h"

namespace hl::frontend {

/// Per-instance data of the mesh passes: the model's rows, colour, emissive.
struct InstanceData {
    glm::vec4 row0, row1, row2;
    glm::vec4 color;
    float emissive;
};
static_assert(sizeof(InstanceData) == 68);

struct ParticleData {
    glm::vec3 position;
    glm::vec2 size;
    glm::vec4 color;
    glm::vec2 angle_shape;
};
static_assert(sizeof(ParticleData) == 44);

struct UiData {
    glm::vec4 rect, uv, color, params, border_color;
};

struct GpuMesh {
    gl::Buffer vertices, indices;
    GLsizei index_count = 0;
    GLenum index_type = GL_UNSIGNED_INT;  // GL_UNSIGNED_SHORT where every index fits
    glm::vec3 centre{0.0f};
    float radius = 0;
};

struct GpuTexture {
    gl::Texture texture;
    int width = 0, height = 0;
    std::string path;
    /// The texels this far in from every edge and further are all opaque
    /// white; -1 when none are.
    int white_inset = -1;
};

/// GpuTexture::white_inset of an RGBA image.
int white_inset(const Image& image);

/// Six planes a x + b y + c z + d >= 0 inside, normalised.
struct Frustum {
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& view_proj);
    bool sphere_outside(glm::vec3 centre, float radius) const;
};

/// What a pass keeps: inside the frustum, big enough, nearer than the fog's end.
struct Cull {
    Frustum frustum;
    glm::vec3 eye;
    float min_radius;
    float max_distance;
    bool map_view;  // orthographic: far meshes everywhere
    /// Pixels a world unit spans on screen: at one unit away in a perspective
    /// view, anywhere in a map view; 0 where pixels do not matter (the shadow map).
    float pixels_per_unit = 0;

    /// The radius in pixels a sphere shows on screen; very large when unknown.
    float pixel_radius(float radius, float distance) const {
        if (pixels_per_unit <= 0) return 1e30f;
        return map_view ? radius * pixels_per_unit
                        : radius * pixels_per_unit / std::max(distance, 1e-3f);
    }
};

/// Primitives in a perspective view smaller on screen than this radius in
/// pixels cover a pixel or two, yet cost a triangle setup each: left out.
inline constexpr float kMinPixelRadius = 1.5f;
/// Round primitives smaller than this radius in pixels are drawn with
/// kCoarseRoundSegments sides, which stray from the fine shape by under a pixel.
inline constexpr float kCoarsePixelRadius = 6.0f;

/// The sky's grid over the screen (see setup_sky).
inline constexpr int kSkyColumns = 24, kSkyRows = 16;
/// Looking this far below the horizon (the y of a unit direction), the sky
/// shows its plain colour below the horizon (see shaders::kSkyVertex).
inline constexpr float kSkyPlainBelow = -1.0f / 24.0f;

/// A run of instances of one mesh in the instance buffer.
struct Batch {
    MeshId mesh;
    int first, count;
};

/// What a mesh pass draws: instances in batch order.
struct DrawList {
    std::vector<InstanceData> instances;
    std::vector<Batch> batches;
    void clear() {
        instances.clear();
        batches.clear();
    }
};

/// Where the shadow map looks from and how it maps the world.
struct ShadowSetup {
    bool on = false;
    glm::mat4 view_proj{1.0f};
    glm::mat4 lookup{1.0f};  // world to shadow-map coordinates in [0, 1]
    float normal_offset = 0;
};

struct PixelRect {
    int x, y, w, h;  // GL convention: origin bottom left
};

/// The parts of `from` outside `hole`, as up to four rectangles added to `out`.
void subtract_rect(const PixelRect& from, const PixelRect& hole, std::vector<PixelRect>& out);

/// `n`, or one more when `n` is a power of two.
int off_power_of_two(int n);

/// A view's rectangle in the pixels of a target `scale` times the frame's size.
PixelRect pixel_rect(const Frame& f, const ScreenRect& r, float scale);

/// A depth texture of `size` squared for the shadow map, and its framebuffer.
void make_shadow_target(gl::Framebuffer& fbo, gl::Texture& tex, int size);

/// A view drawn into a target of its own (FrameDetail::own_view_targets).
struct ViewTarget {
    gl::Framebuffer fbo;
    gl::Texture color, depth;
    int width = 0, height = 0;  // drawn; the textures may be a texel larger (off_power_of_two)
    long long drawn = -1;       // the frame it was last drawn in
};

struct Renderer::Impl {
    explicit Impl(const RendererConfig& config);

    // Resources (renderer.cpp).
    GpuMesh make_mesh(const MeshData& data) const;
    const GpuMesh* mesh(MeshId id) const;
    /// Points the meshes' vertex array at `m`'s vertices and indices, and binds it.
    void bind_mesh(const GpuMesh& m);
    const GpuTexture* texture(TextureId id) const;
    GLuint texture_name(TextureId id) const;

    // World (world_pass.cpp).
    void draw_shadow_map(const Scene& scene, const Camera& focus_camera);
    /// Draws the shadow map when due by `detail`, or keeps the last one.
    void shadow_pass(const Scene& scene, const Camera& focus_camera, const FrameDetail& detail);
    void build_particles(const Scene& scene);
    /// Into `px` of the bound target; `whole_target` when the view covers all of it.
    void draw_view(const Scene& scene, const WorldView& view, PixelRect px, bool whole_target);
    /// A view in part of the frame through its own target, then into the frame.
    void draw_view_target(const Frame& frame, const Scene& scene, const WorldView& view,
                          std::size_t index);
    /// Into `out`; with `unshadowed`, what lies wholly outside the shadow map's box goes there
    /// instead.
    void collect(const Scene& scene, const Cull& cull, bool shadow_casters, bool transparent,
                 DrawList& out, DrawList* unshadowed = nullptr);
    void draw_list(const DrawList& list);
    void draw_routes(const Scene& scene, const glm::mat4& view_proj, float width_scale);
    /// Over the whole view, or with `rows_needed` only the grid's rows that
    /// show more than the colour below the horizon (the view was cleared to it).
    void draw_sky(const Scene& scene, const glm::mat4& view_proj, bool rows_needed);
    void draw_particles(const Camera& camera, const glm::mat4& view_proj);
    /// Uses `program` (lit or lit_unshadowed) and sets its uniforms for a view.
    void set_lit_uniforms(const gl::Program& program, const Scene& scene, const WorldView& view,
                          const glm::mat4& view_proj);

    // UI (ui_pass.cpp).
    void draw_ui(const Frame& frame);
    void add_ui_rect(const UiRect& r, float scale);
    void add_ui_text(const UiText& t, float scale);
    void push_ui(GLuint texture, const UiData& d);
    void flush_ui(const Frame& frame);
    /// Points the UI's instance attributes at item `first` of the bound stream.
    void set_ui_instance_offset(int first);

    RendererConfig config;
    RenderStats stats;

    gl::Program lit, lit_unshadowed, depth, sky, route, particle, ui, ui_plain, copy;

    std::vector<std::optional<GpuMesh>>
        meshes;  // id - 1; the first kPrimitiveCount are the primitives, then their coarse forms
    std::array<MeshId, kPrimitiveCount>
        coarse{};               // each round primitive's coarse form, 0 for the others
    MeshId builtin_meshes = 0;  // the primitives and their coarse forms, which stay
    gl::VertexArray mesh_vao;   // every mesh's, pointed at its buffers when drawn
    std::vector<std::optional<GpuTexture>> textures;
    std::unordered_map<std::string, TextureId> texture_paths;
    gl::Texture white;

    gl::Buffer instance_buffer;
    DrawList opaque, transparent, opaque_unshadowed;
    FrameDetail detail;  // this frame's
    long long frame_count = 0;
    std::vector<std::pair<std::uint64_t, int>> sort_keys;
    std::vector<InstanceData> staged;
    std::vector<MeshId> staged_meshes;

    // The world's own target when Frame::world_scale is below 1, or when
    // the window has no depth buffer.
    void bind_world_target(const Frame& frame);
    /// Scales the world's target up into the window, but for `covered`:
    /// the window's pixels that views drawn after it cover whole.
    void present_world_target(const Frame& frame, const std::vector<PixelRect>& covered);
    /// Draws a target's colour texture into `to` of the window, scaled by
    /// the texture's own filter; with `parts`, only those parts of `to`.
    void put_target(const Frame& frame, GLuint color, PixelRect to,
                    const std::vector<PixelRect>* parts = nullptr);
    std::vector<PixelRect> covered_rects, scale_up_parts, parts_scratch;
    std::vector<UiData> target_quads;
    gl::Framebuffer world_fbo;
    gl::Texture world_color, world_depth;
    int world_w = 0, world_h = 0;
    float target_scale = 1;
    bool world_in_target = false;  // this frame's world went into world_fbo
    bool window_depth = true;      // the window has a depth buffer

    gl::Framebuffer shadow_fbo;
    gl::Texture shadow_map;
    int shadow_size = 0;
    ShadowSetup shadow;
    long long shadow_drawn = -1;  // the frame the shadow map was last drawn in; -1: none to keep

    std::vector<ViewTarget> view_targets;  // by the view's place in Frame::views

    gl::VertexArray sky_vao;
    gl::Buffer sky_vertices;
    GLsizei sky_count = 0;

    gl::VertexArray route_vao;
    gl::Buffer route_vertices;
    std::vector<float> route_scratch;

    gl::VertexArray particle_vao;
    gl::Buffer particle_corners, particle_instances;
    std::vector<ParticleData> particle_data;
    int confetti_count = 0;

    gl::VertexArray ui_vao;
    gl::Buffer ui_corners, ui_instances;
    /// The frame's UI items in list order, each with the batch it is drawn in
    /// and the pixels it may touch (x0, y0, x1, y1).
    std::vector<UiData> ui_data;
    std::vector<int> ui_item_batch;
    std::vector<glm::vec4> ui_item_bounds;
    /// The items by batch, as streamed and drawn.
    std::vector<UiData> ui_drawn;
    struct UiBatch {
        GLuint texture;
        int first, count;
        bool plain;  // drawn with ui_plain: no shape to work out per pixel
    };
    std::vector<UiBatch> ui_batches;
    /// The batch an item with this texture and shader joins: the last one that
    /// comes after every earlier item it overlaps, or a new one.
    int ui_batch_for(GLuint texture, bool plain, const glm::vec4& bounds);

    TextCache text;
};

}  // namespace hl::frontend
