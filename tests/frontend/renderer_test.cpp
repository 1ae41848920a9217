// The world passes, judged by their pixels: orientation, culling and
// batching, shadows, the minimap view, route lines, particles, blending.
#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.h"

namespace hl::frontend::testing {
namespace {

using RendererTest = GlTest;

const Color kRed{0.9f, 0.1f, 0.1f}, kBlue{0.1f, 0.2f, 0.9f}, kGrass{0.4f, 0.7f, 0.3f};

glm::mat4 at(glm::vec3 p, glm::vec3 s = glm::vec3(1)) {
    return glm::scale(glm::translate(glm::mat4(1), p), s);
}

// Unlit draws show their colour as it is, which makes pixels easy to check.
MeshDraw flat(Primitive k, glm::mat4 m, Color c) {
    return {k, m, c, 1.0f};
}

Frame world_frame(const Scene& scene, const Camera& cam) {
    Frame f;
    f.scene = &scene;
    WorldView v;
    v.camera = cam;
    v.sky = false;
    v.fog = false;
    v.clear = {0, 0, 0, 1};
    f.views = {v};
    return f;
}

TEST_F(RendererTest, PlusXIsOnTheRightAndPlusYIsUpLookingAlongPlusZ) {
    Scene s;
    s.environment.shadows = false;
    s.meshes = {flat(Primitive::Box, at({3, 0, 10}), kRed),
                flat(Primitive::Box, at({0, 3, 10}), kBlue)};
    Camera cam = Camera::look_at({0, 0, 0}, {0, 0, 1});
    Image img = draw(world_frame(s, cam));
    glm::ivec2 red = project(cam, {3, 0, 10}), blue = project(cam, {0, 3, 10});
    EXPECT_GT(red.x, kWidth / 2);
    EXPECT_LT(blue.y, kHeight / 2);
    EXPECT_TRUE(near(img.at(red.x, red.y), kRed)) << "the red box is not where +X should be";
    EXPECT_TRUE(near(img.at(blue.x, blue.y), kBlue));
    EXPECT_TRUE(near(img.at(kWidth / 2 - (red.x - kWidth / 2), red.y), {0, 0, 0}));
}

TEST_F(RendererTest, FrontFacesSurviveCullingFromEverySide) {
    // A one-sided plane is seen only from the side it faces.
    Scene s;
    s.environment.shadows = false;
    s.meshes = {flat(Primitive::Plane, at({0, 0, 0}, glm::vec3(4)), kRed)};
    Image above = draw(world_frame(s, Camera::look_at({0, 5, -5}, {0, 0, 0})));
    Image below = draw(world_frame(s, Camera::look_at({0, -5, -5}, {0, 0, 0})));
    EXPECT_TRUE(near(above.at(kWidth / 2, kHeight / 2), kRed));
    EXPECT_TRUE(near(below.at(kWidth / 2, kHeight / 2), {0, 0, 0}));
    // Every solid shows its colour at its centre, whichever way it is seen.
    for (int k = 0; k < kPrimitiveCount; ++k) {
        if (static_cast<Primitive>(k) == Primitive::Plane) continue;
        for (glm::vec3 eye : {glm::vec3(0, 0, -4), glm::vec3(4, 1, 0), glm::vec3(0, 4, 0.1f),
                              glm::vec3(-3, -3, 3)}) {
            Scene one;
            one.environment.shadows = false;
            one.meshes = {flat(static_cast<Primitive>(k), at({0, 0, 0}), kBlue)};
            Image img = draw(world_frame(one, Camera::look_at(eye, {0, 0, 0})));
            EXPECT_TRUE(near(img.at(kWidth / 2, kHeight / 2), kBlue)) << "primitive " << k;
        }
    }
}

TEST_F(RendererTest, ThousandsOfBoxesTakeAHandfulOfDrawCalls) {
    auto boxes = [](int n) {
        Scene s;
        s.environment.shadows = false;
        for (int i = 0; i < n; ++i)
            s.meshes.push_back(
                {Primitive::Box,
                 at({static_cast<float>(i % 50) - 25, 0, 20 + static_cast<float>(i / 50)},
                    glm::vec3(0.5f)),
                 kRed, 0});
        return s;
    };
    Camera cam = Camera::look_at({0, 30, -10}, {0, 0, 40});
    RenderStats few, many;
    Scene a = boxes(20), b = boxes(2000);
    draw(world_frame(a, cam), &few);
    draw(world_frame(b, cam), &many);
    EXPECT_EQ(few.draw_calls, many.draw_calls);
    EXPECT_LE(many.draw_calls, 2);
    EXPECT_EQ(many.instances + many.culled, 2000);
    // Behind the camera: culled, not drawn.
    Scene behind = boxes(100);
    RenderStats st;
    draw(world_frame(behind, Camera::look_at({0, 0, 200}, {0, 0, 400})), &st);
    EXPECT_EQ(st.culled, 100);
    EXPECT_EQ(st.instances, 0);
}

TEST_F(RendererTest, PrimitivesTooSmallToSeeAreLeftOutOfPerspectiveViewsOnly) {
    // A box 60 m ahead, next to an uploaded mesh of the same size; a unit
    // box at 60 m is a few pixels across, a twentieth of one well under one.
    struct Case {
        float size;
        Camera camera;
        int instances, culled;
        const char* what;
    };
    const Case cases[] = {
        {1.0f, Camera::look_at({0, 0, 0}, {0, 0, 1}), 2, 0, "a few pixels: drawn"},
        {0.05f, Camera::look_at({0, 0, 0}, {0, 0, 1}), 1, 1,
         "under a pixel: left out, the uploaded mesh kept"},
        {0.05f, Camera::top_down({0, 0, 60}, 400), 2, 0,
         "a map view keeps what its min_size keeps"},
    };
    const MeshId uploaded = renderer().upload_mesh(build_primitive(Primitive::Box));
    for (const Case& c : cases) {
        Scene s;
        s.environment.shadows = false;
        s.meshes = {flat(Primitive::Box, at({0, 0, 60}, glm::vec3(c.size)), kRed)};
        s.instances = {{uploaded, at({0.5f, 0, 60}, glm::vec3(c.size)), kRed, 1.0f}};
        RenderStats st;
        draw(world_frame(s, c.camera), &st);
        EXPECT_EQ(st.instances, c.instances) << c.what;
        EXPECT_EQ(st.culled, c.culled) << c.what;
    }
    renderer().release_mesh(uploaded);
}

TEST_F(RendererTest, RoundPrimitivesFewPixelsAcrossAreDrawnCoarse) {
    const Camera cam = Camera::look_at({0, 0, 0}, {0, 0, 1});
    for (int k = 0; k < kPrimitiveCount; ++k) {
        const auto kind = static_cast<Primitive>(k);
        if (kind == Primitive::Plane) continue;  // seen edge on
        const auto fine = static_cast<long long>(build_primitive(kind).indices.size() / 3);
        const auto coarse =
            static_cast<long long>(build_primitive(kind, kCoarseRoundSegments).indices.size() / 3);
        // 10 m away a unit shape is tens of pixels across; 60 m away a few.
        for (auto [distance, triangles] : {std::pair{10.0f, fine}, std::pair{60.0f, coarse}}) {
            Scene s;
            s.environment.shadows = false;
            s.meshes = {flat(kind, at({0, 0, distance}), kBlue)};
            RenderStats st;
            Image img = draw(world_frame(s, cam), &st);
            EXPECT_EQ(st.triangles, triangles) << "primitive " << k << " at " << distance << " m";
            EXPECT_TRUE(near(img.at(kWidth / 2, kHeight / 2), kBlue))
                << "primitive " << k << " at " << distance << " m";
        }
    }
}

TEST_F(RendererTest, TheSkyCoversWhatTheLastFrameLeft) {
    // A view with a sky clears only depth: the sky must reach every pixel
    // the meshes leave.
    Scene s;
    s.environment.shadows = false;
    Frame red = world_frame(s, Camera::look_at({0, 0, 0}, {0, 0, 1}));
    red.views[0].clear = kRed;
    draw(red);
    s.meshes = {flat(Primitive::Box, at({0, 0, 10}, glm::vec3(2)), kBlue)};
    Frame sky = world_frame(s, Camera::look_at({0, 0, 0}, {0, 0, 1}));
    sky.views[0].sky = true;
    Image img = draw(sky);
    int red_left = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) red_left += near(img.at(x, y), kRed, 0.1f) ? 1 : 0;
    EXPECT_EQ(red_left, 0);
    EXPECT_TRUE(near(img.at(kWidth / 2, kHeight / 2), kBlue));
}

TEST_F(RendererTest, TheSkyOverTheWholeTargetLooksAsTheWholeSkyDrawn) {
    // A view over the whole target clears to the sky's colour below the
    // horizon and draws only the rows above it; a view in a rectangle draws
    // the whole sky. Both must show the same, looking level, up and down.
    Scene s;
    s.environment.shadows = false;
    s.meshes = {flat(Primitive::Box, at({0, 0, 30}, glm::vec3(4)), kBlue)};
    const glm::vec3 sun_side =
        -glm::normalize(glm::vec3(s.environment.sun_direction.x, 0, s.environment.sun_direction.z));
    for (glm::vec3 look :
         {glm::vec3(0, 0, 1), glm::vec3(0, 0.5f, 1), glm::vec3(0, -0.8f, 1), -sun_side}) {
        Frame whole = world_frame(s, Camera::look_at({0, 2, 0}, glm::vec3(0, 2, 0) + look));
        whole.views[0].sky = true;
        Frame part = whole;
        part.views[0].rect = {0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};
        RenderStats st;
        const Image a = draw(whole, &st), b = draw(part);
        EXPECT_LT(differing(a, b, 0.02f), kWidth * kHeight / 200)
            << look.x << " " << look.y << " " << look.z;
    }
}

TEST_F(RendererTest, ShadowFallsAwayFromTheSun) {
    struct Case {
        bool shadows;
        bool box_casts;
        float max_ratio, min_ratio;  // shaded luminance over lit luminance
        Primitive caster = Primitive::Box;
    };
    // A raised plane, a roof facing the sun, casts as a box does.
    for (const Case& c :
         {Case{true, true, 0.8f, 0.0f}, Case{false, true, 1.01f, 0.95f},
          Case{true, false, 1.01f, 0.95f}, Case{true, true, 0.8f, 0.0f, Primitive::Plane}}) {
        Scene s;
        s.environment.shadows = c.shadows;
        s.environment.sun_direction = glm::normalize(glm::vec3(1, 1, 0));
        s.meshes = {{Primitive::Plane, at({0, 0, 0}, glm::vec3(40)), kGrass, 0},
                    {c.caster, at({0, 2, 0}, glm::vec3(2)), kRed, 0, c.box_casts}};
        Camera cam = Camera::look_at({0, 12, -15}, {0, 0, 0});
        Image img = draw(world_frame(s, cam));
        glm::ivec2 shade = project(cam, {-2, 0, 0}), lit = project(cam, {4, 0, 0});
        float ratio = luminance(img.at(shade.x, shade.y)) / luminance(img.at(lit.x, lit.y));
        EXPECT_LT(ratio, c.max_ratio) << "shadows " << c.shadows << ", box casts " << c.box_casts;
        EXPECT_GT(ratio, c.min_ratio) << "shadows " << c.shadows << ", box casts " << c.box_casts;
    }
}

TEST_F(RendererTest, MinimapDrawsItsOwnViewInItsRectangle) {
    Scene s;
    s.meshes = {{Primitive::Plane, at({0, 0, 0}, glm::vec3(300)), kGrass, 0}};
    for (int i = 0; i < 40; ++i)
        s.meshes.push_back(
            flat(Primitive::Box,
                 at({static_cast<float>(i % 8) * 12 - 42, 1, static_cast<float>(i / 8) * 12 - 24},
                    glm::vec3(4)),
                 kRed));
    Frame f = world_frame(s, Camera::look_at({0, 20, -60}, {0, 0, 0}));
    Image without = draw(f);
    WorldView map;
    map.camera = Camera::top_down({0, 0, 0}, 120);
    map.rect = {kWidth - 170.0f, 10, 160, 160};
    map.sky = map.fog = map.particles = false;
    map.clear = {0, 0, 1, 1};
    f.views.push_back(map);
    Image with = draw(f);

    int inside_changed = 0, outside_changed = 0, red = 0, clear = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool inside = x >= kWidth - 170 && x < kWidth - 10 && y >= 10 && y < 170;
            bool changed = !near(with.at(x, y), without.at(x, y), 0.03f);
            (inside ? inside_changed : outside_changed) += changed ? 1 : 0;
            if (inside && near(with.at(x, y), kRed)) ++red;
            if (inside && near(with.at(x, y), {0, 0, 1})) ++clear;
        }
    }
    EXPECT_EQ(outside_changed, 0);
    EXPECT_GT(inside_changed, 160 * 160 / 2);
    EXPECT_GT(red, 160 * 160 / 20);  // the boxes, seen from above
    EXPECT_EQ(clear, 0);             // the ground fills the map
}

