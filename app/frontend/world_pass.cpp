// The world passes of a frame: the shadow map, lit meshes, the route line,
// the sky and particles, for each view.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>

#include "app/frontend/renderer_impl.h"

namespace hl::frontend {

namespace {

// point_instances relies on InstanceData's layout: three vec4 matrix rows at bytes 0, 16 and 32,
// the colour at 48 and the emissive value at 64. Change the struct and those offsets together.
constexpr GLsizei kInstanceStride = sizeof(InstanceData);
// An alpha below this sends an instance to the transparent pass. The small margin keeps a colour
// that rounding left at 0.9995 among the opaque ones.
constexpr float kOpaqueAlpha = 0.999f;

glm::vec3 rgb(Color c) {
    return {c.r, c.g, c.b};
}
glm::vec4 rgba(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// glm indexes by column first, so this gathers the matrix's top three rows. The bottom row is
// dropped and taken to be 0, 0, 0, 1: model matrices must be affine.
InstanceData instance_of(const glm::mat4& m, Color c, float emissive) {
    return {glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]),
            glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]),
            glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2]), rgba(c),
            std::clamp(emissive, 0.0f, 1.0f)};
}

// The longest of the three axis columns, used to grow a bounding sphere with its mesh. A scale of
// (1, 2, 3) gives 3, so the sphere still encloses a mesh stretched unevenly.
float max_scale(const glm::mat4& m) {
    return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])),
                               glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                               glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

// OpenGL 3.3 has no draw call that takes a first instance, so a batch's start goes into the
// attribute offsets instead: with `first` 2, the emissive value is read from two strides plus 64.
// The pointers are stored in the vertex array bound at the time.
void point_instances(GLuint buffer, int first) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    auto base = static_cast<std::size_t>(first) * kInstanceStride;
    for (GLuint i = 0; i < 3; ++i)
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<void*>(base + 16 * i));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(base + 48));
    glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(base + 64));
}

/// The environment's fog, brought in to end at the frame's draw distance.
struct Fog {
    float start, end;
};
// Scales the start by the same factor as the end. Fog from 200 to 1000 with a draw distance of 500
// becomes 100 to 500. A distance of zero or less, one at or past the fog's end, or an empty fog
// range leaves the environment's values alone.
Fog fog_of(const Environment& env, const FrameDetail& detail) {
    if (detail.draw_distance <= 0 || detail.draw_distance >= env.fog_end ||
        env.fog_end <= env.fog_start)
        return {env.fog_start, env.fog_end};
    const float k = detail.draw_distance / env.fog_end;
    return {env.fog_start * k, detail.draw_distance};
}

}  // namespace

// 256 becomes 257 and 300 stays 300. A power of two has a single bit set, so `n & (n - 1)` is
// zero; zero and negative sizes pass through.
int off_power_of_two(int n) {
    return n > 0 && (n & (n - 1)) == 0 ? n + 1 : n;
}

// Turns a rectangle in interface units, measured from the top left, into pixels measured from the
// bottom left as OpenGL wants. In a target 720 high at scale 1, y 10 and height 100 give y 720 -
// 10 - 100 = 610. An empty rectangle means the whole target. Sides are at least 1, which keeps the
// aspect ratio in draw_view from dividing by zero.
PixelRect pixel_rect(const Frame& f, const ScreenRect& r, float scale) {
    const int width =
        std::max(static_cast<int>(std::lround(static_cast<float>(f.width) * scale)), 1);
    const int height =
        std::max(static_cast<int>(std::lround(static_cast<float>(f.height) * scale)), 1);
    if (r.empty()) return {0, 0, width, height};
    const float s = f.ui_scale * scale;
    int x = static_cast<int>(std::lround(r.x * s)), w = static_cast<int>(std::lround(r.w * s));
    int top = static_cast<int>(std::lround(r.y * s)), h = static_cast<int>(std::lround(r.h * s));
    return {x, height - top - h, std::max(w, 1), std::max(h, 1)};
}

// A point is inside when its clip x, y and z lie between -w and w. Adding each of the first three
// matrix rows to the fourth, and subtracting it, gives six planes that face inward.
Frustum::Frustum(const glm::mat4& m) {
    auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : planes) {
        // With normals of length 1, the plane equation gives a distance in world units, which
        // sphere_outside compares with a radius.
        float len = glm::length(glm::vec3(p));
        if (len > 0) p /= len;
    }
}

