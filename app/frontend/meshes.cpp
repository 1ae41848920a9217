/*
 * Builds flat-shaded meshes as plain vertex and index vectors. Primitives and roads go through the
 * add_flat_* methods, which work out one normal per face, turn the winding to agree with a rough
 * `outward` vector and drop degenerate faces, so the builders need not care which way round they
 * list corners. Terrain writes its vertices directly instead, sharing grid points and storing each
 * face's normal and colour in the vertex its triangle lists last. Roads first become a list of
 * frames from ribbon_frames, along which strips are swept and dashes placed by distance. No state
 * is kept between calls.
 */
#include "app/frontend/meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace hl::frontend {

namespace {

constexpr std::uint32_t kWhite = 0xffffffffu;

std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Point i of a circle around the Y axis, starting at +X and turning toward +Z: with 12 segments, i
// = 3 is 90 degrees, (0, y, radius). Passing i == segments is allowed and comes back to point 0 up
// to rounding, which is how the side loops close.
glm::vec3 ring_point(int i, int segments, float radius, float y) {
    float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    return {radius * std::cos(a), y, radius * std::sin(a)};
}

glm::vec3 centroid(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    return (a + b + c) / 3.0f;
}

// Uses the centroid as the outward direction, which is right only for faces of a convex shape that
// has the origin inside it.
void add_convex_triangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    m.add_flat_triangle(a, b, c, kWhite, centroid(a, b, c));
}

MeshData build_box() {
    MeshData m;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            glm::vec3 n(0.0f), u(0.0f), v(0.0f);
            n[axis] = sign;
            // u and v span the face along the other two axes. For axis 0 and sign +1 the centre is
            // (0.5, 0, 0) and the corners are (0.5, ±0.5, ±0.5). The same corner order winds the
            // wrong way for sign -1; add_flat_quad turns it by `n`.
            u[(axis + 1) % 3] = h;
            v[(axis + 2) % 3] = h;
            glm::vec3 c = n * h;
            m.add_flat_quad(c - u - v, c + u - v, c + u + v, c - u + v, kWhite, n);
        }
    }
    return m;
}

std::vector<glm::vec3> ring(int segments, float radius, float y) {
    std::vector<glm::vec3> r;
    for (int i = 0; i < segments; ++i) r.push_back(ring_point(i, segments, radius, y));
    return r;
}

MeshData build_cylinder(int segments) {
    MeshData m;
    for (int i = 0; i < segments; ++i) {
        glm::vec3 a = ring_point(i, segments, 0.5f, -0.5f);
        glm::vec3 b = ring_point(i + 1, segments, 0.5f, -0.5f);
        glm::vec3 up(0, 1, 0);
        glm::vec3 mid = (a + b) * 0.5f;
        // The middle of the bottom edge with its y dropped points straight away from the axis.
        // Only the sign of its dot product with the normal counts, so it need not have unit
        // length.
        m.add_flat_quad(a, b, b + up, a + up, kWhite, glm::vec3(mid.x, 0, mid.z));
    }
    // The caps get vertices of their own instead of sharing those of the sides, because a vertex
    // holds just one normal.
    m.add_flat_polygon(ring(segments, 0.5f, -0.5f), kWhite, {0, -1, 0});
    m.add_flat_polygon(ring(segments, 0.5f, 0.5f), kWhite, {0, 1, 0});
    return m;
}

MeshData build_cone(int segments) {
    MeshData m;
    glm::vec3 tip(0, 0.5f, 0);
    for (int i = 0; i < segments; ++i) {
        glm::vec3 a = ring_point(i, segments, 0.5f, -0.5f);
        glm::vec3 b = ring_point(i + 1, segments, 0.5f, -0.5f);
        glm::vec3 mid = (a + b) * 0.5f;
        // The sides of a cone lean upward, so the hint does too; it only picks the side of the
        // face, while the true normal comes from the corners.
        m.add_flat_triangle(a, b, tip, kWhite, glm::vec3(mid.x, 0.25f, mid.z));
    }
    m.add_flat_polygon(ring(segments, 0.5f, -0.5f), kWhite, {0, -1, 0});
    return m;
}