// A map redrawn every few frames goes through a target of its own, which a
// side a power of two across leaves a texel larger: the map in the frame is
// the one drawn straight into it, at every such size.
// Red and blue boxes in rows on a lawn, unlit, without shadows: a map shows them.
Scene boxes_on_grass() {
    Scene s;
    s.environment.shadows = false;
    s.meshes = {{Primitive::Plane, at({0, 0, 0}, glm::vec3(300)), kGrass, 0}};
    for (int i = 0; i < 12; ++i)
        s.meshes.push_back(
            flat(Primitive::Box,
                 at({static_cast<float>(i % 4) * 15 - 22, 1, static_cast<float>(i / 4) * 15 - 15},
                    glm::vec3(5)),
                 i % 2 ? kRed : kBlue));
    return s;
}

TEST_F(RendererTest, AMapThroughItsOwnTargetIsTheMapDrawnStraightIn) {
    const Scene s = boxes_on_grass();
    const struct {
        float w, h;
        const char* why;
    } sizes[] = {
        {100, 100, "neither side a power of two"},
        {128, 128, "both sides"},
        {128, 90, "the width"},
        {90, 64, "the height"},
    };
    for (const auto& size : sizes) {
        Frame f = world_frame(s, Camera::look_at({0, 20, -60}, {0, 0, 0}));
        WorldView map;
        map.camera = Camera::top_down({0, 0, 0}, 80);
        map.rect = {kWidth - size.w - 10, 10, size.w, size.h};
        map.sky = map.fog = map.particles = false;
        map.clear = {0, 0, 1, 1};
        f.views.push_back(map);
        const Image straight = draw(f);
        f.detail.map_every = 3;
        const Image through_target = draw(f);
        EXPECT_EQ(differing(straight, through_target), 0) << size.why;
        int red = 0;
        for (int y = 10; y < 10 + static_cast<int>(size.h); ++y)
            for (int x = kWidth - static_cast<int>(size.w) - 10; x < kWidth - 10; ++x)
                if (near(through_target.at(x, y), kRed)) ++red;
        EXPECT_GT(red, static_cast<int>(size.w * size.h) / 100) << size.why;
    }
}

