/*
 * Draws a frame with OpenGL and owns the meshes, textures and targets it needs, so a context must
 * be current before a Renderer is made. A frame runs in a fixed order: shadow map, particles,
 * world views, the scale-up of the world to the window, views with targets of their own, and last
 * the UI. The world goes straight into the window when it is at full resolution and the window has
 * depth, otherwise through an offscreen target. Mesh and texture ids are a slot's index plus one;
 * a released slot stays empty, so the other ids keep their meaning.
 */
#include "app/frontend/renderer.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <string>
#include <vector>

#include "app/frontend/renderer_impl.h"
#include "app/frontend/shaders.h"

namespace hl::frontend {

namespace {

constexpr GLsizei kVertexStride = sizeof(Vertex);
constexpr GLsizei kInstanceStride = sizeof(InstanceData);

// Locations 3 to 7 advance once per instance instead of once per vertex. Only the switches are set
// here; the pointers must be in place before a draw.
void enable_instance_attributes() {
    for (GLuint loc = 3; loc <= 7; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
}

// A single opaque white pixel, which texture_name hands out for ids that have no texture, so a
// draw has a valid texture to bind.
gl::Texture make_white_texture() {
    gl::Texture t = gl::make_texture();
    const std::uint8_t px[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

// A unit quad as a triangle strip, corners from `lo` to `hi`.
gl::Buffer make_corner_buffer(float lo, float hi) {
    // The order is bottom left, bottom right, top left, top right, which a strip of four turns
    // into two triangles. The buffer stays bound on return, because the callers' next
    // glVertexAttribPointer takes whatever is bound to GL_ARRAY_BUFFER.
    const float corners[8] = {lo, lo, hi, lo, lo, hi, hi, hi};
    gl::Buffer b = gl::make_buffer();
    glBindBuffer(GL_ARRAY_BUFFER, b);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    return b;
}

// A grid of triangles over the whole screen, in normalised device
// coordinates, row by row from the bottom.
void setup_sky(gl::VertexArray& vao, gl::Buffer& vbo, GLsizei& count) {
    constexpr int kColumns = kSkyColumns, kRows = kSkyRows;
    std::vector<float> v;
    auto corner = [&](int i, int j) {
        // Maps grid index 0 to -1 and the last index to +1, so the outer corners sit exactly on
        // the screen's edges.
        v.push_back(-1.0f + 2.0f * static_cast<float>(i) / kColumns);
        v.push_back(-1.0f + 2.0f * static_cast<float>(j) / kRows);
    };
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < kColumns; ++i) {
            corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
            corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
    }
    // Two floats make a vertex, so this comes to six vertices for each cell of the grid.
    count = static_cast<GLsizei>(v.size() / 2);
    vao = gl::make_vertex_array();
    vbo = gl::make_buffer();
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
}

// A vertex is five floats, 20 bytes: three at offset 0 and two at offset 12. The pointers refer to
// the buffer, not to its contents, so they can be set while it is still empty.
void setup_route(gl::VertexArray& vao, gl::Buffer& vbo) {
    vao = gl::make_vertex_array();
    vbo = gl::make_buffer();
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
}

// Attribute 0 steps through the four corners of a quad centred on the origin, while 1 to 4 step
// once per particle. Each buffer has to be bound before its own pointers are set, hence the
// corners first and the instances after them.
void setup_particles(gl::VertexArray& vao, gl::Buffer& corners, gl::Buffer& instances) {
    vao = gl::make_vertex_array();
    glBindVertexArray(vao);
    corners = make_corner_buffer(-0.5f, 0.5f);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    instances = gl::make_buffer();
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    const GLsizei stride = sizeof(ParticleData);
    const int sizes[4] = {3, 2, 4, 2};
    const std::size_t offsets[4] = {offsetof(ParticleData, position), offsetof(ParticleData, size),
                                    offsetof(ParticleData, color),
                                    offsetof(ParticleData, angle_shape)};
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(1 + i);
        glVertexAttribPointer(1 + i, sizes[i], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsets[i]));
        glVertexAttribDivisor(1 + i, 1);
    }
}

// The quad runs from 0 to 1, so an instance's rectangle can be its origin plus the corner times
// its size. Attributes 1 to 5 get no pointers here: put_target calls set_ui_instance_offset before
// it draws.
void setup_ui(gl::VertexArray& vao, gl::Buffer& corners, gl::Buffer& instances) {
    vao = gl::make_vertex_array();
    glBindVertexArray(vao);
    corners = make_corner_buffer(0.0f, 1.0f);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    instances = gl::make_buffer();
    for (GLuint i = 1; i <= 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
}

// The formula holds for unit quaternions only, hence the normalisation. A quarter turn about Y has
// y and w both near 0.707: the first column becomes (0, 0, -1) and the third (1, 0, 0), so X turns
// to -Z and Z to X.
glm::mat3 rotation_matrix(Quat q) {
    q = q.normalized();
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Columns are the images of the axes, as Quat::rotate gives them.
    return glm::mat3(glm::vec3(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)),
                     glm::vec3(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)),
                     glm::vec3(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)));
}