// An icosahedron split once: 80 faces, round enough yet visibly faceted;
// unsplit (20 faces) when coarse.
MeshData build_sphere(bool split) {
    // The golden ratio: with it, the twelve points below are the corners of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::array<glm::vec3, 12> v = {{{-1, t, 0},
                                    {1, t, 0},
                                    {-1, -t, 0},
                                    {1, -t, 0},
                                    {0, -1, t},
                                    {0, 1, t},
                                    {0, -1, -t},
                                    {0, 1, -t},
                                    {t, 0, -1},
                                    {t, 0, 1},
                                    {-t, 0, -1},
                                    {-t, 0, 1}}};
    static constexpr int faces[20][3] = {
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // Pushes a point out to radius 0.5. As the length is normalized away, the sum of two corners
    // serves as their midpoint without halving.
    auto on_sphere = [](glm::vec3 p) { return glm::normalize(p) * 0.5f; };
    MeshData m;
    for (const auto& f : faces) {
        glm::vec3 a = on_sphere(v[f[0]]), b = on_sphere(v[f[1]]), c = on_sphere(v[f[2]]);
        if (!split) {
            add_convex_triangle(m, a, b, c);
            continue;
        }
        // Each face becomes three corner triangles and a middle one, giving 20 * 4 = 80. Two faces
        // sharing an edge compute the same midpoint for it, so no gap opens between them.
        glm::vec3 ab = on_sphere(a + b), bc = on_sphere(b + c), ca = on_sphere(c + a);
        add_convex_triangle(m, a, ab, ca);
        add_convex_triangle(m, b, bc, ab);
        add_convex_triangle(m, c, ca, bc);
        add_convex_triangle(m, ab, bc, ca);
    }
    return m;
}

// A hemisphere of radius 0.5 on the ring at height y0, bulging toward `dir` (+1 or -1).
void add_hemisphere(MeshData& m, int segments, float y0, float dir) {
    // A quarter circle takes a quarter of the segments, which keeps facets about as tall as they
    // are wide: 12 segments give 3 rings, 8 give 2. At least two are kept for very low counts.
    const int kRings = std::max(segments / 4, 2);
    for (int r = 0; r < kRings; ++r) {
        // Angles run from 0 at the open rim to 90 degrees at the pole. With 3 rings they are 0,
        // 30, 60 and 90 degrees, for radii 0.5, 0.433, 0.25 and 0.
        float a0 = 0.5f * kPi * static_cast<float>(r) / kRings;
        float a1 = 0.5f * kPi * static_cast<float>(r + 1) / kRings;
        float r0 = 0.5f * std::cos(a0), r1 = 0.5f * std::cos(a1);
        float y_0 = y0 + dir * 0.5f * std::sin(a0), y_1 = y0 + dir * 0.5f * std::sin(a1);
        for (int i = 0; i < segments; ++i) {
            glm::vec3 p00 = ring_point(i, segments, r0, y_0),
                      p01 = ring_point(i + 1, segments, r0, y_0);
            glm::vec3 p10 = ring_point(i, segments, r1, y_1),
                      p11 = ring_point(i + 1, segments, r1, y_1);
            // The middle of the facet's diagonal, seen from the hemisphere's own centre at height
            // y0 rather than from the origin. This holds for both values of `dir`.
            glm::vec3 out = (p00 + p11) * 0.5f - glm::vec3(0, y0, 0);
            // At the pole the upper radius is zero, so p10 and p11 coincide and one triangle
            // covers the facet.
            if (r + 1 == kRings) {
                m.add_flat_triangle(p00, p01, p10, kWhite, out);
            } else {
                m.add_flat_quad(p00, p01, p11, p10, kWhite, out);
            }
        }
    }
}

