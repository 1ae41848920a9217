// Shape descriptions turned into Bullet shapes.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/physics/bullet_world.h"

namespace hl::phys {

// Turns plain shape descriptions into Bullet collision shapes and the memory they point at. The
// factories only fill in a `Shape`; values are checked when build_shape hands it to
// build_primitive, which recurses through compounds and throws std::invalid_argument on bad input.
// What gets built goes into a `ShapeStore`, which has to outlive any Bullet object using its
// `root`. The primitives ignore the top-level centre, so build_shape puts it either into `offset`
// or into a wrapper compound, and move_center changes it there later. A mesh or heightfield can
// also be built once by build_ahead and reused wherever an equal description is built.
Shape Shape::box(Vec3 half_extents, Vec3 center) {
    Shape s;
    s.kind = Kind::Box;
    s.half_extents = half_extents;
    s.center = center;
    return s;
}

Shape Shape::sphere(float radius, Vec3 center) {
    Shape s;
    s.kind = Kind::Sphere;
    s.radius = radius;
    s.center = center;
    return s;
}

// `height` is tip to tip, caps included; build_primitive takes the two caps off for Bullet.
Shape Shape::capsule(float radius, float height, Vec3 center) {
    Shape s;
    s.kind = Kind::Capsule;
    s.radius = radius;
    s.height = height;
    s.center = center;
    return s;
}

Shape Shape::convex_hull(std::vector<Vec3> points, Vec3 center) {
    Shape s;
    s.kind = Kind::ConvexHull;
    s.points = std::move(points);
    s.center = center;
    return s;
}

Shape Shape::mesh(std::vector<Vec3> vertices, std::vector<int> triangles, Vec3 center) {
    Shape s;
    s.kind = Kind::Mesh;
    s.points = std::move(vertices);
    s.triangles = std::move(triangles);
    s.center = center;
    return s;
}

// Takes no centre, so `center` keeps its default. `heights` is row by row and must hold columns *
// rows values; build_heightfield checks that, not this function.
Shape Shape::heightfield(int columns, int rows, float spacing, std::vector<float> heights) {
    Shape s;
    s.kind = Kind::Heightfield;
    s.columns = columns;
    s.rows = rows;
    s.spacing = spacing;
    s.heights = std::move(heights);
    return s;
}

Shape Shape::compound(std::vector<ShapePart> parts) {
    Shape s;
    s.kind = Kind::Compound;
    s.parts = std::move(parts);
    return s;
}

namespace {

[[noreturn]] void bad_shape(const std::string& what) {
    throw std::invalid_argument("physics shape: " + what);
}

float positive(float v, const char* what) {
    // Written as a negated comparison so that NaN, for which `v > 0` is false, is refused too.
    if (!(v > 0.0f) || !std::isfinite(v))
        bad_shape(std::string(what) + " must be a positive number");
    return v;
}

bool concave(const Shape& s) {
    return s.kind == Shape::Kind::Mesh || s.kind == Shape::Kind::Heightfield;
}

btTransform translation(Vec3 v) {
    return btTransform(btQuaternion::getIdentity(), to_bt(v));
}

btCollisionShape* keep(ShapeStore& store, std::unique_ptr<btCollisionShape> s) {
    // The store owns the shape through a pointer, so the raw pointer returned stays good when the
    // list grows or the store is moved.
    store.shapes.push_back(std::move(s));
    return store.shapes.back().get();
}

/// Bullet centres a heightfield on its own bounding box; this is where that
/// centre sits relative to sample (0, 0).
Vec3 heightfield_centre(const Shape& s) {
    // Needs at least one height, so callers build the heightfield first, which checks the samples.
    // For 5 columns, 3 rows, spacing 2 and heights from 1 to 7 the centre is (4, 4, 2).
    auto [lo, hi] = std::minmax_element(s.heights.begin(), s.heights.end());
    return {0.5f * static_cast<float>(s.columns - 1) * s.spacing, 0.5f * (*lo + *hi),
            0.5f * static_cast<float>(s.rows - 1) * s.spacing};
}

btCollisionShape* build_heightfield(ShapeStore& store, const Shape& s) {
    if (s.ahead && s.ahead->fits(s)) {
        // The shape itself is shared, not copied; holding `ahead` in the store keeps it alive. The
        // checks below can be skipped because an equal description has already passed them.
        store.ahead.push_back(s.ahead);
        return s.ahead->shape;
    }
    if (s.columns < 2 || s.rows < 2) bad_shape("a heightfield needs at least 2 x 2 samples");
    positive(s.spacing, "heightfield spacing");
    if (s.heights.size() != static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows))
        bad_shape("heightfield has " + std::to_string(s.heights.size()) + " heights, expected " +
                  std::to_string(s.columns * s.rows));
    for (float h : s.heights)
        if (!std::isfinite(h)) bad_shape("heightfield heights must be finite");
    // Bullet keeps a pointer to the samples instead of copying them, so it must get the store's
    // array and not the one in `s`, which may go away.
    store.height_data.push_back(s.heights);
    const std::vector<float>& data = store.height_data.back();
    // Bullet centres the field between these two heights. They have to be the same extremes that
    // heightfield_centre uses, or the terrain would sit too high or too low.
    auto [lo, hi] = std::minmax_element(data.begin(), data.end());
    auto hf = std::make_unique<btHeightfieldTerrainShape>(s.columns, s.rows, data.data(), *lo, *hi,
                                                          1, false);
    // Bullet's grid has a spacing of one unit; scaling x and z stretches it while the heights stay
    // as given.
    hf->setLocalScaling(btVector3(s.spacing, 1.0f, s.spacing));
    hf->buildAccelerator();
    return keep(store, std::move(hf));
}

void check_mesh(const Shape& s) {
    if (s.triangles.empty() || s.triangles.size() % 3 != 0)
        bad_shape("a mesh needs triangles, three indices each");
    // Bullet follows the indices without checking them. With 4 vertices, 0 to 3 pass while -1 and
    // 4 throw; a mesh without vertices fails at its first index.
    for (int i : s.triangles)
        if (i < 0 || static_cast<std::size_t>(i) >= s.points.size())
            bad_shape("mesh index " + std::to_string(i) + " is outside its " +
                      std::to_string(s.points.size()) + " vertices");
}

std::vector<btScalar> mesh_vertices(const std::vector<Vec3>& points) {
    std::vector<btScalar> verts;
    verts.reserve(points.size() * 3);
    for (Vec3 p : points) verts.insert(verts.end(), {p.x, p.y, p.z});
    return verts;
}

/// Bullet's view of a mesh's triangles; both stay where they are.
std::unique_ptr<btTriangleIndexVertexArray> mesh_view(std::vector<int>& triangles,
                                                      std::vector<btScalar>& vertices) {
    // Counts are in triangles and vertices, strides in bytes: 6 indices make 2 triangles. The view
    // only points into the two arrays, so they must outlive it.
    return std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(triangles.size() / 3), triangles.data(), 3 * sizeof(int),
        static_cast<int>(vertices.size() / 3), vertices.data(), 3 * sizeof(btScalar));
}