glm::vec3 to_glm(Vec3 v) {
    return {v.x, v.y, v.z};
}

// Puts the switch for shadows on or off ahead of the shared lit source, so one source yields two
// programs. In the constructor the joined string is a temporary: its c_str() is valid only until
// that member has been initialised.
std::string joined(const char* a, const char* b) {
    return std::string(a) + b;
}

}  // namespace

// Finds how many pixels to trim from all four sides until just opaque white is left, or -1 if
// nothing would be. An all-white image gives 0, and an 8 by 8 one with a coloured one-pixel border
// gives 1. The image must hold four bytes for each pixel.
int white_inset(const Image& image) {
    const int w = image.width, h = image.height;
    int inset = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(x)) *
                                  4;
            const bool white = image.rgba[i] == 255 && image.rgba[i + 1] == 255 &&
                               image.rgba[i + 2] == 255 && image.rgba[i + 3] == 255;
            // The smallest of the four distances is the ring the pixel lies in, and the trim has
            // to go one past it. A coloured pixel at (3, 3) of an 8 by 8 image needs an inset of
            // 4, which leaves nothing, so the result is -1.
            if (!white) inset = std::max(inset, std::min({x, y, w - 1 - x, h - 1 - y}) + 1);
        }
    return 2 * inset < std::min(w, h) ? inset : -1;
}

// Builds a square target with depth and no colour. The depth texture is left attached, so
// rendering into the framebuffer fills the texture directly.
void make_shadow_target(gl::Framebuffer& fbo, gl::Texture& tex, int size) {
    tex = gl::make_texture();
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow sampler returns the result of the test instead of the depth: 1
    // where the reference is at or before the stored depth. Linear filtering then blends results
    // of the test, not depths, which softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    fbo = gl::make_framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    // There is no colour attachment, and older OpenGL calls a framebuffer incomplete if its draw
    // or read buffer names a missing one.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---- Camera ----------------------------------------------------------------

Camera Camera::look_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
    Camera c;
    c.position = eye;
    glm::vec3 d = target - eye;
    // When eye and target coincide there is no direction to normalise, and dividing by a zero
    // length would fill the matrices with NaN; the camera looks along +Z instead.
    c.forward = glm::length(d) > 1e-6f ? glm::normalize(d) : glm::vec3(0, 0, 1);
    c.up = up;
    return c;
}

Camera Camera::from_pose(Vec3 position, Quat rotation) {
    Camera c;
    c.position = to_glm(position);
    c.forward = to_glm(rotation.rotate(Vec3::forward()));
    c.up = to_glm(rotation.rotate(Vec3::up()));
    return c;
}

// Looks straight down, so the up vector has to be horizontal: it is the compass direction that
// points to the top of the image. A yaw of 0 puts +Z at the top, 90 degrees puts +X there.
Camera Camera::top_down(glm::vec3 centre, float view_size, float yaw_deg, float height) {
    Camera c;
    c.projection = Projection::Orthographic;
    c.position = centre + glm::vec3(0, height, 0);
    c.forward = {0, -1, 0};
    float yaw = yaw_deg * kDeg2Rad;
    c.up = {std::sin(yaw), 0, std::cos(yaw)};
    c.ortho_height = view_size;
    c.near_clip = 1.0f;
    // The camera sits `height` above the centre, so the far plane reaches 600 units below it
    // whatever the height.
    c.far_clip = height + 600.0f;
    return c;
}

// Builds the basis afresh, so `forward` and `up` need be neither unit length nor at right angles
// to each other. Facing +Z with +Y up gives right +X and up +Y, and a point 5 units ahead lands at
// z = -5, the side glm's projections look towards.
glm::mat4 Camera::view() const {
    glm::vec3 f = glm::length(forward) > 1e-6f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
    glm::vec3 r = glm::cross(up, f);
    // An up vector parallel to the view gives no right axis. World Y takes its place, or world Z
    // when the view is itself close to vertical, so the new cross product cannot vanish too.
    if (glm::length(r) < 1e-6f)
        r = glm::cross(std::fabs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1), f);
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    // Rows: right, up, back. +X of the world lands on the right of the screen,
    // as in the engine's left-handed convention; the matrix is a mirror, so
    // the mesh passes take clockwise triangles as front faces.
    glm::mat4 m(1.0f);
    // glm indexes by column first, so m[i][0] walks along the first row.
    for (int i = 0; i < 3; ++i) {
        m[i][0] = r[i];
        m[i][1] = u[i];
        m[i][2] = -f[i];
    }
    // Moves the camera's position to the origin: each entry is minus its row dotted with the
    // position. The third row is already -f, which turns the sign of the last one to plus.
    m[3][0] = -glm::dot(r, position);
    m[3][1] = -glm::dot(u, position);
    m[3][2] = glm::dot(f, position);
    return m;
}