TEST_F(RendererTest, SameSceneSamePicturesAndAMovedTruckDiffers) {
    Scene s;
    s.meshes = {{Primitive::Plane, at({0, 0, 0}, glm::vec3(100)), kGrass, 0},
                {Primitive::Box, at({0, 1.5f, 5}, {2.5f, 3, 8}), kRed, 0}};
    Frame f = world_frame(s, Camera::look_at({-8, 8, -12}, {0, 0, 5}));
    f.views[0].sky = true;
    Image a = draw(f), b = draw(f);
    EXPECT_EQ(differing(a, b, 0.0f), 0);
    s.meshes[1].model = at({6, 1.5f, 12}, {2.5f, 3, 8});
    Image c = draw(f);
    EXPECT_GT(differing(a, c), kWidth * kHeight / 50);
}

TEST_F(RendererTest, RouteLineLiesOnTopOfTheRoad) {
    Scene s;
    s.environment.shadows = false;
    s.meshes = {flat(Primitive::Plane, at({0, 0, 0}, glm::vec3(100)), {0.25f, 0.25f, 0.28f})};
    RouteLine r;
    r.points = {{0, 0, -20}, {0, 0, 0}, {0, 0, 30}};
    r.width = 3;
    r.color = {0.1f, 0.5f, 1.0f, 1.0f};
    r.lift = 0.0f;  // coplanar with the road: the line must still win
    s.routes = {r};
    Camera cam = Camera::look_at({0, 15, -15}, {0, 0, 5});
    Image img = draw(world_frame(s, cam));
    glm::ivec2 on = project(cam, {0, 0, 5}), off = project(cam, {8, 0, 5});
    Color c = img.at(on.x, on.y);
    EXPECT_GT(c.b, 0.8f);
    EXPECT_GT(c.b, c.r + 0.3f);
    EXPECT_TRUE(near(img.at(off.x, off.y), {0.25f, 0.25f, 0.28f}));
}

