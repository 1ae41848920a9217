// Mesh building on the CPU: the primitives' shape and winding, terrain
// chunks on the height grid, road ribbons, and the engine-transform helpers.
#include "app/frontend/meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "app/frontend/renderer.h"

namespace hl::frontend {
namespace {

struct PrimitiveCase {
    Primitive kind;
    const char* name;
    glm::vec3 lo, hi;  // expected bounds
    bool closed;       // every face points away from the centre
};

// The capsule is the one shape two units tall. The plane is flat at y = 0 and not closed, so the
// tests for solids pass over it.
const PrimitiveCase kPrimitives[] = {
    {Primitive::Box, "box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {Primitive::Cylinder, "cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {Primitive::Sphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {Primitive::Capsule, "capsule", {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, true},
    {Primitive::Plane, "plane", {-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, false},
    {Primitive::Ramp, "ramp", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {Primitive::Cone, "cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
};

// The fine shapes and the coarse ones drawn for far primitives.
constexpr int kSegmentCounts[] = {kRoundSegments, kCoarseRoundSegments};

TEST(Primitives, FillTheirDocumentedBoundsAndFaceOutward) {
    for (const PrimitiveCase& c : kPrimitives) {
        for (int segments : kSegmentCounts) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(segments) + " segments");
            MeshData m = build_primitive(c.kind, segments);
            ASSERT_FALSE(m.indices.empty());
            ASSERT_EQ(m.indices.size() % 3, 0u);
            // Starts inside out, so the first vertex sets both bounds.
            glm::vec3 lo(1e9f), hi(-1e9f);
            for (const Vertex& v : m.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
            }
            // Only the fine shape must reach its bounds; with fewer segments the corners of a
            // circle can miss the extreme points on the axes.
            if (segments == kRoundSegments) {
                EXPECT_NEAR(glm::distance(lo, c.lo), 0.0f, 1e-3f);
                EXPECT_NEAR(glm::distance(hi, c.hi), 0.0f, 1e-3f);
            } else {
                // A coarse shape stays inside the fine one's bounds, and is cheaper.
                EXPECT_TRUE(glm::all(glm::greaterThanEqual(lo, c.lo - 1e-3f)));
                EXPECT_TRUE(glm::all(glm::lessThanEqual(hi, c.hi + 1e-3f)));
                // Equal is allowed, because a shape without curves, such as the box, may have
                // nothing to save.
                EXPECT_LE(m.indices.size(), build_primitive(c.kind).indices.size());
            }
            glm::vec3 centre(0.0f);  // inside any convex solid
            for (const Vertex& v : m.vertices)
                centre += v.position / static_cast<float>(m.vertices.size());
            for (std::size_t t = 0; t < m.indices.size(); t += 3) {
                const Vertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                             &d = m.vertices[m.indices[t + 2]];
                // The winding (counter-clockwise about the normal) agrees with the stored normal...
                glm::vec3 wound = glm::cross(b.position - a.position, d.position - a.position);
                // Edges from (0,0,0) to (0,0,1) and (1,0,0) have the cross product (0,1,0), so
                // that order faces up. A triangle without area gives 0 and fails as well.
                ASSERT_GT(glm::dot(wound, a.normal), 0.0f) << "triangle " << t / 3;
                // ...and, for solids, points out of the shape.
                if (c.closed) {
                    glm::vec3 mid = (a.position + b.position + d.position) / 3.0f;
                    // The normal and the line from the centre to the middle of the face must point
                    // to the same side. This holds for convex shapes, where the centre lies behind
                    // every face.
                    EXPECT_GT(glm::dot(a.normal, mid - centre), 0.0f) << "triangle " << t / 3;
                }
            }
        }
    }
}

TEST(Primitives, ClosedSolidsHaveNoOpenEdges) {
    // Every edge of a closed mesh is shared by two faces, wound opposite ways.
    for (const PrimitiveCase& c : kPrimitives) {
        for (int segments : kSegmentCounts) {
            if (!c.closed) continue;
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(segments) + " segments");
            MeshData m = build_primitive(c.kind, segments);
            // Corners are matched by position, not index, since faces with different normals need
            // separate vertices at the same place. Rounding to a ten-thousandth joins near-equal
            // ones: 0.5 and 0.50003 both become 5000.
            auto key = [](glm::vec3 p) { return glm::ivec3(glm::round(p * 10000.0f)); };
            std::map<std::tuple<int, int, int, int, int, int>, int> edges;
            for (std::size_t t = 0; t < m.indices.size(); t += 3) {
                for (int e = 0; e < 3; ++e) {
                    glm::ivec3 a = key(m.vertices[m.indices[t + e]].position);
                    glm::ivec3 b = key(m.vertices[m.indices[t + (e + 1) % 3]].position);
                    // Counts directed edges, so a to b and b to a are separate entries. The tuple
                    // serves as key because glm vectors have no ordering for std::map.
                    ++edges[{a.x, a.y, a.z, b.x, b.y, b.z}];
                }
            }
            for (const auto& [e, n] : edges) {
                auto [ax, ay, az, bx, by, bz] = e;
                auto back = edges.find({bx, by, bz, ax, ay, az});
                ASSERT_TRUE(back != edges.end()) << "open edge";
                // The counts must match, not be 1, so several faces may meet along one edge as
                // long as each has its opposite.
                EXPECT_EQ(back->second, n);
            }
        }
    }
}

// A tilted plane stored row by row: a column adds 0.5 and a row 0.25, on top of the origin's
// height of 1. On a plane, interpolated heights are exact up to rounding, so expected values can
// be worked out by hand.
TerrainDesc slope_terrain(int columns, int rows) {
    TerrainDesc d;
    d.columns = columns;
    d.rows = rows;
    d.cell = 2.0f;
    d.origin = {-10, 1, -20};
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            d.heights.push_back(0.5f * static_cast<float>(i) + 0.25f * static_cast<float>(j));
    return d;
}

TEST(Terrain, ChunksCoverTheGridAndSitOnIt) {
    // Points, not cells: 65 by 33 points enclose 64 by 32 cells.
    TerrainDesc d = slope_terrain(65, 33);
    std::vector<MeshData> chunks = build_terrain(d, 32);
    ASSERT_EQ(chunks.size(), 2u);  // 64 x 32 cells in 32 x 32 chunks
    std::size_t triangles = 0;
    for (const MeshData& m : chunks) {
        triangles += m.triangle_count();
        for (const Vertex& v : m.vertices) {
            EXPECT_NEAR(v.position.y, d.height_at(v.position.x, v.position.z), 1e-4f);
            EXPECT_GT(v.normal.y, 0.0f);
        }
    }
    EXPECT_EQ(triangles, 64u * 32u * 2u);
}

TEST(Terrain, EveryFaceOwnsTheVertexThatCarriesItsNormalAtEveryStep) {
    // The renderer shades a triangle by its last vertex: that vertex must be
    // the triangle's alone and hold the triangle's own upward normal. Coarser
    // steps (10 columns: the last step is short) must still cover the grid once.
    TerrainDesc d = slope_terrain(10, 7);
    // Adds bumps of 0 to 1.6 so that neighbouring faces tilt differently; on the plain slope all
    // normals agree and a wrong carrier would go unnoticed. At i = 1, j = 2 the remainder is 13 %
    // 5 = 3, which adds 1.2.
    for (int j = 0; j < d.rows; ++j)
        for (int i = 0; i < d.columns; ++i)
            d.heights[static_cast<std::size_t>(j * d.columns + i)] +=
                static_cast<float>((i * 7 + j * 3) % 5) * 0.4f;
    for (int step : {1, 2, 3}) {
        SCOPED_TRACE("step " + std::to_string(step));
        std::vector<MeshData> chunks = build_terrain(d, 4, step);
        ASSERT_FALSE(chunks.empty());
        float area = 0;
        for (const MeshData& m : chunks) {
            // Kept for each mesh, because indices count from zero again in every chunk.
            std::set<std::uint32_t> carriers;
            for (std::size_t t = 0; t < m.indices.size(); t += 3) {
                const Vertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                             &c = m.vertices[m.indices[t + 2]];
                glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
                // Half the vertical part of the cross product is the triangle's area seen from
                // above, whatever its slope. It must be taken before the vector is normalised.
                area += 0.5f * std::abs(n.y);
                n = glm::normalize(n);
                EXPECT_GT(n.y, 0.0f);
                EXPECT_NEAR(glm::distance(n, c.normal), 0.0f, 1e-4f);
                EXPECT_TRUE(carriers.insert(m.indices[t + 2]).second)
                    << "a vertex carries two faces";
            }
        }
        // 9 by 6 cells of 2 x 2 units make 216. A gap would lower the sum and an overlap raise it.
        EXPECT_NEAR(area, 9 * 6 * 4.0f, 1e-2f);
    }
}

TEST(Terrain, HeightIsInterpolatedAndClampedToTheGrid) {
    TerrainDesc d = slope_terrain(5, 5);
    EXPECT_FLOAT_EQ(d.height_at(-10, -20), 1.0f);
    // Half a cell along each axis adds half of 0.5 and half of 0.25 to the origin's 1, giving
    // 1.375.
    EXPECT_FLOAT_EQ(d.height_at(-9, -19), 1.0f + 0.25f + 0.125f);  // middle of the first cell
    EXPECT_FLOAT_EQ(d.height_at(-100, -100), 1.0f);                // clamped to the corner
}

TEST(Terrain, RejectsGridsItCannotBuild) {
    TerrainDesc short_heights = slope_terrain(4, 4);
    // Leaves 15 heights for 16 points.
    short_heights.heights.pop_back();
    TerrainDesc short_colors = slope_terrain(4, 4);
    // Three colours for 16 points are refused, while no colours at all are accepted, as the other
    // terrain tests show.
    short_colors.colors.resize(3);
    // A single row of points encloses no cell.
    TerrainDesc one_row = slope_terrain(4, 1);
    for (const TerrainDesc* d : {&short_heights, &short_colors, &one_row})
        EXPECT_TRUE(build_terrain(*d).empty());
}

TEST(Ribbon, SideIsToTheRightOfTravelAndCornersKeepTheirWidth) {
    // Travelling +Z, the right is +X (the engine's convention).
    std::vector<RibbonFrame> f = ribbon_frames({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, false);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_NEAR(glm::distance(f[0].side, glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(f[2].distance, 20.0f);
    // At the right-angle corner the mitred offset reaches both edges' lines.
    glm::vec3 corner = f[1].point + f[1].side * f[1].miter;
    // Right is +X on the first leg and -Z on the second. The corner's side lies halfway between
    // them, and the miter stretches it by the square root of 2, so the offset from (0,0,10) is
    // (1,0,-1).
    EXPECT_NEAR(corner.x, 1.0f, 1e-4f);
    EXPECT_NEAR(corner.z, 9.0f, 1e-4f);
}

TEST(Road, SpansItsWidthAboveThePoints) {
    RoadDesc d;
    d.points = {{0, 2, 0}, {0, 2, 50}};
    d.width = 8;
    MeshData m = build_road(d);
    ASSERT_FALSE(m.vertices.empty());
    float lo = 1e9f, hi = -1e9f;
    for (const Vertex& v : m.vertices) {
        lo = std::min(lo, v.position.x);
        hi = std::max(hi, v.position.x);
        EXPECT_GT(v.position.y, 2.0f);
        EXPECT_GT(v.normal.y, 0.99f);
    }
    // Half the width of 8 on either side of x = 0.
    EXPECT_FLOAT_EQ(lo, -4.0f);
    EXPECT_FLOAT_EQ(hi, 4.0f);
    // A description without points gives an empty mesh and no error.
    EXPECT_TRUE(build_road(RoadDesc{}).vertices.empty());
}

TEST(Road, PiecesAreTheWholeRoadCutAlongItsLength) {
    // A bending road, open and closed: its pieces hold the whole road's
    // triangles, each piece stays within its stretch, and the corners where
    // pieces meet are the same as in one mesh.
    for (bool closed : {false, true}) {
        RoadDesc d;
        for (int i = 0; i < 60; ++i) d.points.push_back({std::sin(i * 0.1f) * 30.0f, 0, i * 2.0f});
        d.closed = closed;
        const MeshData whole = build_road(d);
        const std::vector<MeshData> pieces = build_road_pieces(d, 16);
        // 60 points make 59 segments, or 60 when closed; both need four pieces of up to 16.
        ASSERT_EQ(pieces.size(), 4u) << closed;
        // Multisets, because corners repeat where triangles and pieces meet and each repeat has to
        // be matched. The floats are compared exactly, so a piece must arrive at the same corner
        // values as the whole road.
        std::multiset<std::tuple<float, float, float>> whole_corners, piece_corners;
        for (const Vertex& v : whole.vertices)
            whole_corners.insert({v.position.x, v.position.y, v.position.z});
        std::size_t indices = 0;
        for (const MeshData& piece : pieces) {
            indices += piece.indices.size();
            float z_lo = 1e9f, z_hi = -1e9f;
            for (const Vertex& v : piece.vertices) {
                piece_corners.insert({v.position.x, v.position.y, v.position.z});
                z_lo = std::min(z_lo, v.position.z);
                z_hi = std::max(z_hi, v.position.z);
            }
            // Closed, the last segment runs from z = 118 back to 0, so the piece that holds it
            // spans far more than its share.
            if (!closed) {
                EXPECT_LT(z_hi - z_lo, 16 * 2.0f + 8.0f + 3.0f)
                    << "its 16 segments, the width and a dash";
            }
        }
        EXPECT_EQ(indices, whole.indices.size()) << closed;
        EXPECT_EQ(piece_corners, whole_corners) << closed;
    }
}

TEST(Transforms, ModelMatrixMatchesTheEngineRotation) {
    const Quat rotations[] = {Quat::identity(), Quat::euler_deg(0, 90, 0),
                              Quat::euler_deg(30, -45, 10), Quat::axis_angle({1, 2, 3}, 2.0f)};
    for (const Quat& q : rotations) {
        glm::mat4 m = model_matrix({1, 2, 3}, q, {2, 3, 4});
        for (Vec3 p : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0.3f, -0.7f, 0.2f}}) {
            // The order is scale, rotate, then move: with no rotation (1,0,0) becomes (2,0,0) and
            // then (3,2,3). Unequal scales make a swapped order show up in the turned cases.
            Vec3 want = q.rotate(scale(p, {2, 3, 4})) + Vec3{1, 2, 3};
            glm::vec4 got = m * glm::vec4(p.x, p.y, p.z, 1);
            EXPECT_NEAR(got.x, want.x, 1e-5f);
            EXPECT_NEAR(got.y, want.y, 1e-5f);
            EXPECT_NEAR(got.z, want.z, 1e-5f);
        }
    }
}

TEST(Transforms, CameraFromPoseLooksAlongLocalForward) {
    Quat q = Quat::euler_deg(10, 70, 0);
    Camera c = Camera::from_pose({1, 2, 3}, q);
    Vec3 f = q.rotate(Vec3::forward());
    EXPECT_NEAR(glm::distance(c.forward, glm::vec3(f.x, f.y, f.z)), 0.0f, 1e-5f);
    // A point straight ahead lands on the view's -Z axis, in front of the camera.
    glm::vec4 v = c.view() * glm::vec4(glm::vec3(1, 2, 3) + c.forward * 5.0f, 1);
    EXPECT_NEAR(v.x, 0, 1e-4f);
    EXPECT_NEAR(v.y, 0, 1e-4f);
    // View space looks down -Z, so five units ahead is -5.
    EXPECT_NEAR(v.z, -5, 1e-4f);
}

TEST(Transforms, BeamRunsBetweenItsEnds) {
    // The beam's length runs along local Z, from -0.5 at the first point to 0.5 at the second. A
    // vertical beam is the awkward case, since its direction is parallel to the usual up vector
    // and their cross product is zero.
    glm::mat4 m = beam_matrix({1, 1, 1}, {1, 5, 1}, 0.5f);
    glm::vec4 top = m * glm::vec4(0, 0, 0.5f, 1), bottom = m * glm::vec4(0, 0, -0.5f, 1);
    EXPECT_NEAR(glm::distance(glm::vec3(top), glm::vec3(1, 5, 1)), 0, 1e-5f);
    EXPECT_NEAR(glm::distance(glm::vec3(bottom), glm::vec3(1, 1, 1)), 0, 1e-5f);
}

}  // namespace
}  // namespace hl::frontend