// A cylinder side without caps, closed by hemispheres centred at y = 0.5 and y = -0.5; their poles
// reach y = 1 and y = -1.
MeshData build_capsule(int segments) {
    MeshData m;
    for (int i = 0; i < segments; ++i) {
        glm::vec3 a = ring_point(i, segments, 0.5f, -0.5f);
        glm::vec3 b = ring_point(i + 1, segments, 0.5f, -0.5f);
        glm::vec3 up(0, 1, 0);
        glm::vec3 mid = (a + b) * 0.5f;
        m.add_flat_quad(a, b, b + up, a + up, kWhite, glm::vec3(mid.x, 0, mid.z));
    }
    add_hemisphere(m, segments, 0.5f, 1.0f);
    add_hemisphere(m, segments, -0.5f, -1.0f);
    return m;
}

MeshData build_plane() {
    MeshData m;
    m.add_flat_quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, kWhite,
                    {0, 1, 0});
    return m;
}

MeshData build_ramp() {
    MeshData m;
    const float h = 0.5f;
    // Five faces close the wedge. There is none at z = -0.5, since the slope meets the floor there
    // in a single edge.
    glm::vec3 fl(-h, -h, -h), fr(h, -h, -h), bl(-h, -h, h), br(h, -h, h), tl(-h, h, h), tr(h, h, h);
    m.add_flat_quad(fl, fr, br, bl, kWhite, {0, -1, 0});
    m.add_flat_quad(bl, br, tr, tl, kWhite, {0, 0, 1});
    m.add_flat_quad(fl, fr, tr, tl, kWhite, {0, 1, -1});
    m.add_flat_triangle(fl, bl, tl, kWhite, {-1, 0, 0});
    m.add_flat_triangle(fr, br, tr, kWhite, {1, 0, 0});
    return m;
}

// Small, repeatable brightness changes that make flat faces read as facets.
float jitter(int i, int j, int k) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 73856093u ^
                      static_cast<std::uint32_t>(j) * 19349663u ^
                      static_cast<std::uint32_t>(k) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 0.95f + 0.1f * static_cast<float>(h & 0xffff) / 65535.0f;
}

Color scaled(Color c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a};
}

// `ia`, `ib` and `ic` index the height grid and are used only when there are vertex colours;
// `normal` must be a unit vector pointing up for the slope test to make sense. Averaged vertex
// colours come out with alpha 1, while palette colours keep their own.
Color face_color(const TerrainDesc& d, glm::vec3 a, glm::vec3 b, glm::vec3 c, int ia, int ib,
                 int ic, glm::vec3 normal, float shade) {
    if (!d.colors.empty()) {
        const Color& ca = d.colors[static_cast<std::size_t>(ia)];
        const Color& cb = d.colors[static_cast<std::size_t>(ib)];
        const Color& cc = d.colors[static_cast<std::size_t>(ic)];
        return scaled(
            {(ca.r + cb.r + cc.r) / 3, (ca.g + cb.g + cc.g) / 3, (ca.b + cb.b + cc.b) / 3, 1},
            shade);
    }
    float height = (a.y + b.y + c.y) / 3.0f - d.origin.y;
    // Level ground gives 0, a 45 degree face about 0.29 and a vertical one 1. The default
    // rock_slope of 0.55 is passed at about 63 degrees.
    float slope = 1.0f - normal.y;
    Color base = d.grass;
    // The order sets the priority: snow covers steep faces too, and a steep face low down is rock
    // rather than sand.
    if (height > d.snow_above) {
        base = d.snow;
    } else if (slope > d.rock_slope) {
        base = d.rock;
    } else if (height < d.sand_below) {
        base = d.sand;
    } else if (height > d.grass_high_above) {
        base = d.grass_high;
    }
    return scaled(base, shade);
}

struct SampledFrame {
    glm::vec3 point, side;
};