TEST_F(RendererTest, ParticlesShowAndCount) {
    Scene s;
    s.environment.shadows = false;
    ParticleSystem ps(5);
    ps.burst(ParticleKind::Confetti, {0, 0, 10}, 200);
    ps.burst(ParticleKind::Glow, {0, 0, 10}, 50);
    ps.update(0.1f);
    Frame f = world_frame(s, Camera::look_at({0, 2, -2}, {0, 2, 10}));
    Image none = draw(f);
    s.particles = &ps;
    RenderStats st;
    Image some = draw(f, &st);
    EXPECT_EQ(st.particles, static_cast<int>(ps.size()));
    EXPECT_GT(differing(none, some), 200);
}

TEST_F(RendererTest, TranslucentMeshesBlendOverWhatIsBehind) {
    Scene s;
    s.environment.shadows = false;
    s.meshes = {flat(Primitive::Box, at({0, 0, 10}, {6, 6, 0.2f}), {0, 1, 0}),
                flat(Primitive::Box, at({0, 0, 5}, {2, 2, 0.2f}), {1, 0, 0, 0.5f})};
    Image img = draw(world_frame(s, Camera::look_at({0, 0, 0}, {0, 0, 1})));
    EXPECT_TRUE(near(img.at(kWidth / 2, kHeight / 2), {0.5f, 0.5f, 0}, 0.03f));
}

