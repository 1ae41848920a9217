// Mesh data built on the CPU: the renderer's primitives, terrain from a height
// grid, and road ribbons from a polyline. No GL here, so tests and tools can
// build and inspect meshes without a context.
//
// World space is the engine's: +Y up, +Z forward, +X right (see
// platform/core/math.h). Triangles are wound counter-clockwise around their
// outward normal in the usual right-hand sense; the renderer takes care of
// the mirror between that and the screen.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/math.h"

namespace hl::frontend {

/// RGBA8 packed as the bytes r, g, b, a in memory.
std::uint32_t pack_color(Color c);
Color unpack_color(std::uint32_t packed);

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0, 1, 0};
    std::uint32_t color = 0xffffffffu;
};

/// Indexed triangles, flat shaded: the renderer lights and colours each
/// triangle by the normal and colour of its last vertex.
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t triangle_count() const { return indices.size() / 3; }
    /// Adds a triangle with its own three vertices and one face normal: the
    /// flat-shaded, faceted look. The face is turned to face along `outward`.
    void add_flat_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, std::uint32_t color,
                           glm::vec3 outward);
    /// Adds a quad a-b-c-d (in order around its edge) as two flat triangles.
    void add_flat_quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, std::uint32_t color,
                       glm::vec3 outward);
    /// Adds a flat convex polygon (corners in order around its edge) as a fan
    /// of triangles sharing its corners.
    void add_flat_polygon(const std::vector<glm::vec3>& corners, std::uint32_t color,
                          glm::vec3 outward);
    /// Appends another mesh.
    void append(const MeshData& other);
};

/// The built-in shapes. Each fills the unit cube centred at the origin
/// ([-0.5, 0.5] on every axis), except:
/// - Plane: the unit square in XZ at y = 0, facing +Y;
/// - Capsule: diameter 1, height 2 along Y (a unit cylinder with round ends),
///   so that uniform scaling keeps the ends round.
/// Cylinder, Capsule and Cone stand along Y; Cone has its base at y = -0.5.
/// Ramp is a wedge: full floor, a vertical back face at z = +0.5, and a slope
/// that rises from the floor at z = -0.5 to the top of the back face.
enum class Primitive : std::uint8_t { Box, Cylinder, Sphere, Capsule, Plane, Ramp, Cone };
inline constexpr int kPrimitiveCount = 7;

/// Sides of the round shapes (cylinder, capsule, cone) around their axis;
/// the coarse count is for shapes a few pixels across. The sphere is coarse
/// (an icosahedron, not split) below kRoundSegments.
inline constexpr int kRoundSegments = 12;
inline constexpr int kCoarseRoundSegments = 8;

/// `segments` is the number of sides of round shapes; the others ignore it.
MeshData build_primitive(Primitive kind, int segments = kRoundSegments);

/// A height grid: `columns` x `rows` vertices `cell` apart, vertex (i, j) at
/// origin + (i * cell, heights[j * columns + i], j * cell).
struct TerrainDesc {
    int columns = 0, rows = 0;
    float cell = 1.0f;
    glm::vec3 origin{0.0f};
    std::vector<float> heights;
    /// One colour per vertex, or empty to colour faces by height and slope
    /// with the palette below.
    std::vector<Color> colors;
    float sand_below = 0.6f;   // faces lower than this (above origin) are sand
    float rock_slope = 0.55f;  // faces steeper than this (1 - normal.y) are rock
    float snow_above = 1e9f;
    Color grass{0.42f, 0.68f, 0.30f}, grass_high{0.30f, 0.55f, 0.25f}, sand{0.86f, 0.80f, 0.58f},
        rock{0.55f, 0.52f, 0.50f}, snow{0.95f, 0.96f, 0.98f};
    float grass_high_above = 12.0f;

    /// Height at a world point by bilinear interpolation, clamped to the grid.
    float height_at(float x, float z) const;
};

/// Terrain as flat-shaded chunks of at most `chunk_cells` x `chunk_cells`
/// cells each, so that the renderer can cull what the camera does not see.
/// With `step` above 1 every step-th grid line is used: the same chunks, in
/// the same order, with step^2 times fewer faces, for far views and maps.
/// Returns nothing when the grid is smaller than 2 x 2 or `heights` is short.
std::vector<MeshData> build_terrain(const TerrainDesc& desc, int chunk_cells = 32, int step = 1);

/// A road along a polyline: asphalt `width` wide, continuous edge lines and
/// a dashed centre line, lifted `lift` above the points.
struct RoadDesc {
    std::vector<glm::vec3> points;
    float width = 8.0f;
    float lift = 0.04f;
    bool closed = false;
    Color asphalt{0.24f, 0.25f, 0.28f};
    Color edge_line{0.92f, 0.92f, 0.90f};
    Color centre_line{0.98f, 0.82f, 0.25f};
    float line_width = 0.22f;
    float dash = 3.0f, gap = 4.0f;
};

MeshData build_road(const RoadDesc& desc);
/// The same road cut into pieces of at most `piece_segments` segments of its
/// polyline, so that a renderer can leave out what a view does not see. A
/// dash goes with the piece its start lies on.
std::vector<MeshData> build_road_pieces(const RoadDesc& desc, int piece_segments);

/// The ribbon of a polyline in the XZ plane: for each point, its position and
/// the unit side vector (to the right of the direction of travel), with
/// mitred corners. Shared by roads and the route line.
struct RibbonFrame {
    glm::vec3 point;
    glm::vec3 side;
    float miter = 1.0f;     // scale of the side vector that keeps the width at corners
    float distance = 0.0f;  // along the polyline from the first point
};
std::vector<RibbonFrame> ribbon_frames(const std::vector<glm::vec3>& points, bool closed);

}  // namespace hl::frontend