// Finds position and side at distance `s` along the frames, which must be non-empty and sorted by
// distance. Values before the first or past the last frame give that end frame. Between frames at
// 0 and 10, s = 4 gives t = 0.4, so 0.6 of the first and 0.4 of the second.
SampledFrame sample_frames(const std::vector<RibbonFrame>& f, float s) {
    auto it = std::upper_bound(f.begin(), f.end(), s,
                               [](float v, const RibbonFrame& r) { return v < r.distance; });
    if (it == f.begin()) return {f.front().point, f.front().side};
    if (it == f.end()) return {f.back().point, f.back().side};
    const RibbonFrame& b = *it;
    const RibbonFrame& a = *(it - 1);
    float span = b.distance - a.distance;
    float t = span > 0 ? (s - a.distance) / span : 0.0f;
    glm::vec3 side = a.side * (1 - t) + b.side * t;
    float len = glm::length(side);
    // A blend of two unit vectors is shorter than one, so it is normalized again; opposite sides
    // can cancel to zero, and then the earlier one is used.
    return {a.point * (1 - t) + b.point * t, len > 0 ? side / len : a.side};
}

// `from` and `to` are signed offsets along the side vector: negative is left of the direction of
// travel. Each is scaled by the frame's own miter, and consecutive quads use the same two points
// at their common frame, so the strip has no gaps at corners.
void add_strip(MeshData& m, const std::vector<RibbonFrame>& f, float from, float to, float lift,
               std::uint32_t color) {
    glm::vec3 up(0, lift, 0);
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        const RibbonFrame& a = f[i];
        const RibbonFrame& b = f[i + 1];
        m.add_flat_quad(a.point + a.side * (from * a.miter) + up,
                        a.point + a.side * (to * a.miter) + up,
                        b.point + b.side * (to * b.miter) + up,
                        b.point + b.side * (from * b.miter) + up, color, {0, 1, 0});
    }
}

}  // namespace

// Red sits in the lowest byte, which is the first in memory on a little-endian machine: opaque red
// is 0xff0000ff.
std::uint32_t pack_color(Color c) {
    return static_cast<std::uint32_t>(to_byte(c.r)) |
           static_cast<std::uint32_t>(to_byte(c.g)) << 8 |
           static_cast<std::uint32_t>(to_byte(c.b)) << 16 |
           static_cast<std::uint32_t>(to_byte(c.a)) << 24;
}

Color unpack_color(std::uint32_t p) {
    return {static_cast<float>(p & 0xff) / 255.0f, static_cast<float>((p >> 8) & 0xff) / 255.0f,
            static_cast<float>((p >> 16) & 0xff) / 255.0f,
            static_cast<float>((p >> 24) & 0xff) / 255.0f};
}

void MeshData::add_flat_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, std::uint32_t color,
                                 glm::vec3 outward) {
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // The cross product's length is twice the triangle's area. A sliver this small has no usable
    // normal, and dividing by its length could yield NaN, so nothing is added.
    if (len < 1e-12f) return;
    n /= len;
    if (glm::dot(n, outward) < 0) {
        // Swapping two corners reverses the winding, so the normal has to be negated with it to
        // stay in agreement.
        std::swap(b, c);
        n = -n;
    }
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({a, n, color});
    vertices.push_back({b, n, color});
    vertices.push_back({c, n, color});
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

void MeshData::add_flat_quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
                             std::uint32_t color, glm::vec3 outward) {
    add_flat_polygon({a, b, c, d}, color, outward);
}

