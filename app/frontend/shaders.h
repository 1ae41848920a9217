// GLSL 3.30 sources of the renderer's passes.
#pragma once

namespace hl::frontend::shaders {

// Mesh vertices: position, normal, colour. Instances: the model matrix's
// three rows, a colour and the emissive amount. Meshes are flat shaded: a
// triangle takes its normal and colour from its last vertex.
#define HL_MESH_INPUTS                           \
    "layout(location = 0) in vec3 a_position;\n" \
    "layout(location = 1) in vec3 a_normal;\n"   \
    "layout(location = 2) in vec4 a_color;\n"    \
    "layout(location = 3) in vec4 i_row0;\n"     \
    "layout(location = 4) in vec4 i_row1;\n"     \
    "layout(location = 5) in vec4 i_row2;\n"     \
    "layout(location = 6) in vec4 i_color;\n"    \
    "layout(location = 7) in float i_emissive;\n"

// The lit shaders are built twice: with HL_SHADOWS 1 they look the sun up
// in the shadow map; with 0 (no shadow map this frame, map views) they
// leave the lookup out altogether, since a software rasteriser runs both
// sides of a branch and would pay for it anyway.
inline constexpr const char* kLitShadowsOn = "#version 330 core\n#define HL_SHADOWS 1\n";
inline constexpr const char* kLitShadowsOff = "#version 330 core\n#define HL_SHADOWS 0\n";

// Faces are flat, so their lighting is worked out once a vertex and handed
// on unchanged (flat): the fragment shader is left with the shadow lookup
// and the fog, which keeps the cost per pixel, the limit on a software
// rasteriser with few cores, low.
inline constexpr const char* kLitVertex = HL_MESH_INPUTS R"(
uniform mat4 u_view_proj;
uniform mat4 u_shadow_matrix;
uniform float u_shadow_offset;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_camera;
uniform vec2 u_fog;  // start, 1 / (end - start); 0 when off
flat out vec3 v_base;    // what the face shows in shadow
flat out vec3 v_sunlit;  // what the sun adds where it reaches
flat out float v_alpha;
#if HL_SHADOWS
out vec3 v_shadow;
#endif
out float v_fog;
void main() {
    vec4 p = vec4(a_position, 1.0);
    vec3 world = vec3(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p));
    // Normals go through the inverse transpose of the model's 3x3 part, which
    // is its cofactor matrix up to scale: right under any scale or shear.
    vec3 c0 = vec3(i_row0.x, i_row1.x, i_row2.x);
    vec3 c1 = vec3(i_row0.y, i_row1.y, i_row2.y);
    vec3 c2 = vec3(i_row0.z, i_row1.z, i_row2.z);
    vec3 n = cross(c1, c2) * a_normal.x + cross(c2, c0) * a_normal.y + cross(c0, c1) * a_normal.z;
    float len = length(n);
    n = len > 0.0 ? n / len * sign(dot(c0, cross(c1, c2))) : vec3(0.0, 1.0, 0.0);
    vec4 albedo = a_color * i_color;
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
    float lit = 1.0 - i_emissive;
    v_base = albedo.rgb * (ambient * lit + i_emissive);
    v_sunlit = albedo.rgb * u_sun_color * (max(dot(n, u_sun_dir), 0.0) * lit);
    v_alpha = albedo.a;
#if HL_SHADOWS
    v_shadow = (u_shadow_matrix * vec4(world + n * u_shadow_offset, 1.0)).xyz;
#endif
    v_fog = clamp((length(world - u_camera) - u_fog.x) * u_fog.y, 0.0, 1.0);
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

inline constexpr const char* kLitFragment = R"(
flat in vec3 v_base;
flat in vec3 v_sunlit;
flat in float v_alpha;
in float v_fog;
uniform vec3 u_fog_color;
out vec4 o_color;
#if HL_SHADOWS
in vec3 v_shadow;
uniform sampler2DShadow u_shadow_map;
float sunlight() {
    vec3 s = v_shadow;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // Fade out toward the edge of the shadow map instead of stopping short.
    float edge = max(abs(s.x - 0.5), abs(s.y - 0.5)) * 2.0;
    return mix(texture(u_shadow_map, s), 1.0, smoothstep(0.85, 1.0, edge));
}
#else
float sunlight() { return 1.0; }
#endif
void main() {
    vec3 color = v_base + v_sunlit * sunlight();
    o_color = vec4(mix(color, u_fog_color, v_fog), v_alpha);
}
)";

inline constexpr const char* kDepthVertex = "#version 330 core\n" HL_MESH_INPUTS R"(
uniform mat4 u_view_proj;
void main() {
    vec4 p = vec4(a_position, 1.0);
    gl_Position = u_view_proj * vec4(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p), 1.0);
}
)";

inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

#undef HL_MESH_INPUTS