TEST_F(RendererTest, UploadedMeshesDrawAndBadIdsAreSkipped) {
    TerrainDesc t;
    t.columns = t.rows = 9;
    t.cell = 5;
    t.origin = {-20, 0, -20};
    t.heights.assign(81, 0.0f);
    std::vector<MeshData> chunks = build_terrain(t, 4);
    ASSERT_EQ(chunks.size(), 4u);
    Scene s;
    s.environment.shadows = false;
    for (const MeshData& m : chunks)
        s.instances.push_back({renderer().upload_mesh(m), glm::mat4(1), {1, 1, 1, 1}, 1.0f});
    s.instances.push_back({9999, glm::mat4(1), kRed, 0});
    s.meshes.push_back({static_cast<Primitive>(42), glm::mat4(1), kRed, 0});
    Camera cam = Camera::look_at({0, 30, -1}, {0, 0, 0});
    RenderStats st;
    Image img = draw(world_frame(s, cam), &st);
    EXPECT_EQ(st.instances, 4);
    Color sand = t.sand;  // flat land at the origin's height is below sand_below
    EXPECT_TRUE(near(img.at(kWidth / 2, kHeight / 2), sand, 0.08f));
    renderer().release_mesh(s.instances[0].mesh);
    renderer().release_mesh(s.instances[0].mesh);
    renderer().update_mesh(9999, chunks[0]);
    renderer().release_mesh(1);  // a primitive: kept
    draw(world_frame(s, cam), &st);
    EXPECT_EQ(st.instances, 3);
}

TEST_F(RendererTest, FarMeshesStandInFarAwayAndOnMaps) {
    MeshData red_box = build_primitive(Primitive::Box), blue_box = build_primitive(Primitive::Box);
    for (Vertex& v : red_box.vertices) v.color = pack_color(kRed);
    for (Vertex& v : blue_box.vertices) v.color = pack_color(kBlue);
    MeshInstance inst{
        renderer().upload_mesh(red_box), at({0, 0, 0}, glm::vec3(4)), {1, 1, 1, 1}, 1.0f};
    inst.far_mesh = renderer().upload_mesh(blue_box);
    inst.far_distance = 50;
    Scene s;
    s.environment.shadows = false;
    s.instances = {inst};
    struct Case {
        Camera camera;
        Color seen;
        const char* what;
    };
    const Case cases[] = {
        {Camera::look_at({0, 0, -20}, {0, 0, 0}), kRed, "near"},
        {Camera::look_at({0, 0, -80}, {0, 0, 0}), kBlue, "beyond far_distance"},
        {Camera::top_down({0, 0, 0}, 20), kBlue, "a map view"},
    };
    for (const Case& c : cases) {
        Frame f = world_frame(s, c.camera);
        f.views[0].camera.fov_deg = 20;
        EXPECT_TRUE(near(draw(f).at(kWidth / 2, kHeight / 2), c.seen)) << c.what;
    }
}