void MeshData::add_flat_polygon(const std::vector<glm::vec3>& pts, std::uint32_t color,
                                glm::vec3 outward) {
    if (pts.size() < 3) return;
    // Newell's normal: right for any planar polygon, whichever corner is sharp.
    glm::vec3 n(0.0f);
    // The sum runs round the closed outline, so the last corner pairs with the first; its length
    // is twice the polygon's area.
    for (std::size_t i = 0; i < pts.size(); ++i) n += glm::cross(pts[i], pts[(i + 1) % pts.size()]);
    float len = glm::length(n);
    if (len < 1e-12f) return;
    n /= len;
    bool flip = glm::dot(n, outward) < 0;
    if (flip) n = -n;
    auto base = static_cast<std::uint32_t>(vertices.size());
    for (const glm::vec3& p : pts) vertices.push_back({p, n, color});
    const auto count = static_cast<std::uint32_t>(pts.size());
    // The fan starts at corner 0: n corners give n - 2 triangles, so a 12-sided cap has 10. Every
    // corner holds the same normal and colour, so it does not matter which one a triangle lists
    // last.
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        if (flip) {
            indices.insert(indices.end(), {base, base + i + 1, base + i});
        } else {
            indices.insert(indices.end(), {base, base + i, base + i + 1});
        }
    }
}