// True when the sphere lies wholly behind one plane. A sphere near a corner can be outside and
// still pass, which costs a draw but never loses a visible mesh.
bool Frustum::sphere_outside(glm::vec3 c, float radius) const {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -radius) return true;
    return false;
}

// ---- Collecting instances ----------------------------------------------------

void Renderer::Impl::collect(const Scene& scene, const Cull& cull, bool shadow_casters,
                             bool transparent_pass, DrawList& out, DrawList* unshadowed) {
    // Instances that pass the tests are staged with a sort key, the keys are sorted, and runs of
    // one mesh then become batches. The staging vectors are shared scratch, so nothing in them
    // outlasts the next call.
    out.clear();
    if (unshadowed) unshadowed->clear();
    // What the shadow map's box holds none of needs no lookup: such
    // instances sort after the rest, marked by the key's top bit.
    constexpr std::uint64_t kOutsideShadow = std::uint64_t{1} << 63;
    std::optional<Frustum> shadow_box;
    // Tested against the box the current map was drawn for, so the shadow pass has to come before
    // this.
    if (unshadowed) shadow_box.emplace(shadow.view_proj);
    sort_keys.clear();
    staged.clear();
    staged_meshes.clear();
    // `coarse`: a primitive's coarse form (0: none); terrain and roads are not primitives.
    auto consider = [&](MeshId id, const glm::mat4& model, Color color, float emissive,
                        bool primitive, MeshId coarse, int order) {
        const GpuMesh* m = mesh(id);
        if (!m || m->index_count == 0) return;
        // An instance of the other pass is skipped without counting as culled, as the other pass
        // counts it itself.
        if ((color.a < kOpaqueAlpha) != transparent_pass) return;
        glm::vec3 centre = glm::vec3(model * glm::vec4(m->centre, 1.0f));
        const float radius = m->radius * max_scale(model);
        const float distance = glm::length(centre - cull.eye);
        const float on_screen = cull.pixel_radius(radius, distance);
        // Terrain and roads stay in however small: they are the ground, and a
        // missing chunk would open a hole.
        const bool too_small = primitive && !cull.map_view && on_screen < kMinPixelRadius;
        // The distance limit applies to the sphere's nearest point, so a large mesh stays while
        // part of it is in reach.
        if (radius < cull.min_radius || too_small || distance - radius > cull.max_distance ||
            cull.frustum.sphere_outside(centre, radius)) {
            ++stats.culled;
            return;
        }
        // Swapped after culling, which goes by the full mesh's sphere, and before the key is made,
        // so that coarse and full forms fall into separate batches.
        if (coarse && on_screen < kCoarsePixelRadius) id = coarse;
        // A positive float's bits sort like the float.
        std::uint32_t bits;
        std::memcpy(&bits, &distance, sizeof bits);
        // Opaque keys hold the order in bits 56 to 62, the mesh id in bits 32 to 55 and the
        // distance below. Order 1 and mesh 5 make the upper half 0x01000005. Clamping the order to
        // 127 keeps bit 63 free for the shadow mark. Transparent keys are inverted distances with
        // that bit set too, so a transparent pass must not be given an `unshadowed` list.
        std::uint64_t key;
        if (transparent_pass) {
            key = ~static_cast<std::uint64_t>(bits);  // far to near, for blending
        } else {
            // By order and mesh, then near to far, so that hidden pixels fail the depth test early.
            key = static_cast<std::uint64_t>(std::clamp(order, 0, 127)) << 56 |
                  static_cast<std::uint64_t>(id & 0xffffffu) << 32 | bits;
            // An instance partly in the box keeps its lookup; only one wholly outside is marked.
            if (shadow_box && shadow_box->sphere_outside(centre, radius)) key |= kOutsideShadow;
        }
        // The index finds the staged data again after the sort, and settles equal keys in the
        // order they came.
        sort_keys.emplace_back(key, static_cast<int>(staged.size()));
        staged.push_back(instance_of(model, color, emissive));
        staged_meshes.push_back(id);
    };
    for (const MeshDraw& d : scene.meshes) {
        if (shadow_casters && !d.casts_shadow) continue;
        auto kind = static_cast<int>(d.kind);
        // A kind without a mesh would also index past `coarse` below, so it is skipped.
        if (kind < 0 || kind >= kPrimitiveCount) continue;
        // Primitive ids start at 1, in the order of their kinds, as 0 stands for no mesh.
        consider(static_cast<MeshId>(kind + 1), d.model, d.color, d.emissive, true,
                 coarse[static_cast<std::size_t>(kind)], 0);
    }
    for (const MeshInstance& inst : scene.instances) {
        if (shadow_casters && !inst.casts_shadow) continue;
        MeshId id = inst.mesh;
        // The far mesh is considered only once it can be found; until then the near one is drawn
        // at whatever distance.
        if (inst.far_mesh && mesh(inst.far_mesh)) {
            const GpuMesh* near_mesh = mesh(inst.mesh);
            glm::vec3 c = glm::vec3(inst.model *
                                    glm::vec4(near_mesh ? near_mesh->centre : glm::vec3(0), 1.0f));
            // With a far distance of 200 and a scale of 0.5, the switch comes past 100 units. Map
            // views take the far mesh at once.
            if (cull.map_view || glm::length(c - cull.eye) > inst.far_distance * detail.far_scale)
                id = inst.far_mesh;
        }
        // Passed as no primitive and without a coarse form: the far mesh above is this kind's only
        // change of detail.
        consider(id, inst.model, inst.tint, inst.emissive, false, 0, inst.order);
    }
    std::sort(sort_keys.begin(), sort_keys.end());
    out.instances.reserve(staged.size());
    for (const auto& [key, index] : sort_keys) {
        MeshId id = staged_meshes[static_cast<std::size_t>(index)];
        DrawList& list = unshadowed && (key & kOutsideShadow) ? *unshadowed : out;
        list.instances.push_back(staged[static_cast<std::size_t>(index)]);
        // Sorted meshes 5, 5, 7 give batches of mesh 5 from 0 with count 2 and mesh 7 from 2 with
        // count 1. In a transparent list, sorted by distance alone, a mesh may open several
        // batches.
        if (list.batches.empty() || list.batches.back().mesh != id)
            list.batches.push_back({id, static_cast<int>(list.instances.size()) - 1, 0});
        ++list.batches.back().count;
    }
}