TEST_F(RendererTest, OpaqueMeshesGoInTheirOrder) {
    // Two unlit squares at the same depth: the one drawn first keeps its
    // pixels (the depth test passes only nearer ones), whatever the mesh ids.
    MeshData square = build_primitive(Primitive::Plane);
    Scene s;
    s.environment.shadows = false;
    const MeshId first_uploaded = renderer().upload_mesh(square),
                 second_uploaded = renderer().upload_mesh(square);
    s.instances = {{first_uploaded, at({0, 0, 0}, glm::vec3(20)), kRed, 1.0f},
                   {second_uploaded, at({0, 0, 0}, glm::vec3(20)), kBlue, 1.0f}};
    Frame f = world_frame(s, Camera::top_down({0, 0, 0}, 10));
    for (int red_order : {0, 2}) {
        s.instances[0].order = red_order;
        s.instances[1].order = 1;
        EXPECT_TRUE(near(draw(f).at(kWidth / 2, kHeight / 2), red_order < 1 ? kRed : kBlue))
            << "red order " << red_order;
    }
    renderer().release_mesh(first_uploaded);
    renderer().release_mesh(second_uploaded);
}

TEST_F(RendererTest, AViewCanShowItsOwnScene) {
    Scene main, map;
    main.environment.shadows = map.environment.shadows = false;
    main.meshes = {flat(Primitive::Plane, at({0, 0, 0}, glm::vec3(100)), kGrass)};
    map.meshes = {flat(Primitive::Plane, at({0, 0, 0}, glm::vec3(100)), kBlue)};
    Frame f = world_frame(main, Camera::look_at({0, 10, -10}, {0, 0, 0}));
    WorldView v;
    v.camera = Camera::top_down({0, 0, 0}, 50);
    v.rect = {10, 10, 100, 100};
    v.scene = &map;
    f.views.push_back(v);
    Image img = draw(f);
    EXPECT_TRUE(near(img.at(60, 60), kBlue));
    EXPECT_TRUE(near(img.at(kWidth / 2, kHeight - 20), kGrass));
}

TEST_F(RendererTest, WorldScaleDrawsTheWorldSmallerAndKeepsTheUiSharp) {
    Scene s;
    s.environment.shadows = false;
    s.meshes = {flat(Primitive::Box, at({0, 0, 10}, {4, 4, 1}), kRed)};
    UiList ui;
    ui.rect({.x = 101, .y = 50, .w = 40, .h = 40, .color = {1, 1, 1, 1}});
    Frame f = world_frame(s, Camera::look_at({0, 0, 0}, {0, 0, 1}));
    f.ui = &ui;
    Image full = draw(f);
    f.world_scale = 0.5f;
    Image half = draw(f);
    EXPECT_TRUE(near(half.at(kWidth / 2, kHeight / 2), kRed));
    EXPECT_TRUE(near(half.at(101, 60), {1, 1, 1}));  // the UI is still drawn at full resolution
    EXPECT_TRUE(near(half.at(100, 60), full.at(100, 60)));
    EXPECT_GT(differing(full, half, 0.05f), 0);  // the box's edges are softer
    EXPECT_LT(differing(full, half, 0.05f), kWidth * kHeight / 20);
    // The scaled-up picture's edges are the world's own edges: red above,
    // blue below, with nothing of the opposite edge blended in.
    s.meshes = {flat(Primitive::Box, at({0, 5, 10}, {40, 10, 1}), kRed),
                flat(Primitive::Box, at({0, -5, 10}, {40, 10, 1}), kBlue)};
    for (float scale : {0.5f, 0.37f}) {
        f.world_scale = scale;
        Image edges = draw(f);
        for (int x : {0, kWidth / 2, kWidth - 1}) {
            EXPECT_TRUE(near(edges.at(x, 0), kRed)) << "top at " << x << ", scale " << scale;
            EXPECT_TRUE(near(edges.at(x, kHeight - 1), kBlue)) << "bottom at " << x;
        }
    }
}

// A 2x2 block of pixels, from its top left, that is not one colour.
int uneven_blocks(const Image& img) {
    int n = 0;
    for (int y = 0; y + 1 < img.height; y += 2)
        for (int x = 0; x + 1 < img.width; x += 2)
            for (glm::ivec2 d : {glm::ivec2(1, 0), glm::ivec2(0, 1), glm::ivec2(1, 1)})
                if (img.at(x, y).r != img.at(x + d.x, y + d.y).r ||
                    img.at(x, y).b != img.at(x + d.x, y + d.y).b) {
                    ++n;
                    break;
                }
    return n;
}