btCollisionShape* build_mesh(ShapeStore& store, const Shape& s) {
    check_mesh(s);
    // Both arrays go into the store before the view is made, so that it points at the stored
    // copies and not at the caller's description.
    store.vertex_data.push_back(mesh_vertices(s.points));
    store.index_data.push_back(s.triangles);
    auto mesh = mesh_view(store.index_data.back(), store.vertex_data.back());
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    if (s.ahead && s.ahead->fits(s)) {
        // The same box and tree that building them here would give.
        auto* built = static_cast<btBvhTriangleMeshShape*>(s.ahead->shape);
        mesh->setPremadeAabb(built->getLocalAabbMin(), built->getLocalAabbMax());
        // The last argument stops Bullet from building a tree, which setOptimizedBvh requires. The
        // borrowed tree still belongs to `ahead`, hence its place in the store below.
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, false);
        shape->setOptimizedBvh(built->getOptimizedBvh());
        store.ahead.push_back(s.ahead);
    } else {
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    }
    // The mesh shape holds only a raw pointer to the view, so the store has to own both.
    store.meshes.push_back(std::move(mesh));
    return keep(store, std::move(shape));
}

btCollisionShape* build_primitive(ShapeStore& store, const Shape& s);

btCollisionShape* build_compound(ShapeStore& store, const Shape& s) {
    if (s.parts.empty()) bad_shape("a compound needs at least one part");
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.parts.size()));
    for (const ShapePart& part : s.parts) {
        btCollisionShape* child = build_primitive(store, part.shape);
        // The part's centre is applied inside its rotated frame. With position (1, 0, 0), a
        // quarter turn about +Y and centre (0, 0, 1), the child lands at (2, 0, 0).
        btTransform local = btTransform(to_bt(part.rotation.normalized()), to_bt(part.position));
        local *= translation(part.shape.center);
        if (part.shape.kind == Shape::Kind::Heightfield)
            local *= translation(heightfield_centre(part.shape));
        compound->addChildShape(local, child);
    }
    return keep(store, std::move(compound));
}