// Uploads the list once and issues one instanced call per batch. The caller sets the program and
// its uniforms first.
void Renderer::Impl::draw_list(const DrawList& list) {
    if (list.instances.empty()) return;
    gl::stream(GL_ARRAY_BUFFER, instance_buffer, list.instances.data(),
               list.instances.size() * sizeof(InstanceData));
    for (const Batch& b : list.batches) {
        const GpuMesh* m = mesh(b.mesh);
        // The mesh goes first: point_instances adds its pointers to what is bound here.
        bind_mesh(*m);
        point_instances(instance_buffer, b.first);
        glDrawElementsInstanced(GL_TRIANGLES, m->index_count, m->index_type, nullptr, b.count);
        ++stats.draw_calls;
        stats.instances += b.count;
        // Widened before the multiplication, so that a large batch does not overflow an int.
        stats.triangles += static_cast<long long>(m->index_count / 3) * b.count;
    }
}

// ---- Shadow map ------------------------------------------------------------

void Renderer::Impl::draw_shadow_map(const Scene& scene, const Camera& cam) {
    const Environment& env = scene.environment;
    // At least 1, so that the box has a size and a texel is never zero, as positions are divided
    // by it below.
    const float range = std::max(env.shadow_range, 1.0f);
    const int size = shadow_size;
    // A direction of almost no length cannot be normalised; the sun then stands straight overhead.
    glm::vec3 sun = glm::length(env.sun_direction) > 1e-6f ? glm::normalize(env.sun_direction)
                                                           : glm::vec3(0, 1, 0);
    glm::vec3 forward =
        glm::length(cam.forward) > 1e-6f ? glm::normalize(cam.forward) : glm::vec3(0, 0, 1);
    // The box is centred ahead of the camera, as little behind it is seen. With range 100 and an
    // overhead sun, a level camera has cover for at least 40 units behind it and 160 ahead.
    const glm::vec3 focus = cam.position + forward * (range * 0.6f);

    // The light looks from the origin; the box around the focus moves in whole
    // texels, so that shadow edges do not crawl as the camera moves.
    Camera light = Camera::look_at(
        glm::vec3(0), -sun, std::fabs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
    // The up axis is world z while the sun is within about 8 degrees of vertical (|y| above 0.99),
    // where y would run almost along the light and fix no orientation.
    glm::mat4 view = light.view();
    glm::vec3 f = glm::vec3(view * glm::vec4(focus, 1.0f));
    // World units per texel: a range of 100 on a 2048 map gives 200 / 2048, about 0.098.
    const float texel = 2.0f * range / static_cast<float>(size);
    glm::vec2 c = glm::round(glm::vec2(f) / texel) * texel;
    const float depth_range = range * 4.0f;
    // The view looks down its negative z axis, hence the sign. Depth reaches four ranges either
    // side of the focus, so casters far towards the sun still land in the map.
    glm::mat4 proj = glm::ortho(c.x - range, c.x + range, c.y - range, c.y + range,
                                -f.z - depth_range, -f.z + depth_range);

    shadow.on = true;
    shadow.view_proj = proj * view;
    // Takes clip coordinates from -1..1 to the 0..1 of texture coordinates and depth: -1 becomes 0
    // and 1 becomes 1.
    glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    shadow.lookup = bias * shadow.view_proj;
    // Tied to the texel size, so it follows both the range and the map's resolution.
    shadow.normal_offset = texel * 1.5f;

    // The eye is the camera, not the light, so far meshes are chosen by the viewer's distance. No
    // size or distance limit applies. Transparent instances are left out and cast no shadow.
    collect(scene, Cull{Frustum(shadow.view_proj), cam.position, 0.0f, 1e30f, false, 0.0f}, true,
            false, opaque);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, size, size);
    // Both the scissor and the depth mask limit glClear; left from another pass, they would keep
    // old depths in the map.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Faces turned from the sun are hidden behind those turned to it: only
    // the latter go into the map, which halves what it rasterises.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, steeper faces more, so that a surface does not
    // shadow itself.
    glPolygonOffset(1.5f, 3.0f);
    depth.use();
    gl::set_uniform(depth.uniform("u_view_proj"), shadow.view_proj);
    draw_list(opaque);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Decides whether the map has to be drawn anew. `shadow_drawn` is the frame that last drew it, or
// -1 for none, so switching shadows off and on again redraws at once.
void Renderer::Impl::shadow_pass(const Scene& scene, const Camera& cam, const FrameDetail& d) {
    if (!scene.environment.shadows) {
        shadow.on = false;
        shadow_drawn = -1;
        return;
    }
    // The frame's own size wins over the configured one when positive.
    const int size =
        std::clamp(d.shadow_map_size > 0 ? d.shadow_map_size : config.shadow_map_size, 256, 8192);
    // A new texture has no depths yet, so the redraw interval must not apply to it.
    if (size != shadow_size) {
        make_shadow_target(shadow_fbo, shadow_map, size);
        shadow_size = size;
        shadow_drawn = -1;
    }
    // In between, the last map and the box it was drawn for stay in use.
    if (shadow_drawn >= 0 && frame_count - shadow_drawn < std::max(d.shadow_every, 1)) return;
    // With `shadow_every` 3, a map drawn in frame 10 serves frames 11 and 12 and is redrawn in
    // frame 13.
    draw_shadow_map(scene, cam);
    shadow_drawn = frame_count;
}

// ---- Lit meshes --------------------------------------------------------------

void Renderer::Impl::set_lit_uniforms(const gl::Program& p, const Scene& scene,
                                      const WorldView& view, const glm::mat4& view_proj) {
    const Environment& env = scene.environment;
    // Uniforms go to the program in use, so this comes before any of them.
    p.use();
    gl::set_uniform(p.uniform("u_view_proj"), view_proj);
    // Compared by address: `lit` alone samples the shadow map, and other programs are not given
    // its uniforms.
    if (&p == &lit) {
        gl::set_uniform(p.uniform("u_shadow_matrix"), shadow.lookup);
        gl::set_uniform(p.uniform("u_shadow_offset"), shadow.normal_offset);
        gl::set_uniform(p.uniform("u_shadow_map"), 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow_map);
        // Later code binds textures without naming a unit and expects unit 0.
        glActiveTexture(GL_TEXTURE0);
    }
    glm::vec3 sun = glm::length(env.sun_direction) > 1e-6f ? glm::normalize(env.sun_direction)
                                                           : glm::vec3(0, 1, 0);
    gl::set_uniform(p.uniform("u_sun_dir"), sun);
    gl::set_uniform(p.uniform("u_sun_color"), rgb(env.sun) * env.sun_strength);
    gl::set_uniform(p.uniform("u_sky_ambient"), rgb(env.sky_ambient) * env.ambient_strength);
    gl::set_uniform(p.uniform("u_ground_ambient"), rgb(env.ground_ambient) * env.ambient_strength);
    gl::set_uniform(p.uniform("u_camera"), view.camera.position);
    gl::set_uniform(p.uniform("u_fog_color"), rgb(env.fog));
    const Fog f = fog_of(env, detail);
    float span = f.end - f.start;
    bool fog = view.fog && span > 0 && view.camera.projection == Projection::Perspective;
    // The start and the inverse of the length: fog from 100 to 500 gives (100, 0.0025). Zeros
    // stand for no fog, and the test on the span avoids a division by zero.
    gl::set_uniform(p.uniform("u_fog"), fog ? glm::vec2(f.start, 1.0f / span) : glm::vec2(0.0f));
}

void Renderer::Impl::draw_view_target(const Frame& frame, const Scene& frame_scene,
                                      const WorldView& view, std::size_t index) {
    // A view may bring its own scene; otherwise it shows the frame's.
    const Scene& scene = view.scene ? *view.scene : frame_scene;
    const PixelRect to = pixel_rect(frame, view.rect, 1.0f);
    const bool map = view.camera.projection == Projection::Orthographic;
    // Map views keep full resolution, while perspective insets may shrink to a quarter per side.
    // At 0.5, a 400 by 300 inset is drawn at 200 by 150.
    const float scale = map ? 1.0f : std::clamp(detail.inset_scale, 0.25f, 1.0f);
    const int w = std::max(static_cast<int>(std::lround(static_cast<float>(to.w) * scale)), 1);
    const int h = std::max(static_cast<int>(std::lround(static_cast<float>(to.h) * scale)), 1);
    // Drawn at the window's own size, the target goes in as a plain copy.
    const bool copy = w == to.w && h == to.h;
    // Targets are kept by index from frame to frame, so an index should stay with the same view: a
    // map target reuses its last picture.
    if (view_targets.size() <= index) view_targets.resize(index + 1);
    ViewTarget& t = view_targets[index];
    if (!t.fbo || t.width != w || t.height != h) {
        // A software rasteriser compiles its copy anew for a source with a
        // side a power of two across (some 20 ms on two cores): such a
        // target gets a spare texel there, so that every copied target
        // shares the code compiled behind the menu (Renderer::warm_up).
        const int tex_w = copy ? off_power_of_two(w) : w;
        const int tex_h = copy ? off_power_of_two(h) : h;
        t.fbo = gl::make_framebuffer();
        t.color = gl::make_texture();
        t.depth = gl::make_texture();
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex_w, tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, t.depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, tex_w, tex_h, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
        // The size asked for, not the texture's. With the spare texel counted in, a 256 wide
        // target would differ from its request and be made anew each frame.
        t.width = w;
        t.height = h;
        t.drawn = -1;
    }
    // A map moves slowly under its truck: it is redrawn every few frames.
    const int every = map ? std::max(detail.map_every, 1) : 1;
    // With `map_every` 4, a map drawn in frame 20 is drawn again in frame 24. A fresh target is
    // drawn at once.
    if (t.drawn < 0 || frame_count - t.drawn >= every) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        draw_view(scene, view, {0, 0, w, h}, true);
        t.drawn = frame_count;
    }
    if (copy) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor clips a blit too, and when the view was not redrawn just now, draw_view has
        // not switched it off.
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, w, h, to.x, to.y, to.x + to.w, to.y + to.h, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        put_target(frame, t.color, to);
    }
}