TEST_F(RendererTest, ABlockyScaleUpShowsWholeTexelsWhereTheyComeOutEven) {
    Scene s;
    s.environment.shadows = false;
    // A turned box: its edges cross the texels at every slant.
    s.meshes = {flat(Primitive::Box,
                     glm::rotate(at({0, 0, 10}, {4, 4, 1}), 0.5f, glm::vec3(0, 0, 1)), kRed)};
    UiList ui;
    ui.rect({.x = 101, .y = 51, .w = 41, .h = 41, .color = {1, 1, 1, 1}});
    Frame f = world_frame(s, Camera::look_at({0, 0, 0}, {0, 0, 1}));
    f.ui = &ui;
    f.world_scale = 0.5f;
    const Image filtered = draw(f);
    f.detail.blocky_scale_up = true;
    const Image blocky = draw(f);
    EXPECT_GT(uneven_blocks(filtered), 0);
    // Every uneven block is one the UI's rectangle cuts: it starts on odd
    // pixels (101, 51) and ends on even ones, so its left column of blocks
    // and its top row, 21 each and one in both, are cut.
    EXPECT_EQ(uneven_blocks(blocky), 21 + 21 - 1);
    EXPECT_TRUE(near(blocky.at(101, 51), {1, 1, 1}));  // the UI stays at full resolution
    EXPECT_TRUE(near(blocky.at(kWidth / 2, kHeight / 2), kRed));
    EXPECT_LT(differing(filtered, blocky, 0.05f), kWidth * kHeight / 20);
    // Where texels would come out as blocks of uneven sizes, the picture is the filtered one.
    for (float scale : {0.37f, 0.75f}) {
        f.world_scale = scale;
        f.detail.blocky_scale_up = false;
        const Image plain = draw(f);
        f.detail.blocky_scale_up = true;
        EXPECT_EQ(differing(plain, draw(f), 0.0f), 0) << "scale " << scale;
    }
}

// The scale-up leaves out what views with targets of their own cover after
// it: the world around them is the world of a frame without them, and each
// view's rectangle shows the view as it shows at full resolution.
TEST_F(RendererTest, TheScaleUpLeavesOutOnlyWhatTheViewsInTheirOwnTargetsCover) {
    const Scene s = boxes_on_grass();
    Frame f = world_frame(s, Camera::look_at({0, 20, -60}, {0, 0, 0}));
    f.world_scale = 0.5f;
    f.detail.blocky_scale_up = true;
    f.detail.map_every = 3;
    const Image world_only = draw(f);
    // A map on odd pixels at the edge of the window, partly off it, and a
    // rear view overlapping it.
    WorldView map;
    map.camera = Camera::top_down({0, 0, 0}, 80);
    map.rect = {kWidth - 101.0f, -7, 120, 91};
    map.sky = map.fog = map.particles = false;
    map.clear = {0, 0, 1, 1};
    WorldView rear = f.views.front();
    rear.camera = Camera::look_at({0, 20, 60}, {0, 0, 0});
    rear.rect = {kWidth - 161.0f, 63, 81, 47};
    rear.mirrored = true;
    f.views.push_back(map);
    f.views.push_back(rear);
    const Image with_views = draw(f);
    f.world_scale = 1;
    const Image full_resolution = draw(f);
    auto in_a_view = [&](int x, int y) {
        for (const ScreenRect& r : {map.rect, rear.rect})
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
        return false;
    };
    int outside = 0, inside = 0, inside_differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!in_a_view(x, y)) {
                ++outside;
                ASSERT_TRUE(near(with_views.at(x, y), world_only.at(x, y), 0.0f))
                    << "at " << x << ", " << y;
                continue;
            }
            ++inside;
            if (!near(with_views.at(x, y), full_resolution.at(x, y), 0.0f)) ++inside_differing;
        }
    EXPECT_GT(outside, kWidth * kHeight / 2);
    EXPECT_GT(inside, 100 * 80);
    // The map is drawn at the window's own pixels in both; the rear view at
    // its own inset scale in both.
    EXPECT_EQ(inside_differing, 0);
}

}  // namespace
}  // namespace hl::frontend::testing