void MeshData::append(const MeshData& other) {
    // Read before the insert: the other mesh's indices count from its own first vertex and have to
    // move up by the number already here.
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

MeshData build_primitive(Primitive kind, int segments) {
    // Fewer than three sides enclose no area, so smaller values, negative ones included, are
    // raised to 3.
    segments = std::max(segments, 3);
    switch (kind) {
        case Primitive::Box:
            return build_box();
        case Primitive::Cylinder:
            return build_cylinder(segments);
        case Primitive::Sphere:
            return build_sphere(segments >= kRoundSegments);
        case Primitive::Capsule:
            return build_capsule(segments);
        case Primitive::Plane:
            return build_plane();
        case Primitive::Ramp:
            return build_ramp();
        case Primitive::Cone:
            return build_cone(segments);
    }
    return {};
}

// A malformed grid gives the flat height origin.y instead of reading out of range. Inside a cell
// the result is bilinear, whereas the mesh has two flat triangles there, so the two can differ
// slightly away from the grid lines.
float TerrainDesc::height_at(float x, float z) const {
    if (columns < 2 || rows < 2 || heights.size() < static_cast<std::size_t>(columns) * rows ||
        cell <= 0)
        return origin.y;
    float fx = std::clamp((x - origin.x) / cell, 0.0f, static_cast<float>(columns - 1));
    float fz = std::clamp((z - origin.z) / cell, 0.0f, static_cast<float>(rows - 1));
    // Stopping at columns - 2 keeps i + 1 valid on the far edge: with 5 columns and fx = 4, i is 3
    // and tx is 1, so column 4 gets all the weight.
    int i = std::min(static_cast<int>(fx), columns - 2);
    int j = std::min(static_cast<int>(fz), rows - 2);
    float tx = fx - static_cast<float>(i), tz = fz - static_cast<float>(j);
    auto h = [&](int ii, int jj) { return heights[static_cast<std::size_t>(jj) * columns + ii]; };
    float h0 = h(i, j) * (1 - tx) + h(i + 1, j) * tx;
    float h1 = h(i, j + 1) * (1 - tx) + h(i + 1, j + 1) * tx;
    return origin.y + h0 * (1 - tz) + h1 * tz;
}

namespace {

// Each grid point is stored twice. The renderer shades a triangle with the
// normal and colour of its last vertex, so every triangle gets one copy of a
// corner of its own to carry its face: a third of the vertices that separate
// triangles would need. With the diagonal from (i, j) to (i+1, j+1), both
// triangles of cell (i, j) take the copies of (i, j); with the other
// diagonal, the second takes the second copy of (i+1, j+1), which no other
// cell claims.
// Grid lines from `lo` to `hi`, `step` apart, ending on `hi` itself.
std::vector<int> grid_lines(int lo, int hi, int step) {
    // For lo = 0, hi = 10 and step = 4 the lines are 0, 4, 8 and 10. `step` must be positive or
    // the loop would not end.
    std::vector<int> v;
    for (int x = lo; x < hi; x += step) v.push_back(x);
    v.push_back(hi);
    return v;
}

// Covers grid lines i0 to i1 and j0 to j1, both ends included, so neighbouring chunks each store
// the line they share. Vertices are laid down first with a stand-by normal and colour; `face` then
// overwrites the one copy that carries each triangle.
MeshData build_terrain_chunk(const TerrainDesc& d, int i0, int j0, int i1, int j1, int step) {
    MeshData m;
    const std::vector<int> xs = grid_lines(i0, i1, step), zs = grid_lines(j0, j1, step);
    const int w = static_cast<int>(xs.size());
    auto grid_index = [&](int i, int j) { return j * d.columns + i; };
    auto point = [&](int i, int j) {
        return d.origin + glm::vec3(static_cast<float>(i) * d.cell,
                                    d.heights[static_cast<std::size_t>(grid_index(i, j))],
                                    static_cast<float>(j) * d.cell);
    };
    // Corners are named by their place in xs and zs.
    struct Corner {
        int a, b;
    };
    // Must match the order of the loops below: z outermost, then x, then the two copies. With w =
    // 3, corner (1, 2) has copies 14 and 15.
    auto copy = [&](Corner c, int k) {
        return static_cast<std::uint32_t>(2 * (c.b * w + c.a) + k);
    };
    for (int z : zs)
        for (int x : xs)
            for (int k = 0; k < 2; ++k) m.vertices.push_back({point(x, z), {0, 1, 0}, 0xffffffffu});
    auto face = [&](Corner a, Corner b, Corner c, std::uint32_t carrier, int salt) {
        auto at = [&](Corner k) {
            return point(xs[static_cast<std::size_t>(k.a)], zs[static_cast<std::size_t>(k.b)]);
        };
        auto index = [&](Corner k) {
            return grid_index(xs[static_cast<std::size_t>(k.a)], zs[static_cast<std::size_t>(k.b)]);
        };
        glm::vec3 pa = at(a), pb = at(b), pc = at(c);
        glm::vec3 n = glm::cross(pb - pa, pc - pa);
        // Terrain faces must point up. Only b and c trade places, so the jitter taken from corner
        // a does not depend on the winding.
        if (n.y < 0) {
            std::swap(b, c);
            std::swap(pb, pc);
            n = -n;
        }
        n = glm::normalize(n);
        Color col = face_color(
            d, pa, pb, pc, index(a), index(b), index(c), n,
            jitter(xs[static_cast<std::size_t>(a.a)], zs[static_cast<std::size_t>(a.b)], salt));
        m.vertices[carrier].normal = n;
        m.vertices[carrier].color = pack_color(col);
        // Turn the corners (keeping the winding) so that the carrier comes last.
        std::uint32_t ids[3] = {copy(a, 0), copy(b, 0), copy(c, 0)};
        int last = 0;
        // Copies come in even and odd pairs, so clearing the low bit of the carrier names its
        // corner. With ids 10, 12, 18 and carrier 11, the match is at 0 and the triangle is
        // written as 12, 18, 11.
        for (int k = 0; k < 3; ++k)
            if (ids[k] == (carrier & ~1u)) last = k;
        ids[last] = carrier;
        m.indices.insert(m.indices.end(), {ids[(last + 1) % 3], ids[(last + 2) % 3], ids[last]});
    };
    for (int b = 0; b + 1 < static_cast<int>(zs.size()); ++b) {
        for (int a = 0; a + 1 < w; ++a) {
            Corner c00{a, b}, c10{a + 1, b}, c01{a, b + 1}, c11{a + 1, b + 1};
            // Alternate the diagonal so that the facets do not all lean one way;
            // the parity follows the whole grid so that chunks line up.
            if ((xs[static_cast<std::size_t>(a)] / step + zs[static_cast<std::size_t>(b)] / step) %
                    2 ==
                0) {
                face(c00, c10, c11, copy(c00, 0), 0);
                face(c00, c11, c01, copy(c00, 1), 1);
            } else {
                face(c00, c10, c01, copy(c00, 0), 0);
                face(c10, c11, c01, copy(c11, 1), 1);
            }
        }
    }
    return m;
}

}  // namespace

// Chunks come out row by row, x running fastest. A grid too small, or heights or vertex colours
// that do not cover it, gives an empty list, so the chunk builder can index both without checks.
std::vector<MeshData> build_terrain(const TerrainDesc& d, int chunk_cells, int step) {
    std::vector<MeshData> chunks;
    const std::size_t count =
        static_cast<std::size_t>(std::max(d.columns, 0)) * std::max(d.rows, 0);
    if (d.columns < 2 || d.rows < 2 || d.heights.size() < count) return chunks;
    if (!d.colors.empty() && d.colors.size() < count) return chunks;
    // Zero or less would divide by zero below and keep grid_lines from ending.
    step = std::max(step, 1);
    // Chunks are a whole number of steps; the grid's last line is reached by
    // the last chunk's last step, which may be short.
    chunk_cells = std::max(chunk_cells / step, 1) * step;
    for (int cj = 0; cj < d.rows - 1; cj += chunk_cells)
        for (int ci = 0; ci < d.columns - 1; ci += chunk_cells)
            chunks.push_back(build_terrain_chunk(d, ci, cj,
                                                 std::min(ci + chunk_cells, d.columns - 1),
                                                 std::min(cj + chunk_cells, d.rows - 1), step));
    return chunks;
}

// Directions and corners are worked out in XZ alone, while distance counts height as well. A
// closed line gets one frame more than it has points, and fewer than two points give none.
std::vector<RibbonFrame> ribbon_frames(const std::vector<glm::vec3>& pts, bool closed) {
    std::vector<RibbonFrame> frames;
    const std::size_t n = pts.size();
    if (n < 2) return frames;
    auto flat_dir = [](glm::vec3 from, glm::vec3 to) {
        glm::vec3 d(to.x - from.x, 0, to.z - from.z);
        float l = glm::length(d);
        // Coincident points, or points straight above one another, have no direction in plan; zero
        // marks that, and the code below falls back on the other neighbour.
        return l > 1e-6f ? d / l : glm::vec3(0);
    };
    auto side_of = [](glm::vec3 dir) { return glm::vec3(dir.z, 0, -dir.x); };
    float distance = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bool has_prev = i > 0 || closed;
        bool has_next = i + 1 < n || closed;
        glm::vec3 in = has_prev ? flat_dir(pts[(i + n - 1) % n], pts[i]) : glm::vec3(0);
        glm::vec3 out = has_next ? flat_dir(pts[i], pts[(i + 1) % n]) : glm::vec3(0);
        glm::vec3 dir = in + out;
        // The directions cancel on an exact U-turn, or both are zero. The outgoing one is then
        // preferred, next the incoming one, and +Z as a last resort, so normalize never sees a
        // zero vector.
        if (glm::length(dir) < 1e-6f)
            dir = glm::length(out) > 0 ? out : (glm::length(in) > 0 ? in : glm::vec3(0, 0, 1));
        dir = glm::normalize(dir);
        glm::vec3 side = side_of(dir);
        glm::vec3 seg = glm::length(out) > 0 ? out : in;
        // c is the cosine of half the turn, and 1 / c widens the side just enough to keep both
        // edges parallel to their segments. A right-angle turn gives c = 0.707 and a miter of
        // 1.414. Capping at 2.5, reached at c = 0.4, stops sharp corners from shooting out into
        // long spikes.
        float c = glm::length(seg) > 0 ? glm::dot(side, side_of(seg)) : 1.0f;
        float miter = c > 0.4f ? 1.0f / c : 2.5f;
        if (i > 0) distance += glm::length(pts[i] - pts[i - 1]);
        frames.push_back({pts[i], side, miter, distance});
    }
    if (closed) {
        // Repeating the first frame at the full length closes the loop, and lets consumers walk
        // pairs of frames without treating the seam specially.
        RibbonFrame back = frames.front();
        back.distance = distance + glm::length(pts.front() - pts.back());
        frames.push_back(back);
    }
    return frames;
}