// Draws in a fixed order: clear, opaque meshes, routes, sky, transparent meshes, particles. The
// opaque meshes fill the depth buffer that the later steps test against without writing to it.
// Shadow state comes from the shadow pass and particles from build_particles, so both run first.
void Renderer::Impl::draw_view(const Scene& scene, const WorldView& view, PixelRect px,
                               bool whole_target) {
    glViewport(px.x, px.y, px.w, px.h);
    glScissor(px.x, px.y, px.w, px.h);
    // The viewport does not limit glClear; the scissor does, and so protects the rest of the
    // target.
    glEnable(GL_SCISSOR_TEST);
    const Camera& cam = view.camera;
    // The sky is drawn wherever the meshes leave the far depth. Over the
    // whole target a clear costs little (the rasteriser fills its tiles), so
    // such a view clears to the sky's colour below the horizon and draws only
    // the sky's rows above it: most of the screen is ground. A view in part
    // of the target would clear by drawing, so it draws the whole sky
    // instead and clears only depth.
    const bool with_sky = view.sky && cam.projection == Projection::Perspective;
    const Color below = scene.environment.sky_horizon;
    // This shade has to match what the sky draws below the horizon, or the edge between cleared
    // and drawn rows would show.
    if (with_sky && whole_target)
        glClearColor(below.r * 0.92f, below.g * 0.92f, below.b * 0.92f, 1.0f);
    else
        glClearColor(view.clear.r, view.clear.g, view.clear.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(with_sky && !whole_target ? GL_DEPTH_BUFFER_BIT
                                      : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Applied after the projection, so it mirrors the picture left to right and leaves the camera
    // alone. Culling uses the same matrix.
    const glm::mat4 flip =
        glm::scale(glm::mat4(1.0f), glm::vec3(view.mirrored ? -1.0f : 1.0f, 1.0f, 1.0f));
    const glm::mat4 view_proj =
        flip * cam.projection_matrix(static_cast<float>(px.w) / static_cast<float>(px.h)) *
        cam.view();
    // Beyond the end of the fog everything has the fog's colour: nothing to draw.
    const Fog fog = fog_of(scene.environment, detail);
    const bool fogged =
        view.fog && cam.projection == Projection::Perspective && fog.end > fog.start;
    // `min_size` is a diameter and the cull takes a radius, hence the half.
    Cull cull{Frustum(view_proj), cam.position, view.min_size * 0.5f, fogged ? fog.end : 1e30f,
              cam.projection == Projection::Orthographic};
    // Pixels covered by one unit: at distance 1 in perspective, at any distance in a map view. A
    // height of 720 gives 360 with a 90 degree field of view, and 2 for a map 360 units high. The
    // clamps keep the tangent finite and the divisor above zero.
    cull.pixels_per_unit =
        cam.projection == Projection::Perspective
            ? static_cast<float>(px.h) * 0.5f /
                  std::tan(glm::radians(std::clamp(cam.fov_deg, 1.0f, 179.0f)) * 0.5f)
            : static_cast<float>(px.h) / std::max(cam.ortho_height, 1e-3f);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // A mirror turns the triangles' winding round with the picture.
    glFrontFace(view.mirrored ? GL_CCW : GL_CW);
    // Map views go without shadows: from straight above they would only be
    // a patch of darker ground around the focus.
    const gl::Program& lit_program = shadow.on && !cull.map_view ? lit : lit_unshadowed;
    // Splitting pays only when the shadowed program is in use; otherwise a single list goes to the
    // plain one.
    const bool split = &lit_program == &lit && detail.shadow_box_only;
    set_lit_uniforms(lit_program, scene, view, view_proj);
    collect(scene, cull, false, false, opaque, split ? &opaque_unshadowed : nullptr);
    draw_list(opaque);
    if (split && !opaque_unshadowed.instances.empty()) {
        set_lit_uniforms(lit_unshadowed, scene, view, view_proj);
        draw_list(opaque_unshadowed);
    }

    draw_routes(scene, view_proj, view.route_width_scale);
    if (with_sky) draw_sky(scene, view_proj, whole_target);

    // Collected after the opaque draws and the sky, so that these are there to blend with.
    collect(scene, cull, false, true, transparent);
    if (!transparent.instances.empty()) {
        glEnable(GL_BLEND);
        // Alpha has factors of its own so that an opaque target stays opaque: 0.5 over 1 gives 0.5
        // + 1 * 0.5 = 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Depth is still tested, so solid meshes hide these, but they do not cut holes in one
        // another.
        glDepthMask(GL_FALSE);
        // Set once more, as the routes and the sky have put their own programs in use.
        set_lit_uniforms(lit_program, scene, view, view_proj);
        draw_list(transparent);
        glDepthMask(GL_TRUE);
    }
    if (view.particles) draw_particles(cam, view_proj);
    // Undoes the mirror's winding for whatever is drawn next.
    glFrontFace(GL_CW);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
}

// ---- Route line ----------------------------------------------------------------

void Renderer::Impl::draw_routes(const Scene& scene, const glm::mat4& view_proj,
                                 float width_scale) {
    if (scene.routes.empty()) return;
    // Ribbons of the lines are gathered in one buffer, five floats a vertex: position, distance
    // along the line, and side.
    route_scratch.clear();
    struct Range {
        int first, count;
        const RouteLine* line;
        float width;
    };
    std::vector<Range> ranges;
    for (const RouteLine& line : scene.routes) {
        std::vector<RibbonFrame> frames = ribbon_frames(line.points, false);
        // A strip needs two cross-sections; shorter lines and those without width are left out.
        if (frames.size() < 2 || line.width <= 0) continue;
        const float half = line.width * width_scale * 0.5f;
        // In vertices, not floats: after a line of 10 cross-sections, or 100 floats, the next one
        // starts at 20.
        int first = static_cast<int>(route_scratch.size() / 5);
        for (const RibbonFrame& f : frames) {
            // Left and right vertices alternate, which is the order a triangle strip needs. The
            // miter widens the ribbon at bends to keep its width even.
            for (float side : {-1.0f, 1.0f}) {
                glm::vec3 p =
                    f.point + f.side * (side * half * f.miter) + glm::vec3(0, line.lift, 0);
                route_scratch.insert(route_scratch.end(), {p.x, p.y, p.z, f.distance, side});
            }
        }
        ranges.push_back({first, static_cast<int>(frames.size() * 2), &line, half * 2});
    }
    if (ranges.empty()) return;
    glBindVertexArray(route_vao);
    // One upload serves the lines, but each has its own draw call, as colour and width are
    // uniforms.
    gl::stream(GL_ARRAY_BUFFER, route_vertices, route_scratch.data(),
               route_scratch.size() * sizeof(float));
    route.use();
    gl::set_uniform(route.uniform("u_view_proj"), view_proj);
    gl::set_uniform(route.uniform("u_time"), scene.time);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A negative offset pulls the ribbon towards the viewer, so that it wins the depth test
    // against the road it lies on.
    glPolygonOffset(-2.0f, -8.0f);
    for (const Range& r : ranges) {
        gl::set_uniform(route.uniform("u_color"), rgba(r.line->color));
        gl::set_uniform(route.uniform("u_width"), r.width);
        glDrawArrays(GL_TRIANGLE_STRIP, r.first, r.count);
        ++stats.draw_calls;
    }
    // Puts back the state draw_view set up, which the passes after this one count on.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

// ---- Sky ---------------------------------------------------------------------

void Renderer::Impl::draw_sky(const Scene& scene, const glm::mat4& view_proj, bool rows_needed) {
    const Environment& env = scene.environment;
    // Takes points on the screen back to world space, both here and in the shader.
    const glm::mat4 inverse = glm::inverse(view_proj);
    int first_row = 0, last_row = kSkyRows - 1;
    if (rows_needed) {
        // A row is needed when one of its corners looks higher than where the
        // sky turns plain, as the vertex shader works it out.
        auto height = [&](int i, int j) {
            const glm::vec2 ndc(-1.0f + 2.0f * static_cast<float>(i) / kSkyColumns,
                                -1.0f + 2.0f * static_cast<float>(j) / kSkyRows);
            // The same corner on the far and the near plane; after division by w, their difference
            // is the direction seen there.
            const glm::vec4 far_point = inverse * glm::vec4(ndc, 1.0f, 1.0f),
                            near_point = inverse * glm::vec4(ndc, -1.0f, 1.0f);
            const glm::vec3 d =
                glm::vec3(far_point) / far_point.w - glm::vec3(near_point) / near_point.w;
            const float len = glm::length(d);
            // The sine of the angle above the horizon. A direction without length counts as high,
            // so its row is drawn rather than missed.
            return len > 0 ? d.y / len : 1.0f;
        };
        // One more line than rows, since each row lies between two. The inner loop stops at the
        // first corner that is high enough.
        std::array<bool, kSkyRows + 1> line_needed{};
        for (int j = 0; j <= kSkyRows; ++j)
            for (int i = 0; i <= kSkyColumns && !line_needed[static_cast<std::size_t>(j)]; ++i)
                line_needed[static_cast<std::size_t>(j)] = height(i, j) > kSkyPlainBelow;
        // Starts as an empty range; if no row widens it, the view shows no sky that the clear has
        // not painted.
        first_row = kSkyRows;
        last_row = -1;
        for (int j = 0; j < kSkyRows; ++j) {
            if (line_needed[static_cast<std::size_t>(j)] ||
                line_needed[static_cast<std::size_t>(j) + 1]) {
                // One unbroken range, so that a single draw call covers it.
                first_row = std::min(first_row, j);
                last_row = std::max(last_row, j);
            }
        }
        if (last_row < first_row) return;
    }
    sky.use();
    gl::set_uniform(sky.uniform("u_inv_view_proj"), inverse);
    gl::set_uniform(sky.uniform("u_zenith"), rgb(env.sky_zenith));
    gl::set_uniform(sky.uniform("u_horizon"), rgb(env.sky_horizon));
    glm::vec3 sun = glm::length(env.sun_direction) > 1e-6f ? glm::normalize(env.sun_direction)
                                                           : glm::vec3(0, 1, 0);
    gl::set_uniform(sky.uniform("u_sun_dir"), sun);
    gl::set_uniform(sky.uniform("u_sun_color"), rgb(env.sun));
    // Cleared depth is the far plane, where the sky lies too. GL_LESS would reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(sky_vao);
    // Assumes the sky's vertices are stored row by row from the bottom, the same number in each.
    // Rows 6 to 9 are then 4 times this count from 6 times it.
    const GLsizei per_row = sky_count / kSkyRows;
    glDrawArrays(GL_TRIANGLES, first_row * per_row, (last_row - first_row + 1) * per_row);
    ++stats.draw_calls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
}

// ---- Particles -----------------------------------------------------------------

void Renderer::Impl::build_particles(const Scene& scene) {
    // Fills and uploads the particles once, and draw_particles reuses them for the views.
    // `confetti_count` marks where the blended ones end and the additive ones begin.
    particle_data.clear();
    confetti_count = 0;
    if (!scene.particles) return;
    const auto& all = scene.particles->particles();
    // Confetti first (blended), then the additive kinds.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Particle& p : all) {
            bool confetti = p.kind == ParticleKind::Confetti;
            if (confetti != (pass == 0)) continue;
            // The share of its life spent, from 0 to 1. A particle without a life counts as
            // finished.
            float t = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
            // The second part of `angle_shape` picks the shape: 0, as set here, for confetti, 1
            // for sparks and 2 for glows.
            ParticleData d{p.position, p.size, rgba(p.color), glm::vec2(p.angle, 0)};
            switch (p.kind) {
                case ParticleKind::Confetti:
                    // A turning flake shows its edge now and then.
                    d.size.x *=
                        0.25f + 0.75f * std::fabs(std::cos(p.age * (3.0f + std::fabs(p.spin))));
                    // Fades over the last half second: with a life of 3 and an age of 2.75, half
                    // the alpha is left.
                    d.color.a *= std::clamp((p.life - p.age) / 0.5f, 0.0f, 1.0f);
                    break;
                case ParticleKind::Spark:
                    d.angle_shape.y = 1;
                    d.color.a *= 1.0f - t;
                    break;
                case ParticleKind::Glow:
                    d.angle_shape.y = 2;
                    // Swells and fades: nothing at either end of its life, and 0.8 of the alpha
                    // halfway.
                    d.color.a *= std::sin(kPi * t) * 0.8f;
                    break;
            }
            particle_data.push_back(d);
        }
        if (pass == 0) confetti_count = static_cast<int>(particle_data.size());
    }
    stats.particles = static_cast<int>(particle_data.size());
    if (!particle_data.empty())
        gl::stream(GL_ARRAY_BUFFER, particle_instances, particle_data.data(),
                   particle_data.size() * sizeof(ParticleData));
}

void Renderer::Impl::draw_particles(const Camera& cam, const glm::mat4& view_proj) {
    if (particle_data.empty()) return;
    glm::mat4 v = cam.view();
    particle.use();
    gl::set_uniform(particle.uniform("u_view_proj"), view_proj);
    // The first two rows of the view's rotation are the camera's right and up in world space, from
    // which the quads are turned to face it.
    gl::set_uniform(particle.uniform("u_right"), glm::vec3(v[0][0], v[1][0], v[2][0]));
    gl::set_uniform(particle.uniform("u_up"), glm::vec3(v[0][1], v[1][1], v[2][1]));
    glBindVertexArray(particle_vao);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // A quad may wind either way, in a mirror for one, so neither side is culled.
    glDisable(GL_CULL_FACE);
    const int additive = static_cast<int>(particle_data.size()) - confetti_count;
    // Moves the attribute pointers to the first particle of a range, as point_instances does for
    // meshes.
    auto draw_range = [&](int first, int count) {
        glBindBuffer(GL_ARRAY_BUFFER, particle_instances);
        const GLsizei stride = sizeof(ParticleData);
        auto base = static_cast<std::size_t>(first) * stride;
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleData, position)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleData, size)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleData, color)));
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleData, angle_shape)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
        ++stats.draw_calls;
    };
    if (confetti_count > 0) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        draw_range(0, confetti_count);
    }
    if (additive > 0) {
        // Additive light comes out the same in any order, so sparks and glows need no sorting.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        draw_range(confetti_count, additive);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace hl::frontend