// Builds a shape about its own origin without reading `s.center`; placing the centre is left to
// build_compound and build_shape.
btCollisionShape* build_primitive(ShapeStore& store, const Shape& s) {
    switch (s.kind) {
        case Shape::Kind::Box: {
            Vec3 h = s.half_extents;
            positive(h.x, "box size");
            positive(h.y, "box size");
            positive(h.z, "box size");
            return keep(store, std::make_unique<btBoxShape>(to_bt(h)));
        }
        case Shape::Kind::Sphere:
            return keep(store,
                        std::make_unique<btSphereShape>(positive(s.radius, "sphere radius")));
        case Shape::Kind::Capsule: {
            float r = positive(s.radius, "capsule radius");
            // Bullet wants the distance between the cap centres: radius 0.5 and height 2 give 1. A
            // height below the diameter gives 0, which leaves a sphere of the full radius.
            return keep(store,
                        std::make_unique<btCapsuleShape>(r, std::max(0.0f, s.height - 2.0f * r)));
        }
        case Shape::Kind::ConvexHull: {
            if (s.points.empty()) bad_shape("a convex hull needs points");
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounding box update, which is done once after the last
            // point instead of for each one.
            for (Vec3 p : s.points) hull->addPoint(to_bt(p), false);
            hull->recalcLocalAabb();
            return keep(store, std::move(hull));
        }
        case Shape::Kind::Mesh:
            return build_mesh(store, s);
        case Shape::Kind::Heightfield:
            return build_heightfield(store, s);
        case Shape::Kind::Compound:
            return build_compound(store, s);
    }
    bad_shape("unknown kind");
}

// The step from the object's frame to Bullet's frame for a concave shape. World multiplies it into
// the poses it sets and takes it out of those it reports.
btTransform concave_offset(const Shape& s) {
    btTransform t = translation(s.center);
    if (s.kind == Shape::Kind::Heightfield) t *= translation(heightfield_centre(s));
    return t;
}

}  // namespace

// Compares the full data exactly, so one changed vertex or height means a fresh build. The centre
// is left out because the built shape does not contain it.
bool BuiltAhead::fits(const Shape& s) const {
    if (s.kind != desc.kind) return false;
    if (s.kind == Shape::Kind::Mesh)
        return s.points == desc.points && s.triangles == desc.triangles;
    return s.columns == desc.columns && s.rows == desc.rows && s.spacing == desc.spacing &&
           s.heights == desc.heights;
}

std::shared_ptr<const BuiltAhead> build_ahead(const Shape& shape) {
    if (shape.kind != Shape::Kind::Mesh && shape.kind != Shape::Kind::Heightfield) return nullptr;
    auto ahead = std::make_shared<BuiltAhead>();
    ahead->desc = shape;
    // Dropped so that this build makes its own shape instead of borrowing from an earlier one and
    // depending on it.
    ahead->desc.ahead.reset();
    try {
        ahead->shape = build_primitive(ahead->store, ahead->desc);
    } catch (const std::invalid_argument&) {
        // A bad description gives null here instead of an error; build_shape then builds it the
        // ordinary way and throws.
        return nullptr;
    }
    return ahead;
}

ShapeStore build_shape(const Shape& shape) {
    ShapeStore store;
    btCollisionShape* prim = build_primitive(store, shape);
    store.concave = concave(shape);
    if (store.concave) {
        // Computed after build_primitive, which has made sure that a heightfield has samples to
        // take the extremes of.
        store.offset = concave_offset(shape);
        store.root = prim;
    } else if (shape.kind == Shape::Kind::Capsule || !(shape.center == Vec3{})) {
        // Capsules always get the wrapper: their centre is the one that moves at run time.
        // With its own child tree: a pair of compounds is processed, and its
        // manifolds listed, through both trees (the volume test reads them).
        auto wrapper = std::make_unique<btCompoundShape>(true, 1);
        wrapper->addChildShape(translation(shape.center), prim);
        store.root = keep(store, std::move(wrapper));
        // Tells move_center that `root` is the wrapper and that child 0 carries the centre.
        store.centred = true;
    } else {
        store.root = prim;
    }
    return store;
}

// Returns false when a bare shape has no place for a centre and must be rebuilt. For a concave
// shape only the offset changes, so the caller has to place the body again before it shows.
bool move_center(ShapeStore& store, const Shape& shape, Vec3 center) {
    if (store.concave) {
        Shape moved = shape;
        moved.center = center;
        store.offset = concave_offset(moved);
        return true;
    }
    if (store.centred) {
        static_cast<btCompoundShape*>(store.root)
            ->updateChildTransform(0, translation(center), true);
        return true;
    }
    return false;
}

}  // namespace hl::phys