std::vector<MeshData> build_road_pieces(const RoadDesc& d, int piece_segments) {
    std::vector<MeshData> pieces;
    std::vector<RibbonFrame> f = ribbon_frames(d.points, d.closed);
    if (f.size() < 2) return pieces;
    const std::size_t per_piece = static_cast<std::size_t>(std::max(piece_segments, 1));
    const std::size_t segments = f.size() - 1;
    // Rounds up, so the last piece may be short: 10 segments at 4 per piece make 3 pieces over
    // frames 0 to 4, 4 to 8 and 8 to 10. The frame at each joint belongs to both neighbours.
    pieces.resize((segments + per_piece - 1) / per_piece);
    const float half = d.width * 0.5f;
    const float lw = d.line_width;
    // Markings lie slightly above the asphalt, since surfaces at the same height would flicker in
    // the depth test.
    const float line_lift = d.lift + 0.02f;
    // Each piece takes its run of the whole road's frames, so that the
    // corners where pieces meet are mitred as in one mesh.
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const auto first = f.begin() + static_cast<std::ptrdiff_t>(p * per_piece);
        const auto last =
            f.begin() + static_cast<std::ptrdiff_t>(std::min((p + 1) * per_piece, segments)) + 1;
        const std::vector<RibbonFrame> run(first, last);
        add_strip(pieces[p], run, -half, half, d.lift, pack_color(d.asphalt));
        // Edge lines sit one line width in from the border: for width 8 and line width 0.22 the
        // left one runs from -3.78 to -3.56.
        add_strip(pieces[p], run, -half + lw, -half + 2 * lw, line_lift, pack_color(d.edge_line));
        add_strip(pieces[p], run, half - 2 * lw, half - lw, line_lift, pack_color(d.edge_line));
    }
    if (d.dash > 0) {
        const float total = f.back().distance;
        const std::uint32_t dash_color = pack_color(d.centre_line);
        const glm::vec3 up(0, line_lift, 0);
        // Starts half a gap in and drops a dash that would overrun the end. With dash 3, gap 4 and
        // a total of 20, dashes start at 2, 9 and 16; the next, at 23, is past the end.
        for (float s = d.gap * 0.5f; s + d.dash <= total; s += d.dash + d.gap) {
            // A dash goes with the piece its start lies on.
            const auto at =
                std::upper_bound(f.begin(), f.end(), s,
                                 [](float v, const RibbonFrame& r) { return v < r.distance; });
            // upper_bound gives the first frame beyond `s`, so the segment is the one before it:
            // with frames at 0, 10 and 20, s = 16 finds frame 2 and so segment 1.
            const std::size_t segment =
                at == f.begin()
                    ? 0
                    : std::min(static_cast<std::size_t>(at - f.begin()) - 1, segments - 1);
            // Sampling the whole road's frames, not the piece's run, lets a dash reach past the
            // end of its piece.
            SampledFrame a = sample_frames(f, s), b = sample_frames(f, s + d.dash);
            pieces[segment / per_piece].add_flat_quad(
                a.point - a.side * (lw * 0.5f) + up, a.point + a.side * (lw * 0.5f) + up,
                b.point + b.side * (lw * 0.5f) + up, b.point - b.side * (lw * 0.5f) + up,
                dash_color, {0, 1, 0});
        }
    }
    return pieces;
}

MeshData build_road(const RoadDesc& d) {
    // With so large a limit all segments fall into a single piece; a polyline of fewer than two
    // points gives no piece and so an empty mesh.
    std::vector<MeshData> whole = build_road_pieces(d, std::numeric_limits<int>::max());
    return whole.empty() ? MeshData{} : std::move(whole.front());
}

}  // namespace hl::frontend