// The sky is a grid over the screen whose colours are worked out at its
// corners: the gradient and the sun's glow change slowly enough for that,
// and the fragment shader only passes the colour on.
inline constexpr const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
uniform mat4 u_inv_view_proj;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
out vec3 v_color;
void main() {
    vec4 far_point = u_inv_view_proj * vec4(a_position, 1.0, 1.0);
    vec4 near_point = u_inv_view_proj * vec4(a_position, -1.0, 1.0);
    vec3 d = normalize(far_point.xyz / far_point.w - near_point.xyz / near_point.w);
    float up = clamp(d.y, 0.0, 1.0);
    vec3 color = mix(u_horizon, u_zenith, pow(up, 0.55));
    // Plain below 1/24 under the horizon (kSkyPlainBelow): views clear to
    // that colour and leave the rows below out.
    color = mix(color, u_horizon * 0.92, clamp(-d.y * 24.0, 0.0, 1.0));
    float s = max(dot(d, u_sun_dir), 0.0);
    v_color = color + u_sun_color * (pow(s, 24.0) * 0.35 + pow(s, 6.0) * 0.08);
    gl_Position = vec4(a_position, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 v_color;
out vec4 o_color;
void main() {
    o_color = vec4(v_color, 1.0);
}
)";

inline constexpr const char* kRouteVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;  // metres along the line, -1 to 1 across
uniform mat4 u_view_proj;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

inline constexpr const char* kRouteFragment = R"(#version 330 core
in vec2 v_uv;
uniform vec4 u_color;
uniform float u_time;
uniform float u_width;
out vec4 o_color;
void main() {
    float across = abs(v_uv.y);
    float edge = 1.0 - smoothstep(0.75, 1.0, across);
    // Chevrons pointing along the line, moving forward.
    float period = max(u_width * 2.4, 0.5);
    float phase = fract((v_uv.x + across * u_width * 0.7) / period - u_time * 0.9);
    float arrow = smoothstep(0.0, 0.06, phase) * (1.0 - smoothstep(0.34, 0.40, phase));
    vec3 color = mix(u_color.rgb, vec3(1.0), arrow * 0.6);
    o_color = vec4(color, u_color.a * edge);
}
)";

inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 a_corner;  // -0.5 to 0.5
layout(location = 1) in vec3 i_position;
layout(location = 2) in vec2 i_size;
layout(location = 3) in vec4 i_color;
layout(location = 4) in vec2 i_angle_shape;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_color;
flat out float v_shape;
void main() {
    float c = cos(i_angle_shape.x), s = sin(i_angle_shape.x);
    vec2 q = a_corner * i_size;
    q = vec2(q.x * c - q.y * s, q.x * s + q.y * c);
    v_corner = a_corner * 2.0;
    v_color = i_color;
    v_shape = i_angle_shape.y;
    gl_Position = u_view_proj * vec4(i_position + u_right * q.x + u_up * q.y, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(#version 330 core
in vec2 v_corner;
in vec4 v_color;
flat in float v_shape;
out vec4 o_color;
void main() {
    if (v_shape < 0.5) {
        o_color = v_color;  // confetti: a plain flake
        return;
    }
    float r2 = dot(v_corner, v_corner);
    float falloff = v_shape < 1.5 ? 1.0 - smoothstep(0.05, 1.0, r2)   // spark: a hot core
                                  : (1.0 - min(r2, 1.0)) * (1.0 - min(r2, 1.0));  // glow: soft
    o_color = vec4(v_color.rgb, v_color.a * falloff);
}
)";

inline constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 a_corner;  // 0 to 1
layout(location = 1) in vec4 i_rect;    // x, y, w, h in pixels
layout(location = 2) in vec4 i_uv;
layout(location = 3) in vec4 i_color;
layout(location = 4) in vec4 i_params;  // radius, rotation (radians), border, unused
layout(location = 5) in vec4 i_border_color;
uniform vec2 u_screen;
out vec2 v_local;
flat out vec2 v_half;
out vec2 v_uv;
flat out vec4 v_color;
flat out vec4 v_border_color;
flat out vec2 v_radius_border;
void main() {
    v_half = i_rect.zw * 0.5;
    v_local = a_corner * i_rect.zw - v_half;
    float c = cos(i_params.y), s = sin(i_params.y);
    vec2 p = vec2(v_local.x * c - v_local.y * s, v_local.x * s + v_local.y * c);
    vec2 screen = i_rect.xy + v_half + p;
    v_uv = mix(i_uv.xy, i_uv.zw, a_corner);
    v_color = i_color;
    v_border_color = i_border_color;
    v_radius_border = i_params.xz;
    gl_Position = vec4(screen.x / u_screen.x * 2.0 - 1.0, 1.0 - screen.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(#version 330 core
in vec2 v_local;
flat in vec2 v_half;
in vec2 v_uv;
flat in vec4 v_color;
flat in vec4 v_border_color;
flat in vec2 v_radius_border;
uniform sampler2D u_texture;
out vec4 o_color;
float rounded_box(vec2 p, vec2 half_size, float r) {
    vec2 q = abs(p) - half_size + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    float r = min(v_radius_border.x, min(v_half.x, v_half.y));
    float d = rounded_box(v_local, v_half, r);
    float coverage = clamp(0.5 - d, 0.0, 1.0);
    vec4 color = v_color * texture(u_texture, v_uv);
    if (v_radius_border.y > 0.0) {
        float inside = clamp(0.5 - (d + v_radius_border.y), 0.0, 1.0);
        color = mix(v_border_color, color, inside);
    }
    o_color = vec4(color.rgb, color.a * coverage);
}
)";

// What kUiFragment gives for an unturned rectangle on whole pixels without
// rounded corners or a border: every pixel inside is fully covered. Most of
// the UI (text, nine-slice pieces, plain panels) is such, and the rounded
// box's distance costs more than all the rest on a software rasteriser.
inline constexpr const char* kUiPlainFragment = R"(#version 330 core
in vec2 v_uv;
flat in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    o_color = v_color * texture(u_texture, v_uv);
}
)";

// A target's colour copied into the window as it is: what kUiPlainFragment
// gives with a white item, without the multiply by a colour a software
// rasteriser would pay for at every pixel of the window.
inline constexpr const char* kCopyFragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    o_color = texture(u_texture, v_uv);
}
)";

}  // namespace hl::frontend::shaders