glm::mat4 Camera::projection_matrix(float aspect) const {
    // A window of no height or a negative ratio falls back to a square one, so the matrix stays
    // finite.
    aspect = aspect > 0 ? aspect : 1.0f;
    if (projection == Projection::Orthographic) {
        // ortho_height is the full height seen: 50 at an aspect of 2 spans -25 to 25 upwards and
        // -50 to 50 across.
        float h = ortho_height * 0.5f, w = h * aspect;
        return glm::ortho(-w, w, -h, h, near_clip, far_clip);
    }
    return glm::perspective(glm::radians(std::clamp(fov_deg, 1.0f, 179.0f)), aspect, near_clip,
                            far_clip);
}

// Equals translation times rotation times scale. Scaling the rotation's columns stretches the mesh
// along its own axes before it is turned, so a rotated object is not sheared by an uneven scale.
glm::mat4 model_matrix(Vec3 position, Quat rotation, Vec3 scale) {
    glm::mat3 r = rotation_matrix(rotation);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(r[0] * scale.x, 0);
    m[1] = glm::vec4(r[1] * scale.y, 0);
    m[2] = glm::vec4(r[2] * scale.z, 0);
    m[3] = glm::vec4(position.x, position.y, position.z, 1);
    return m;
}

// Turns a mesh of unit size, centred on the origin, into a bar whose local Z runs from one point
// to the other. From (0, 0, 0) to (0, 0, 10) with thickness 0.2, the centre goes to (0, 0, 5), Z
// is stretched by 10 and the other two axes by 0.2.
glm::mat4 beam_matrix(glm::vec3 from, glm::vec3 to, float thickness) {
    glm::vec3 d = to - from;
    float len = glm::length(d);
    glm::vec3 f = len > 1e-6f ? d / len : glm::vec3(0, 0, 1);
    glm::vec3 r = glm::cross(glm::vec3(0, 1, 0), f);
    // A vertical beam is parallel to the helper axis Y and the cross product vanishes; X is then
    // as good a side as any, being at right angles to the beam.
    r = glm::length(r) > 1e-6f ? glm::normalize(r) : glm::vec3(1, 0, 0);
    glm::vec3 u = glm::cross(f, r);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(r * thickness, 0);
    m[1] = glm::vec4(u * thickness, 0);
    m[2] = glm::vec4(f * len, 0);
    m[3] = glm::vec4((from + to) * 0.5f, 1);
    return m;
}

// ---- Resources -------------------------------------------------------------

Renderer::Impl::Impl(const RendererConfig& cfg)
    : config(cfg),
      lit("lit", joined(shaders::kLitShadowsOn, shaders::kLitVertex).c_str(),
          joined(shaders::kLitShadowsOn, shaders::kLitFragment).c_str()),
      lit_unshadowed("lit without shadows",
                     joined(shaders::kLitShadowsOff, shaders::kLitVertex).c_str(),
                     joined(shaders::kLitShadowsOff, shaders::kLitFragment).c_str()),
      depth("depth", shaders::kDepthVertex, shaders::kDepthFragment),
      sky("sky", shaders::kSkyVertex, shaders::kSkyFragment),
      route("route", shaders::kRouteVertex, shaders::kRouteFragment),
      particle("particle", shaders::kParticleVertex, shaders::kParticleFragment),
      ui("ui", shaders::kUiVertex, shaders::kUiFragment),
      ui_plain("ui plain", shaders::kUiVertex, shaders::kUiPlainFragment),
      copy("copy", shaders::kUiVertex, shaders::kCopyFragment),
      text(cfg.font_regular, cfg.font_bold, cfg.text_cache_frames) {
    // The primitives go in first and in enum order, so primitive k has mesh id k + 1.
    for (int k = 0; k < kPrimitiveCount; ++k)
        meshes.emplace_back(make_mesh(build_primitive(static_cast<Primitive>(k))));
    for (Primitive k :
         {Primitive::Cylinder, Primitive::Sphere, Primitive::Capsule, Primitive::Cone}) {
        meshes.emplace_back(make_mesh(build_primitive(k, kCoarseRoundSegments)));
        // The size after the append is the new mesh's id. `coarse` is indexed by primitive, and
        // these round shapes are the ones that get a second version with fewer segments.
        coarse[static_cast<std::size_t>(k)] = static_cast<MeshId>(meshes.size());
    }
    // Ids up to this one are refused by update_mesh and release_mesh, so it has to be taken after
    // the last built-in mesh and before a caller can upload one.
    builtin_meshes = static_cast<MeshId>(meshes.size());
    // One vertex array for every mesh, pointed at each mesh's buffers as it
    // is drawn: the driver keeps some 2.5 KB for each array, and the
    // gameplay map has some 300 meshes.
    mesh_vao = gl::make_vertex_array();
    // Attributes 0 to 2 are per vertex and 3 to 7 per instance. Which of them are enabled is
    // stored in this vertex array, so later draws need to set pointers only.
    glBindVertexArray(mesh_vao);
    for (GLuint loc = 0; loc <= 2; ++loc) glEnableVertexAttribArray(loc);
    enable_instance_attributes();
    white = make_white_texture();
    instance_buffer = gl::make_buffer();
    // Clamped in the config itself before the target is made, so that the config, the texture and
    // shadow_size agree.
    config.shadow_map_size = std::clamp(config.shadow_map_size, 256, 8192);
    make_shadow_target(shadow_fbo, shadow_map, config.shadow_map_size);
    shadow_size = config.shadow_map_size;
    setup_sky(sky_vao, sky_vertices, sky_count);
    setup_route(route_vao, route_vertices);
    setup_particles(particle_vao, particle_corners, particle_instances);
    setup_ui(ui_vao, ui_corners, ui_instances);
    // Leaves no vertex array bound, so that a later buffer binding cannot alter the one used for
    // the UI.
    glBindVertexArray(0);
    GLint depth_type = GL_NONE;
    // The query describes the framebuffer that is bound, so the window's must be bound first.
    // Without depth in the window, bind_world_target sends the world through its own target even
    // at full resolution.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth_type);
    window_depth = depth_type != GL_NONE;
}

GpuMesh Renderer::Impl::make_mesh(const MeshData& data) const {
    GpuMesh m;
    m.vertices = gl::make_buffer();
    m.indices = gl::make_buffer();
    // Filled through a target that no vertex array keeps: the meshes share one.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m.vertices);
    glBufferData(GL_COPY_WRITE_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m.indices);
    // The driver keeps its own copy of every mesh for the run: indices that
    // fit in 16 bits (every terrain chunk and road piece) go in at half the size.
    if (data.vertices.size() <= std::numeric_limits<std::uint16_t>::max() + std::size_t{1}) {
        // The largest index is one less than the vertex count, so 65536 vertices still fit with a
        // top index of 65535. The count of indices plays no part, but each has to refer to an
        // existing vertex for the narrowing to keep its value.
        const std::vector<std::uint16_t> shorts(data.indices.begin(), data.indices.end());
        m.index_type = GL_UNSIGNED_SHORT;
        glBufferData(GL_COPY_WRITE_BUFFER,
                     static_cast<GLsizeiptr>(shorts.size() * sizeof(std::uint16_t)), shorts.data(),
                     GL_STATIC_DRAW);
    } else {
        glBufferData(GL_COPY_WRITE_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    m.index_count = static_cast<GLsizei>(data.indices.size());
    // An empty mesh has no first vertex to start from and keeps the default centre and radius.
    if (!data.vertices.empty()) {
        glm::vec3 lo = data.vertices.front().position, hi = lo;
        for (const Vertex& v : data.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        // The sphere is centred in the bounding box and reaches the furthest vertex. It holds the
        // whole mesh but need not be the smallest that does. Vertices at x = 0 and x = 4 give a
        // centre of 2 and a radius of 2.
        m.centre = (lo + hi) * 0.5f;
        for (const Vertex& v : data.vertices)
            m.radius = std::max(m.radius, glm::length(v.position - m.centre));
    }
    (void)kInstanceStride;
    return m;
}

// Points the shared vertex array at one mesh; the per-instance attributes are left alone. The
// array comes first because the pointers and the index buffer binding are both stored in it, and
// the vertex buffer must be bound before the pointers, which capture it.
void Renderer::Impl::bind_mesh(const GpuMesh& m) {
    glBindVertexArray(mesh_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    // Colours are stored as bytes; GL_TRUE makes the shader see 0 to 255 as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
}

// Id 0 means no mesh. Ids out of range and released slots also give null, so callers can pass a
// stale id and test the result. The pointer must not be used after its slot is released.
const GpuMesh* Renderer::Impl::mesh(MeshId id) const {
    if (id == 0 || id > meshes.size() || !meshes[id - 1]) return nullptr;
    return &*meshes[id - 1];
}

const GpuTexture* Renderer::Impl::texture(TextureId id) const {
    if (id == 0 || id > textures.size() || !textures[id - 1]) return nullptr;
    return &*textures[id - 1];
}

// Gives a name that can be bound for any id: 0, an unknown id and a released one all fall back to
// the white pixel.
GLuint Renderer::Impl::texture_name(TextureId id) const {
    const GpuTexture* t = texture(id);
    return t ? t->texture.get() : white.get();
}

Renderer::Renderer(const RendererConfig& config) : impl_(std::make_unique<Impl>(config)) {}

Renderer::~Renderer() = default;

// Slots are only added at the end, so an id is not handed out again after a release.
MeshId Renderer::upload_mesh(const MeshData& data) {
    impl_->meshes.emplace_back(impl_->make_mesh(data));
    return static_cast<MeshId>(impl_->meshes.size());
}

// Builds a whole new mesh in the same slot, so the id stays valid and the index type and bounding
// sphere follow the new data. Built-in, unknown and released ids are ignored.
void Renderer::update_mesh(MeshId id, const MeshData& data) {
    if (id <= impl_->builtin_meshes || !impl_->mesh(id)) return;
    impl_->meshes[id - 1] = impl_->make_mesh(data);
}

void Renderer::release_mesh(MeshId id) {
    if (id <= impl_->builtin_meshes || !impl_->mesh(id)) return;
    // Empties the slot instead of erasing it, which would shift the ids of the meshes after it. A
    // second release finds nothing and returns early.
    impl_->meshes[id - 1].reset();
}

TextureId Renderer::create_texture(const Image& image) {
    if (image.empty()) return 0;
    GpuTexture t;
    t.texture = gl::make_texture();
    t.width = image.width;
    t.height = image.height;
    t.white_inset = white_inset(image);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.rgba.data());
    // The smaller levels are made here rather than by glGenerateMipmap: on a
    // software rasteriser its first call compiles the driver's blit shaders,
    // about 0.1 s of the start-up before the first menu frame.
    std::vector<std::uint8_t> level = image.rgba, next;
    int w = image.width, h = image.height;
    // The chain must run down to 1 by 1: with a mipmap filter and a level absent, OpenGL treats
    // the texture as incomplete. Sides halve with rounding down and stop at 1, so 8 by 3 goes to 4
    // by 1, 2 by 1 and 1 by 1.
    for (GLint mip = 1; w > 1 || h > 1; ++mip) {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        next.resize(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
        // Channel 3 is named as alpha, so colours are weighted by it and transparent pixels do not
        // bleed into the edges of the smaller levels. The linear colour space means the bytes are
        // averaged as they stand.
        stbir_resize_uint8_generic(level.data(), w, h, 0, next.data(), nw, nh, 0, 4, 3, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR,
                                   nullptr);
        glTexImage2D(GL_TEXTURE_2D, mip, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     next.data());
        // The next level is made from this one, not from the full image, so the sizes have to move
        // on together with the data.
        level.swap(next);
        w = nw;
        h = nh;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    impl_->textures.emplace_back(std::move(t));
    return static_cast<TextureId>(impl_->textures.size());
}

// A path loaded before gives the same id again without touching the disk. A failed read is not
// remembered, so it is tried again on the next call.
TextureId Renderer::load_texture(const std::string& path) {
    if (auto it = impl_->texture_paths.find(path); it != impl_->texture_paths.end())
        return it->second;
    std::optional<Image> img = read_png(path);
    if (!img) return 0;
    TextureId id = create_texture(*img);
    // The texture keeps its path so that release_texture can remove the cache entry; otherwise a
    // later load would return the id of an empty slot.
    impl_->textures[id - 1]->path = path;
    impl_->texture_paths[path] = id;
    return id;
}

void Renderer::release_texture(TextureId id) {
    const GpuTexture* t = impl_->texture(id);
    if (!t) return;
    // `t` points into the slot, so its path has to be read before the reset. Users are not
    // counted: one release ends the id for everyone who loaded that path.
    impl_->texture_paths.erase(t->path);
    impl_->textures[id - 1].reset();
}

glm::ivec2 Renderer::texture_size(TextureId id) const {
    const GpuTexture* t = impl_->texture(id);
    return t ? glm::ivec2(t->width, t->height) : glm::ivec2(0);
}

// The size is in UI units, while texts are kept at whole pixel sizes: 18 at a scale of 1.25 is
// 22.5 and rounds to 23. measure_text rounds in the same way, so both ask for the same text.
void Renderer::keep_text(std::string_view text, float size, bool bold, float ui_scale) {
    ui_scale = ui_scale > 0 ? ui_scale : 1.0f;
    impl_->text.keep(text, static_cast<int>(std::lround(size * ui_scale)), bold);
}

void Renderer::release_kept_texts() {
    impl_->text.release_kept();
}

glm::vec2 Renderer::measure_text(std::string_view text, float size, bool bold,
                                 float ui_scale) const {
    ui_scale = ui_scale > 0 ? ui_scale : 1.0f;
    glm::ivec2 px = impl_->text.measure(text, static_cast<int>(std::lround(size * ui_scale)), bold);
    // Measured in real pixels and divided back into UI units, so the rounding of the font size
    // shows in the result. At a scale of 1.25, 46 pixels come back as 36.8.
    return glm::vec2(px) / ui_scale;
}

// ---- One frame -------------------------------------------------------------

void Renderer::Impl::bind_world_target(const Frame& frame) {
    target_scale = std::clamp(frame.world_scale, 0.25f, 1.0f);
    // A scale a hair under 1 counts as full, which spares an offscreen pass that would change
    // nothing visible.
    if (target_scale > 0.999f) target_scale = 1;
    // At full resolution the world goes straight into the window, where it
    // has a depth buffer to go with.
    world_in_target = target_scale < 1 || !window_depth;
    if (!world_in_target) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    const int w =
        std::max(static_cast<int>(std::lround(static_cast<float>(frame.width) * target_scale)), 1);
    const int h =
        std::max(static_cast<int>(std::lround(static_cast<float>(frame.height) * target_scale)), 1);
    // The target is kept from frame to frame and rebuilt only when its size in pixels changes. At
    // 1280 by 720 and a scale of 0.5 it is 640 by 360.
    if (!world_fbo || w != world_w || h != world_h) {
        world_fbo = gl::make_framebuffer();
        world_color = gl::make_texture();
        world_depth = gl::make_texture();
        glBindTexture(GL_TEXTURE_2D, world_color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, world_depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, world_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, world_color, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, world_depth, 0);
        world_w = w;
        world_h = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, world_fbo);
    glViewport(0, 0, w, h);
    // glClear obeys the scissor rectangle and the depth mask, so a state left by an earlier pass
    // would keep part of the target from being cleared.
    glDisable(GL_SCISSOR_TEST);
    // A first view over the whole target clears it itself.
    if (!frame.views.empty() && frame.views.front().rect.empty()) return;
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws the offscreen world over the window except where `covered` will be drawn over anyway. Does
// nothing if the world went into the window directly.
void Renderer::Impl::present_world_target(const Frame& frame,
                                          const std::vector<PixelRect>& covered) {
    if (!world_in_target) return;
    // Each texel a block of whole pixels, or the filtered scale-up where
    // blocks would come out of uneven sizes; at the window's own size, each
    // texel its pixel.
    const bool same = world_w == frame.width && world_h == frame.height;
    // Both sides must divide evenly and by the same factor. 640 by 360 fills 1280 by 720 in blocks
    // of 2 by 2; 960 by 540 leaves a remainder and is filtered.
    const bool whole = frame.width % world_w == 0 && frame.height % world_h == 0 &&
                       frame.width / world_w == frame.height / world_h;
    const GLint filter = same || (frame.detail.blocky_scale_up && whole) ? GL_NEAREST : GL_LINEAR;
    glBindTexture(GL_TEXTURE_2D, world_color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const PixelRect window{0, 0, frame.width, frame.height};
    scale_up_parts.assign(1, window);
    // Starts with the whole window and cuts one hole at a time out of every piece left. The pieces
    // never overlap, so no pixel is copied twice even where holes do.
    for (const PixelRect& hole : covered) {
        parts_scratch.clear();
        for (const PixelRect& part : scale_up_parts) subtract_rect(part, hole, parts_scratch);
        scale_up_parts.swap(parts_scratch);
    }
    if (!scale_up_parts.empty()) put_target(frame, world_color, window, &scale_up_parts);
}

// Appends the parts of `from` outside `hole`, at most four, without overlap. Cutting {80, 10, 20,
// 20} out of {0, 0, 100, 100} gives {0, 0, 100, 10}, {0, 30, 100, 70} and {0, 10, 80, 20}; nothing
// is left on the right. `out` must not be the vector that holds `from`, since appending could move
// it.
void subtract_rect(const PixelRect& from, const PixelRect& hole, std::vector<PixelRect>& out) {
    const int x0 = std::max(from.x, hole.x), x1 = std::min(from.x + from.w, hole.x + hole.w);
    const int y0 = std::max(from.y, hole.y), y1 = std::min(from.y + from.h, hole.y + hole.h);
    if (x0 >= x1 || y0 >= y1) {
        out.push_back(from);
        return;
    }
    // Below and above the hole across the whole width, then beside it.
    if (y0 > from.y) out.push_back({from.x, from.y, from.w, y0 - from.y});
    if (y1 < from.y + from.h) out.push_back({from.x, y1, from.w, from.y + from.h - y1});
    if (x0 > from.x) out.push_back({from.x, y0, x0 - from.x, y1 - y0});
    if (x1 < from.x + from.w) out.push_back({x1, y0, from.x + from.w - x1, y1 - y0});
}

// Copies a colour texture into the rectangle `to` of the window, or only those `parts` of it that
// are given. Rectangles here count from the bottom left.
void Renderer::Impl::put_target(const Frame& frame, GLuint color, PixelRect to,
                                const std::vector<PixelRect>* parts) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_SCISSOR_TEST);
    // The copy must replace what is there: depth, culling or blending left on by a world pass
    // could reject the quads or mix them with the old pixels.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // The UI's quad with a shader that only copies, filtered as the texture
    // says: on a software rasteriser it costs less than a scaling
    // glBlitFramebuffer, which goes through the driver's own blit shaders
    // (and their memory). A target's rows start at the bottom, the UI's at
    // the top. A part takes the texels under it, as the whole quad would.
    target_quads.clear();
    auto quad = [&](const PixelRect& p) {
        const float w = static_cast<float>(to.w), h = static_cast<float>(to.h);
        // Texture coordinates are relative to `to`, with the top edge first. For a `to` of {0, 0,
        // 200, 100}, the part {50, 0, 50, 100} takes u from 0.25 to 0.5 and v from 1 down to 0.
        const glm::vec4 uv(
            static_cast<float>(p.x - to.x) / w, static_cast<float>(p.y + p.h - to.y) / h,
            static_cast<float>(p.x + p.w - to.x) / w, static_cast<float>(p.y - to.y) / h);
        target_quads.push_back(
            {glm::vec4(static_cast<float>(p.x), static_cast<float>(frame.height - p.y - p.h),
                       static_cast<float>(p.w), static_cast<float>(p.h)),
             uv, glm::vec4(1), glm::vec4(0), glm::vec4(0)});
    };
    if (parts)
        for (const PixelRect& p : *parts) quad(p);
    else
        quad(to);
    copy.use();
    gl::set_uniform(copy.uniform("u_screen"), glm::vec2(frame.width, frame.height));
    gl::set_uniform(copy.uniform("u_texture"), 0);
    glBindVertexArray(ui_vao);
    gl::stream(GL_ARRAY_BUFFER, ui_instances, target_quads.data(),
               target_quads.size() * sizeof(UiData));
    set_ui_instance_offset(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color);
    // Four corners for each quad and one instance per part, so the whole copy is a single draw
    // call however many pieces there are.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(target_quads.size()));
    ++stats.draw_calls;
}

namespace {

// Milliseconds since the last lap, after waiting for the GPU; nothing when off.
class PassClock {
  public:
    explicit PassClock(bool on) : on_(on), last_(now()) {}
    double lap() {
        if (!on_) return 0;
        // OpenGL only queues commands, so without the wait a pass's cost would show up in a later
        // lap. The wait also stalls the frame, which is why a clock that is off returns before it.
        glFinish();
        double t = now(), d = t - last_;
        last_ = t;
        return d;
    }

  private:
    static double now() {
        return std::chrono::duration<double, std::milli>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool on_;
    double last_;
};

}  // namespace

RenderStats Renderer::render(const Frame& frame) {
    Impl& r = *impl_;
    r.stats = {};
    r.detail = frame.detail;
    ++r.frame_count;
    // After a cut, what earlier frames drew must not be carried over: the marks of the shadow map
    // and of the view targets go back to -1.
    if (frame.cut) {
        r.shadow_drawn = -1;
        for (ViewTarget& t : r.view_targets) t.drawn = -1;
    }
    PassClock clock(r.config.time_passes);
    // This lap's result is dropped: it waits for work queued before the frame, which would
    // otherwise count towards the shadow pass.
    clock.lap();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_SCISSOR_TEST);
    // A first view over the whole frame clears it anyway, or is scaled up
    // over all of it; clearing a frame costs about a millisecond on a
    // software rasteriser. The UI draws without depth.
    const bool covered = frame.scene && !frame.views.empty() && frame.views.front().rect.empty();
    if (!covered) {
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (frame.scene && !frame.views.empty()) {
        const Scene& scene = *frame.scene;
        // Shadows are fitted to the first perspective view, so a top-down map listed first does
        // not claim them. If there is none, the first view serves.
        auto focus = std::find_if(frame.views.begin(), frame.views.end(), [](const WorldView& v) {
            return v.camera.projection == Projection::Perspective;
        });
        r.shadow_pass(scene, (focus != frame.views.end() ? *focus : frame.views.front()).camera,
                      frame.detail);
        r.stats.shadow_ms = clock.lap();
        r.build_particles(scene);
        r.bind_world_target(frame);
        // With targets of their own, views in part of the frame go in after
        // the world is scaled up, at the frame's own resolution.
        const bool own_targets = frame.detail.own_view_targets();
        for (const WorldView& view : frame.views) {
            if (own_targets && !view.rect.empty()) continue;
            // A view may bring its own scene; otherwise it shows the frame's. Its rectangle is
            // scaled to the target being drawn into, which may be smaller than the window.
            r.draw_view(view.scene ? *view.scene : scene, view,
                        pixel_rect(frame, view.rect, r.target_scale), view.rect.empty());
            if (r.config.time_passes) r.stats.view_ms.push_back(clock.lap());
        }
        // Views with targets of their own cover their rectangles whole
        // after the scale-up: it leaves those pixels out.
        r.covered_rects.clear();
        if (own_targets)
            for (const WorldView& view : frame.views)
                if (!view.rect.empty())
                    r.covered_rects.push_back(pixel_rect(frame, view.rect, 1.0f));
        r.present_world_target(frame, r.covered_rects);
        r.stats.scale_ms = clock.lap();
        if (own_targets) {
            // These views come after the scale-up, which would otherwise paint over them. With
            // timing on, view_ms therefore lists the views of the whole frame first and these
            // after them, not in the order of frame.views.
            for (std::size_t i = 0; i < frame.views.size(); ++i) {
                if (frame.views[i].rect.empty()) continue;
                r.draw_view_target(frame, scene, frame.views[i], i);
                if (r.config.time_passes) r.stats.view_ms.push_back(clock.lap());
            }
        } else {
            // Without targets of their own the views leave the old ones unused, so they are
            // dropped.
            r.view_targets.clear();
        }
    }
    // The world passes may leave a smaller viewport behind, and the UI covers the whole window.
    glViewport(0, 0, frame.width, frame.height);
    // made() is a running total, so the difference around draw_ui is what this frame had to
    // create.
    const long long texts_before = r.text.made();
    r.draw_ui(frame);
    r.stats.texts_made = static_cast<int>(r.text.made() - texts_before);
    r.text.end_frame();
    r.stats.cached_texts = static_cast<int>(r.text.size());
    r.stats.open_fonts = static_cast<int>(r.text.open_fonts());
    r.stats.ui_ms = clock.lap();
    glBindVertexArray(0);
    return r.stats;
}

// Draws one small made-up frame that touches the different kinds of drawing, so that costs of
// first use fall here and not in play. Size, scales, detail and environment come from `like`,
// since they decide which paths and target sizes are used.
void Renderer::warm_up(const Frame& like) {
    Scene scene;
    if (like.scene) scene.environment = like.scene->environment;
    scene.environment.shadows = true;
    // An opaque box, a half-transparent sphere and a route, with shadows forced on, so each of
    // these has something to draw even if `like` has no scene.
    scene.meshes.push_back({Primitive::Box, glm::mat4(1.0f), {0.5f, 0.5f, 0.5f, 1.0f}});
    scene.meshes.push_back({Primitive::Sphere,
                            glm::translate(glm::mat4(1.0f), glm::vec3(2, 0, 0)),
                            {0.5f, 0.5f, 0.5f, 0.5f}});
    scene.routes.push_back({{glm::vec3(0, 0, 0), glm::vec3(0, 0, 5), glm::vec3(1, 0, 10)}});
    UiList no_ui;
    Frame f;
    f.width = like.width;
    f.height = like.height;
    f.ui_scale = like.ui_scale;
    f.world_scale = like.world_scale;
    f.detail = like.detail;
    f.scene = &scene;
    f.ui = &no_ui;
    // The driving view, a map in a corner and a mirrored inset beside it.
    WorldView main;
    main.camera = Camera::look_at(glm::vec3(0, 3, -6), glm::vec3(0));
    f.views.push_back(main);
    WorldView map;
    map.camera = Camera::top_down(glm::vec3(0), 50);
    map.rect = {0, 0, 64, 64};
    map.sky = map.fog = map.particles = false;
    f.views.push_back(map);
    // The driver compiles a scaled copy anew for a target whose side is a
    // power of two across, which the game's insets are not at nearly every
    // window size: this one's target is some 75 by 45 pixels.
    WorldView inset = main;
    // Rectangles are in UI units, so the wanted pixels are divided by both scales: with a UI scale
    // of 1.5 and an inset scale of 0.5, 75 by 45 pixels need 100 by 60 units. The lower bound
    // keeps a UI scale of 0 from dividing by zero.
    const float inset_px =
        std::max(f.ui_scale, 1e-3f) * std::clamp(f.detail.inset_scale, 0.25f, 1.0f);
    inset.rect = {80, 0, 75 / inset_px, 45 / inset_px};
    inset.mirrored = true;
    f.views.push_back(inset);
    render(f);
    // Nothing of the made-up world is kept for the next frame.
    impl_->shadow_drawn = -1;
    impl_->view_targets.clear();
}

}  // namespace hl::frontend
