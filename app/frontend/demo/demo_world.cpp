/*
 * Lays out a small world around a closed loop of road and turns it into one frame's scene, minimap
 * and screen overlay. The constructor does the lasting work: road first, then land shaped to the
 * road, then props standing on that land. After that the caller runs update and then build for
 * each frame; update turns the time into a distance along the road, and the truck, next gate,
 * route line, cameras and overlay are all worked out from that distance. The finished frame points
 * at the caller's scene and overlay list and at this object's minimap scene and particles, so
 * these must live until it is drawn.
 */
#include "app/frontend/demo/demo_world.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hl::frontend::demo {

// xorshift32: the same world on every machine.
struct Rng {
    // Must not start at zero: shifts and xors of zero give zero, so each draw would be 0.
    std::uint32_t s;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24, so the result
        // can be 0 but stays below 1.
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    // Takes one number from the sequence per call, so adding, removing or reordering calls changes
    // everything placed afterwards.
    float range(float a, float b) { return a + (b - a) * next(); }
};

namespace {

constexpr float kRoadWidth = 9.0f;
// A ground position: the second component is world z, not height.
constexpr glm::vec2 kLake{20.0f, 10.0f};
constexpr float kLakeRadius = 70.0f;
constexpr float kTruckSpeed = 13.0f;  // m/s
constexpr int kCheckpoints = 6;


// Eases from 0 at e0 to 1 at e1, flat at both ends. The two edges must differ, or the division is
// by zero. From 6.5 to 20.5, x = 13.5 gives t = 0.5 and a result of 0.5.
float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Height of the land before the road is cut into it. It is a pure function of position, so the
// road and the terrain grid can sample it separately and agree.
float base_height(float x, float z) {
    float h = 2.5f + 3.0f * std::sin(x * 0.012f + 0.4f) * std::cos(z * 0.010f) +
              1.6f * std::sin(x * 0.033f + 1.3f) * std::sin(z * 0.029f + 0.2f) +
              0.6f * std::sin(x * 0.09f + z * 0.07f);
    // The larger coordinate makes the rim of hills square, like the terrain. The hills start at
    // 215, while the road's radius is at most 172 + 26 + 11 = 209, so the road stays inside them.
    float edge = std::max(std::fabs(x), std::fabs(z));
    float ridge = 0.75f + 0.25f * std::sin(x * 0.05f) * std::cos(z * 0.043f);
    // The ridge factor runs from 0.5 to 1, so the rim gains between 27.5 and 55 at full height.
    h += smoothstep(215.0f, 315.0f, edge) * 55.0f * ridge;
    float lake = glm::length(glm::vec2(x, z) - kLake);
    // The basin is 7.5 deep out to 38.5 from the lake's centre and fades to nothing at 75.6.
    h -= 7.5f * (1.0f - smoothstep(kLakeRadius * 0.55f, kLakeRadius * 1.08f, lake));
    return h;
}

// Applies scale first, then yaw, then the move, so scale is measured along the object's own axes
// and the position is not scaled.
glm::mat4 place(glm::vec3 pos, glm::vec3 scale, float yaw = 0) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), pos);
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

MeshDraw draw(Primitive k, const glm::mat4& m, Color c, float emissive = 0) { return {k, m, c, emissive}; }

// Clamps instead of growing a third digit: 7 gives "07" and 120 gives "99".
std::string two_digits(int v) {
    v = std::clamp(v, 0, 99);
    return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace

DemoWorld::DemoWorld(Renderer& renderer, const DemoOptions& options) : renderer_(renderer), options_(options) {
    make_road();
    // Without the world the terrain grid stays empty, so code that samples heights checks the same
    // option first.
    if (options_.world) make_terrain();
    place_props();
    const std::string sprites = options_.content_dir + "/sprites/";
    pause_ = renderer_.load_texture(sprites + "pause.png");
    coin_ = renderer_.load_texture(sprites + "coin.png");
    wheel_ = renderer_.load_texture(sprites + "steering_wheel.png");
    gas_ = renderer_.load_texture(sprites + "pedal_gas.png");
    brake_ = renderer_.load_texture(sprites + "pedal_brake.png");
    arrow_ = renderer_.load_texture(sprites + "arrow.png");
    star_ = renderer_.load_texture(sprites + "star.png");
    // The starting position is a placeholder; update moves the emitter to the next checkpoint.
    glow_emitter_ = particles_.add_emitter(ParticleKind::Glow, glm::vec3(0), 28);
}

// ---- Building the world ----------------------------------------------------------

void DemoWorld::make_road() {
    // Builds the centre line, its heights and the table of distances, in that order, because the
    // distances are measured along the slopes.
    constexpr int kPoints = 360;
    for (int i = 0; i < kPoints; ++i) {
        float t = 2.0f * kPi * static_cast<float>(i) / kPoints;
        // Whole-number multiples of t make the radius meet itself after a full turn, so the loop
        // closes without a step.
        float r = 172.0f + 26.0f * std::sin(3 * t) + 11.0f * std::cos(5 * t + 0.7f);
        road_.emplace_back(r * std::cos(t), 0.0f, r * std::sin(t) * 0.86f);
    }
    // Heights follow the land, smoothed so that the road has no bumps.
    std::vector<float> raw(road_.size());
    for (std::size_t i = 0; i < road_.size(); ++i) raw[i] = options_.world ? base_height(road_[i].x, road_[i].z) : 0.0f;
    const int n = static_cast<int>(road_.size());
    for (int i = 0; i < n; ++i) {
        float sum = 0;
        // Averages 17 neighbouring points around the loop. Adding n keeps the index from going
        // negative: i = 0, k = -8 reads point 352.
        for (int k = -8; k <= 8; ++k) sum += raw[static_cast<std::size_t>((i + k + n) % n)];
        // The floor of 1.2 keeps the road above the water, which lies at height 0.
        road_[static_cast<std::size_t>(i)].y = options_.world ? std::max(sum / 17.0f, 1.2f) : 0.0f;
    }
    road_dist_.resize(road_.size());
    float d = 0;
    for (std::size_t i = 0; i < road_.size(); ++i) {
        // Stored before the segment is added, so entry i is the distance at the start of segment i
        // and entry 0 is 0. The total also counts the closing segment back to point 0 and is
        // therefore larger than the last entry.
        road_dist_[i] = d;
        d += glm::length(road_[(i + 1) % road_.size()] - road_[i]);
    }
    road_length_ = d;
    RoadDesc desc;
    desc.points = road_;
    desc.width = kRoadWidth;
    desc.closed = true;
    road_mesh_ = renderer_.upload_mesh(build_road(desc));
}

// Needs the finished road. The grid has 161 samples 4 apart, 160 gaps in all, so it spans -320 to
// 320 both ways.
void DemoWorld::make_terrain() {
    terrain_.columns = terrain_.rows = 161;
    terrain_.cell = 4.0f;
    terrain_.origin = {-320.0f, 0.0f, -320.0f};
    terrain_.heights.resize(static_cast<std::size_t>(terrain_.columns) * terrain_.rows);
    for (int j = 0; j < terrain_.rows; ++j) {
        for (int i = 0; i < terrain_.columns; ++i) {
            float x = terrain_.origin.x + static_cast<float>(i) * terrain_.cell;
            float z = terrain_.origin.z + static_cast<float>(j) * terrain_.cell;
            // Lay the land down under the road and blend it back beyond the shoulders.
            float best = 1e9f, road_h = 0;
            // Checks every road segment for every sample, about 9.3 million tests, which is
            // affordable only because it runs once.
            for (std::size_t k = 0; k < road_.size(); ++k) {
                glm::vec3 a = road_[k], b = road_[(k + 1) % road_.size()];
                glm::vec2 ab(b.x - a.x, b.z - a.z), ap(x - a.x, z - a.z);
                // Projects the sample onto the segment and clamps to its ends. Neighbouring road
                // points must differ in x or z, or this divides by zero.
                float t = std::clamp(glm::dot(ap, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
                float dist = glm::length(ap - ab * t);
                if (dist < best) {
                    best = dist;
                    road_h = a.y + (b.y - a.y) * t;
                }
            }
            float h = base_height(x, z);
            // The weight is 0 up to 6.5 from the centre line and 1 from 20.5 on. At 13.5, with the
            // road at 3 and the land at 5, the height is 2.8 * 0.5 + 5 * 0.5 = 3.9.
            float w = smoothstep(kRoadWidth * 0.5f + 2.0f, kRoadWidth * 0.5f + 16.0f, best);
            // Rows are stored one after another. The 0.2 drop keeps the ground from lying level
            // with the road surface and showing through it.
            terrain_.heights[static_cast<std::size_t>(j * terrain_.columns + i)] = (road_h - 0.2f) * (1 - w) + h * w;
        }
    }
    // The two lists are paired by index in add_static, so both calls must cover the land with the
    // same chunks in the same order.
    for (const MeshData& chunk : build_terrain(terrain_, 16)) terrain_chunks_.push_back(renderer_.upload_mesh(chunk));
    for (const MeshData& chunk : build_terrain(terrain_, 16, 2)) terrain_far_.push_back(renderer_.upload_mesh(chunk));
}

void DemoWorld::place_props() {
    Rng rng{12345};
    // On flat ground only the optional crates are placed; the rest needs terrain heights.
    if (!options_.world) {
        place_crates(rng);
        return;
    }
    // Measures to the road's points, not to the segments between them, so between two points it
    // reads slightly long.
    auto road_distance = [&](float x, float z) {
        float best = 1e9f;
        for (const glm::vec3& p : road_) best = std::min(best, glm::length(glm::vec2(p.x - x, p.z - z)));
        return best;
    };
    const Color leaves[] = {{0.26f, 0.58f, 0.28f}, {0.20f, 0.50f, 0.30f}, {0.38f, 0.64f, 0.26f}, {0.30f, 0.55f, 0.22f}};
    // The limit on tries ends the loop even if too few spots are accepted; there may then be fewer
    // than 420 trees.
    for (int placed = 0, tries = 0; placed < 420 && tries < 6000; ++tries) {
        float x = rng.range(-290, 290), z = rng.range(-290, 290);
        // Leaves 5 between a trunk's centre and the edge of the road, and keeps trees out of the
        // lake. A rejected spot has still used up two random numbers.
        if (road_distance(x, z) < 9.5f || glm::length(glm::vec2(x, z) - kLake) < kLakeRadius + 6) continue;
        float h = terrain_.height_at(x, z);
        // Leaves the upper slopes of the rim bare.
        if (h > 30) continue;
        float s = rng.range(0.8f, 1.4f);
        Color leaf = leaves[placed % 4];
        detail_.push_back(draw(Primitive::Box, place({x, h + 1.2f * s, z}, glm::vec3(0.4f, 2.4f, 0.4f) * s, rng.range(0, 6)),
                               {0.45f, 0.32f, 0.22f}));
        // Every third tree gets a round crown, the others two stacked cones. Only accepted trees
        // are counted, so the pattern has no gaps.
        if (placed % 3 == 0) {
            detail_.push_back(draw(Primitive::Sphere, place({x, h + 3.6f * s, z}, glm::vec3(3.6f) * s, rng.range(0, 6)), leaf));
        } else {
            detail_.push_back(draw(Primitive::Cone, place({x, h + 3.9f * s, z}, glm::vec3(3.4f, 4.6f, 3.4f) * s, rng.range(0, 6)), leaf));
            detail_.push_back(draw(Primitive::Cone, place({x, h + 5.9f * s, z}, glm::vec3(2.4f, 3.2f, 2.4f) * s, rng.range(0, 6)), leaf));
        }
        ++placed;
    }
    // Houses along the road, a little way off it.
    const Color walls[] = {{0.95f, 0.90f, 0.78f}, {0.80f, 0.88f, 0.95f}, {0.96f, 0.80f, 0.70f}, {0.86f, 0.93f, 0.80f}};
    for (int k = 0; k < 7; ++k) {
        // Spreads seven houses from 7% to about 89% of the lap.
        float s = road_length_ * (0.07f + 0.137f * static_cast<float>(k));
        glm::vec3 p = road_point(s), d = road_dir(s);
        // The road direction turned a quarter turn on the ground: (0, 0, 1) becomes (1, 0, 0). On
        // a slope it is slightly shorter than 1.
        glm::vec3 side(d.z, 0, -d.x);
        float out = (k % 2 == 0 ? 1.0f : -1.0f) * 19.0f;
        glm::vec3 c = p + side * out;
        c.y = terrain_.height_at(c.x, c.z);
        // The yaw that turns an object's own z axis onto the road direction; (1, 0, 0) gives a
        // quarter turn.
        float yaw = std::atan2(d.x, d.z);
        landmarks_.push_back(draw(Primitive::Box, place(c + glm::vec3(0, 2.5f, 0), {8, 5, 10}, yaw), walls[k % 4]));
        // A box turned 45 degrees about its length makes a gable roof.
        glm::mat4 roof = place(c + glm::vec3(0, 5.0f, 0), {1, 1, 1}, yaw);
        // Must come after the yaw and before the scale, so that the box tips about the house's
        // length. Its diagonal, 6.1 * 1.414 or about 8.6, overhangs the 8 wide walls a little.
        roof = glm::rotate(roof, kPi / 4, glm::vec3(0, 0, 1));
        landmarks_.push_back(draw(Primitive::Box, glm::scale(roof, {6.1f, 6.1f, 10.8f}), {0.72f, 0.30f, 0.25f}));
        // Puts the door on the wall facing the road. That wall is 4 from the centre, so 4.02 sets
        // the door just proud of it and the surfaces do not flicker.
        detail_.push_back(draw(Primitive::Box, place(c + glm::vec3(0, 1.2f, 0) + side * (out > 0 ? -4.02f : 4.02f), {1.6f, 2.4f, 0.1f}, yaw + kPi / 2),
                              {0.45f, 0.30f, 0.22f}));
    }
    // A depot: crates stacked by the road.
    glm::vec3 depot = road_point(road_length_ * 0.02f) + glm::vec3(0, 0, 0);
    glm::vec3 dd = road_dir(road_length_ * 0.02f), ds(dd.z, 0, -dd.x);
    const Color crate[] = {{0.80f, 0.60f, 0.35f}, {0.70f, 0.52f, 0.30f}, {0.30f, 0.55f, 0.80f}, {0.85f, 0.35f, 0.25f}};
    for (int i = 0; i < 18; ++i) {
        // Fills two layers of three by three. Crate 13 is in column 1, row 1, layer 1: 15.2 off
        // the centre line, 7.8 back along the road, its centre 3 above the ground.
        glm::vec3 c = depot + ds * (-13.0f - static_cast<float>(i % 3) * 2.2f) + dd * (static_cast<float>(i / 3 % 3) * 2.2f - 10);
        c.y = terrain_.height_at(c.x, c.z) + 1.0f + 2.0f * static_cast<float>(i / 9);
        landmarks_.push_back(draw(Primitive::Box, place(c, glm::vec3(2.0f), rng.range(-0.1f, 0.1f)), crate[i % 4]));
    }
    // Cones on a bend.
    for (int i = 0; i < 10; ++i) {
        float s = road_length_ * 0.4f + static_cast<float>(i) * 6.0f;
        glm::vec3 p = road_point(s), d = road_dir(s);
        glm::vec3 c = p + glm::vec3(d.z, 0, -d.x) * (kRoadWidth * 0.5f + 0.8f);
        detail_.push_back(draw(Primitive::Cone, place(c + glm::vec3(0, 0.4f, 0), {0.5f, 0.8f, 0.5f}), {1.0f, 0.45f, 0.10f}));
    }
    place_crates(rng);
}

// Runs last among the props, so changing the number of extra boxes leaves the random layout of
// everything else as it was.
void DemoWorld::place_crates(Rng& rng) {
    const Color crate[] = {{0.80f, 0.60f, 0.35f}, {0.70f, 0.52f, 0.30f}, {0.30f, 0.55f, 0.80f}, {0.85f, 0.35f, 0.25f}};
    for (int i = 0; i < options_.extra_boxes; ++i) {
        // The square root spreads crates evenly over the disc; without it they would crowd the
        // centre. A draw of 0.25 gives radius 75, so a quarter of them fall within half the
        // radius.
        float a = rng.range(0, 2 * kPi), r = 150.0f * std::sqrt(rng.next());
        float x = r * std::cos(a), z = r * std::sin(a);
        float size = rng.range(1.5f, 3.0f);
        // Over the lake basin the crate stands at water level, not on the lake bed.
        float ground = options_.world ? std::max(terrain_.height_at(x, z), 0.0f) : 0.0f;
        detail_.push_back(draw(Primitive::Box, place({x, ground + size * 0.5f, z}, glm::vec3(size), rng.range(0, 3)), crate[i % 4]));
    }
}

// Turns a distance along the road into a position; any finite distance works, since laps wrap both
// ways. With starts 0, 3, 7 and length 12, s = 14 becomes 2, two thirds along the first segment,
// and s = -1 becomes 11, four fifths along the closing one.
glm::vec3 DemoWorld::road_point(float s) const {
    s = std::fmod(s, road_length_);
    // fmod keeps the sign of its input, so a negative distance needs one more lap.
    if (s < 0) s += road_length_;
    // Finds the first start beyond s; the entry before it begins the segment that holds s.
    auto it = std::upper_bound(road_dist_.begin(), road_dist_.end(), s);
    std::size_t i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - road_dist_.begin() - 1, 0));
    std::size_t j = (i + 1) % road_.size();
    // The closing segment ends at the full length, because point 0 has distance 0 in the table.
    float span = (j == 0 ? road_length_ : road_dist_[j]) - road_dist_[i];
    float t = span > 0 ? (s - road_dist_[i]) / span : 0;
    return road_[i] + (road_[j] - road_[i]) * t;
}

// Takes the direction between points 2 behind and 2 ahead, which softens the kinks where segments
// meet. It includes the slope, so callers needing a level heading must drop y. The fallback avoids
// normalizing a zero vector.
glm::vec3 DemoWorld::road_dir(float s) const {
    glm::vec3 d = road_point(s + 2.0f) - road_point(s - 2.0f);
    return glm::length(d) > 0 ? glm::normalize(d) : glm::vec3(0, 0, 1);
}

// ---- Per frame -------------------------------------------------------------

void DemoWorld::update(float t, float dt, int frame_index) {
    time_ = t;
    frame_ = frame_index;
    // Computed from the time itself, not added up per frame, so the frame rate does not shift the
    // truck. It keeps growing past a lap, and road_point does the wrapping.
    truck_s_ = road_length_ * 0.03f + kTruckSpeed * t;
    glm::vec3 a = road_dir(truck_s_), b = road_dir(truck_s_ + 10.0f);
    // Signed angle on the ground between the heading here and 10 further on; from (0, 0, 1) to (1,
    // 0, 0) it is a positive quarter turn.
    float turn = std::atan2(a.z * b.x - a.x * b.z, glm::dot(a, b));
    // Full lock is reached at a third of a radian, about 19 degrees.
    steer_ = std::clamp(turn * 3.0f, -1.0f, 1.0f);
    rpm_ = 1300.0f + 500.0f * std::sin(t * 0.7f);
    throttle_ = 0.55f + 0.35f * std::sin(t * 1.3f);
    float spacing = road_length_ / kCheckpoints;
    // Moves on to the next gate 25 before the truck reaches the current one, so the target is
    // always more than 25 ahead. With a spacing of 200, a truck at 170 aims for 200 and one at 180
    // already for 400.
    checkpoint_s_ = (std::floor((truck_s_ + 25.0f) / spacing) + 1.0f) * spacing;
    glm::vec3 cp = road_point(checkpoint_s_);
    particles_.move_emitter(glow_emitter_, cp);
    // Bursts go by frame number, not time: confetti on frames 20, 100, 180 and sparks on 5, 50,
    // 95.
    if (frame_index % 80 == 20) particles_.burst(ParticleKind::Confetti, cp + glm::vec3(0, 1, 0), 140);
    if (frame_index % 45 == 5) {
        glm::vec3 p = road_point(truck_s_), d = road_dir(truck_s_);
        particles_.burst(ParticleKind::Spark, p - d * 5.0f + glm::vec3(0, 0.6f, 0) + glm::vec3(d.z, 0, -d.x) * 1.8f, 30);
    }
    particles_.update(dt);
}

void DemoWorld::add_static(Scene& scene) const {
    scene.meshes.insert(scene.meshes.end(), landmarks_.begin(), landmarks_.end());
    scene.meshes.insert(scene.meshes.end(), detail_.begin(), detail_.end());
    // In flat mode one plane is the ground and the road mesh is not drawn, though the truck still
    // follows the road's path.
    if (!options_.world) {
        scene.meshes.push_back(draw(Primitive::Plane, place({0, 0, 0}, {700, 1, 700}), {0.42f, 0.68f, 0.30f}));
        return;
    }
    for (std::size_t i = 0; i < terrain_chunks_.size(); ++i) {
        MeshInstance chunk{terrain_chunks_[i], glm::mat4(1.0f), Color{}, 0, false};
        chunk.far_mesh = terrain_far_[i];
        chunk.far_distance = 160.0f;
        scene.instances.push_back(chunk);
    }
    scene.instances.push_back({road_mesh_, glm::mat4(1.0f), Color{}, 0, false});
    // The water is a flat sheet at height 0, seen where the land dips below it. It reaches 80.5
    // from the centre, past the basin's edge at 75.6.
    scene.meshes.push_back(draw(Primitive::Plane, place({kLake.x, 0.0f, kLake.y}, {2.3f * kLakeRadius, 1, 2.3f * kLakeRadius}),
                                {0.22f, 0.52f, 0.78f, 0.82f}, 0.12f));
}

// The map shows the land, the road, buildings and what moves, not every tree.
void DemoWorld::add_map(Scene& map) const {
    // The map scene is reused from frame to frame, so it must be emptied before anything is added.
    map.clear();
    map.environment.shadows = false;
    map.meshes.insert(map.meshes.end(), landmarks_.begin(), landmarks_.end());
    if (options_.world) {
        for (MeshId id : terrain_far_) map.instances.push_back({id, glm::mat4(1.0f), Color{}, 0, false});
        map.instances.push_back({road_mesh_, glm::mat4(1.0f), Color{}, 0, false});
        map.meshes.push_back(draw(Primitive::Plane, place({kLake.x, 0.0f, kLake.y}, {2.3f * kLakeRadius, 1, 2.3f * kLakeRadius}),
                                  {0.22f, 0.52f, 0.78f, 0.82f}, 0.12f));
    } else {
        map.meshes.push_back(draw(Primitive::Plane, place({0, 0, 0}, {700, 1, 700}), {0.42f, 0.68f, 0.30f}));
        // In flat mode this list holds nothing but the extra crates.
        map.meshes.insert(map.meshes.end(), detail_.begin(), detail_.end());
    }
}

void DemoWorld::add_truck(Scene& scene) const {
    glm::vec3 p = road_point(truck_s_), f = road_dir(truck_s_);
    // The road's direction may slope, so it is not square to straight up and the first cross
    // product needs normalizing; the second is then of unit length by itself. A vertical road
    // would break this.
    glm::vec3 r = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f)), u = glm::cross(f, r);
    glm::mat4 body(1.0f);
    body[0] = glm::vec4(r, 0);
    body[1] = glm::vec4(u, 0);
    body[2] = glm::vec4(f, 0);
    body[3] = glm::vec4(p + r * 2.0f + glm::vec3(0, 0.05f, 0), 1);  // the right-hand lane
    // Places a part in the truck's own axes: x across, y up from the road, z forward. The body
    // matrix carries it into the world.
    auto part = [&](Primitive k, glm::vec3 at, glm::vec3 size, Color c, float e = 0) {
        scene.meshes.push_back(draw(k, body * place(at, size), c, e));
    };
    const Color red{0.85f, 0.18f, 0.16f}, dark{0.18f, 0.18f, 0.20f}, glass{0.16f, 0.24f, 0.34f};
    part(Primitive::Box, {0, 1.05f, -0.3f}, {2.2f, 0.5f, 9.6f}, dark);
    part(Primitive::Box, {0, 2.45f, 3.2f}, {2.5f, 2.5f, 2.4f}, red);
    part(Primitive::Ramp, {0, 4.0f, 3.0f}, {2.4f, 0.6f, 1.6f}, red);
    // The cab's front face is at 3.2 + 1.2 = 4.4, so the glass at 4.41 sits just in front of it;
    // the side windows do the same at 1.26 against 1.25.
    part(Primitive::Box, {0, 2.95f, 4.41f}, {2.2f, 1.0f, 0.04f}, glass, 0.1f);
    part(Primitive::Box, {1.26f, 2.95f, 3.4f}, {0.04f, 0.9f, 1.3f}, glass, 0.1f);
    part(Primitive::Box, {-1.26f, 2.95f, 3.4f}, {0.04f, 0.9f, 1.3f}, glass, 0.1f);
    part(Primitive::Box, {0, 1.25f, 4.5f}, {2.5f, 0.45f, 0.25f}, {0.75f, 0.75f, 0.78f});
    part(Primitive::Sphere, {0.85f, 1.65f, 4.42f}, glm::vec3(0.32f), {1.0f, 0.96f, 0.75f}, 1.0f);
    part(Primitive::Sphere, {-0.85f, 1.65f, 4.42f}, glm::vec3(0.32f), {1.0f, 0.96f, 0.75f}, 1.0f);
    part(Primitive::Cylinder, {1.05f, 3.6f, 1.85f}, {0.22f, 2.0f, 0.22f}, {0.7f, 0.7f, 0.72f});
    // The container, with ribs.
    const Color box{0.98f, 0.68f, 0.18f};
    part(Primitive::Box, {0, 2.85f, -1.65f}, {2.55f, 3.0f, 6.1f}, box);
    // Ribs are 2.62 wide against the container's 2.55, so they stand out at the sides, but being
    // lower they do not break through its top or bottom.
    for (int i = 0; i < 9; ++i)
        part(Primitive::Box, {0, 2.85f, -4.5f + 0.72f * static_cast<float>(i)}, {2.62f, 2.8f, 0.12f}, {0.90f, 0.58f, 0.14f});
    part(Primitive::Box, {0, 4.38f, -1.65f}, {2.45f, 0.06f, 6.0f}, {0.93f, 0.62f, 0.16f});
    // Rear doors: a seam and four locking bars.
    const Color bar{0.62f, 0.40f, 0.10f};
    part(Primitive::Box, {0, 2.85f, -4.72f}, {0.05f, 2.9f, 0.04f}, bar);
    for (float x : {-0.95f, -0.35f, 0.35f, 0.95f}) part(Primitive::Box, {x, 2.85f, -4.73f}, {0.07f, 2.7f, 0.05f}, bar);
    part(Primitive::Box, {0.6f, 1.2f, -4.75f}, {0.35f, 0.2f, 0.1f}, {1.0f, 0.15f, 0.1f}, 1.0f);
    part(Primitive::Box, {-0.6f, 1.2f, -4.75f}, {0.35f, 0.2f, 0.1f}, {1.0f, 0.15f, 0.1f}, 1.0f);
    // Wheels: cylinders turned onto their side.
    for (float z : {3.3f, -1.9f, -3.3f}) {
        for (float x : {1.15f, -1.15f}) {
            // The scale is applied later, in the cylinder's own axes, so its y value is the
            // wheel's width. A radius of 0.55 at height 0.55 touches the road.
            glm::mat4 w = body * glm::rotate(glm::translate(glm::mat4(1.0f), {x, 0.55f, z}), kPi / 2, glm::vec3(0, 0, 1));
            scene.meshes.push_back(draw(Primitive::Cylinder, glm::scale(w, {1.1f, 0.5f, 1.1f}), {0.12f, 0.12f, 0.13f}));
            // The hub is 0.02 wider than the tyre, so it shows on both faces.
            scene.meshes.push_back(draw(Primitive::Cylinder, glm::scale(w, {0.55f, 0.52f, 0.55f}), {0.72f, 0.72f, 0.75f}));
        }
    }
}

void DemoWorld::add_checkpoint(Scene& scene) const {
    glm::vec3 p = road_point(checkpoint_s_), d = road_dir(checkpoint_s_);
    glm::vec3 side(d.z, 0, -d.x);
    const Color post{0.95f, 0.95f, 0.95f}, band{0.20f, 0.80f, 0.40f};
    for (float s : {-1.0f, 1.0f}) {
        glm::vec3 base = p + side * (s * (kRoadWidth * 0.5f + 1.0f));
        scene.meshes.push_back(draw(Primitive::Cylinder, place(base + glm::vec3(0, 3.0f, 0), {0.5f, 6.0f, 0.5f}), post));
    }
    // The beam's ends are at height 6, the tops of the two posts.
    glm::vec3 l = p - side * (kRoadWidth * 0.5f + 1.0f) + glm::vec3(0, 6.0f, 0);
    glm::vec3 rr = p + side * (kRoadWidth * 0.5f + 1.0f) + glm::vec3(0, 6.0f, 0);
    scene.meshes.push_back(draw(Primitive::Box, beam_matrix(l, rr, 0.9f), band, 0.35f));
    scene.meshes.push_back(draw(Primitive::Cylinder, place(p + glm::vec3(0, 2.6f, 0), {7.5f, 5.2f, 7.5f}), {0.35f, 1.0f, 0.55f, 0.22f}, 0.7f));
    float bob = 0.4f * std::sin(time_ * 3.0f);
    // A half turn about x points the cone down at the gate. It only flips axes, so doing it after
    // an uneven scale does not skew the shape.
    scene.meshes.push_back(draw(Primitive::Cone, glm::rotate(place(p + glm::vec3(0, 9.0f + bob, 0), {1.6f, 2.2f, 1.6f}), kPi, glm::vec3(1, 0, 0)),
                                {0.30f, 0.95f, 0.45f}, 0.6f));
}

// Rebuilds the scene from what update stored, so update must run first. It changes nothing that
// update relies on.
void DemoWorld::build(Frame& frame, Scene& scene, UiList& ui, int width, int height, float ui_scale) {
    scene.clear();
    scene.time = time_;
    add_static(scene);
    add_truck(scene);
    add_checkpoint(scene);
    RouteLine route;
    // Starts 6 ahead of the truck and adds the gate itself at the end, as steps of 4 rarely land
    // on it: from 100 to a gate at 200 the points are 106 to 198, then 200.
    for (float s = truck_s_ + 6.0f; s <= checkpoint_s_; s += 4.0f) route.points.push_back(road_point(s));
    route.points.push_back(road_point(checkpoint_s_));
    route.width = 2.2f;
    scene.routes.push_back(route);
    scene.particles = &particles_;
    add_map(map_scene_);
    add_truck(map_scene_);
    add_checkpoint(map_scene_);
    // Copied only now, because add_map emptied the map scene and the route had to be complete.
    map_scene_.routes = scene.routes;

    glm::vec3 tp = road_point(truck_s_), td = road_dir(truck_s_);
    WorldView main;
    if (options_.benchmark_camera) {
        // Circles the origin once in about 25 seconds, whatever the truck does.
        float a = time_ * 0.25f;
        main.camera = Camera::look_at({std::cos(a) * 150.0f, 75.0f, std::sin(a) * 150.0f}, {0, 0, 0});
    } else {
        // Drops the slope, so the camera keeps its distance and height behind the truck on hills.
        glm::vec3 flat = glm::normalize(glm::vec3(td.x, 0, td.z));
        main.camera = Camera::look_at(tp - flat * 15.0f + glm::vec3(0, 7.0f, 0), tp + flat * 8.0f + glm::vec3(0, 1.5f, 0));
    }
    main.camera.fov_deg = 55;
    main.camera.near_clip = 0.5f;
    main.camera.far_clip = 900;
    // Overlay sizes are in scaled units: 1920 pixels at a scale of 1.5 are 1280 units. The scale
    // must not be zero.
    const float w = static_cast<float>(width) / ui_scale, h = static_cast<float>(height) / ui_scale;
    WorldView map;
    map.camera = Camera::top_down(tp, 260.0f, std::atan2(td.x, td.z) * kRad2Deg);
    // The centre is (w - 135, 135); build_hud draws the map's border and arrow around the same
    // point, so they must be moved together.
    map.rect = {w - 250, 20, 230, 230};
    map.sky = map.fog = map.particles = false;
    map.clear = {0.35f, 0.5f, 0.35f, 1};
    map.route_width_scale = 3.0f;
    map.scene = &map_scene_;

    frame.width = width;
    frame.height = height;
    frame.ui_scale = ui_scale;
    frame.scene = &scene;
    frame.views = {main};
    if (options_.minimap) frame.views.push_back(map);
    // Set after the scene was cleared and filled; the frame holds a pointer, so the change still
    // counts.
    scene.environment.shadows = options_.shadows;
    frame.ui = &ui;
    frame.world_scale = options_.world_scale;
    // Fades in from a dark screen: opacity 1 at frame 0, 0.5 at frame 20, and 0 from frame 40 on.
    frame.fade = {0.02f, 0.03f, 0.05f, std::clamp(1.0f - static_cast<float>(frame_) / 40.0f, 0.0f, 1.0f)};
    // Cleared even when the overlay is off, so nothing from an earlier frame remains.
    ui.clear();
    if (options_.hud) build_hud(ui, w, h);
}

void DemoWorld::build_hud(UiList& ui, float w, float h) const {
    const Color panel{0.06f, 0.09f, 0.14f, 0.62f}, white{1, 1, 1, 1}, shadow{0, 0, 0, 0.55f};
    const Color accent{0.30f, 0.85f, 0.45f, 1};

    // Pause button and coins, top left.
    ui.rect({.x = 20, .y = 20, .w = 60, .h = 60, .color = panel, .radius = 14});
    ui.rect({.x = 32, .y = 32, .w = 36, .h = 36, .color = white, .texture = pause_});
    ui.rect({.x = 92, .y = 20, .w = 190, .h = 60, .color = panel, .radius = 14});
    ui.rect({.x = 100, .y = 28, .w = 44, .h = 44, .color = white, .texture = coin_});
    ui.text({.text = "12,450", .x = 154, .y = 50, .size = 28, .color = {1.0f, 0.86f, 0.35f, 1}, .bold = true,
             .middle = true, .shadow = shadow});

    // Countdown, top centre.
    int left = std::max(0, 330 - static_cast<int>(time_));
    ui.rect({.x = w / 2 - 110, .y = 16, .w = 220, .h = 72, .color = panel, .radius = 18});
    ui.text({.text = "TIME", .x = w / 2, .y = 22, .size = 15, .color = {0.75f, 0.82f, 0.9f, 1}, .bold = true,
             .align = Align::Center});
    ui.text({.text = two_digits(left / 60) + ":" + two_digits(left % 60), .x = w / 2, .y = 38, .size = 38,
             .color = white, .bold = true, .align = Align::Center, .shadow = shadow});
    ui.text({.text = "CARGO  \xc2\xb7  LEVEL 3", .x = w / 2, .y = 96, .size = 17, .color = white, .bold = true,
             .align = Align::Center, .shadow = {0, 0, 0, 0.8f}});

    // Minimap frame and the truck's arrow at its centre.
    ui.rect({.x = w - 254, .y = 16, .w = 238, .h = 238, .color = {0, 0, 0, 0}, .radius = 6, .border = 4,
             .border_color = {0.96f, 0.97f, 1.0f, 0.95f}});
    // Drawn without rotation, because the map camera is given the truck's position and heading.
    ui.rect({.x = w - 135 - 14, .y = 135 - 16, .w = 28, .h = 32, .color = {1.0f, 0.3f, 0.25f, 1}, .texture = arrow_});
    float to_go = std::fmod(checkpoint_s_ - truck_s_, road_length_);
    float spacing = road_length_ / kCheckpoints;
    ui.rect({.x = w - 254, .y = 264, .w = 238, .h = 44, .color = panel, .radius = 12});
    ui.text({.text = std::to_string(static_cast<int>(to_go)) + " m", .x = w - 30, .y = 274, .size = 18, .color = white,
             .bold = true, .align = Align::Right});
    ui.text({.text = "NEXT", .x = w - 240, .y = 276, .size = 15, .color = {0.75f, 0.82f, 0.9f, 1}, .bold = true});
    ui.rect({.x = w - 240, .y = 298, .w = 210, .h = 5, .color = {1, 1, 1, 0.25f}, .radius = 2.5f});
    // Fills as the gate nears: 50 to go of 200 gives 0.75. Just after a switch the distance can
    // exceed the spacing, 220 giving -0.1, hence the clamp.
    ui.rect({.x = w - 240, .y = 298, .w = 210, .h = 5, .color = accent, .radius = 2.5f,
             .fill = std::clamp(1.0f - to_go / spacing, 0.0f, 1.0f)});

    // A message toast.
    int passed = static_cast<int>(truck_s_ / spacing) % kCheckpoints;
    ui.rect({.x = w / 2 - 170, .y = 128, .w = 340, .h = 50, .color = {0.05f, 0.25f, 0.12f, 0.72f}, .radius = 25,
             .border = 2, .border_color = accent});
    ui.rect({.x = w / 2 - 155, .y = 136, .w = 34, .h = 34, .color = white, .texture = star_});
    ui.text({.text = "CHECKPOINT " + std::to_string(passed + 1) + " / " + std::to_string(kCheckpoints), .x = w / 2 + 14,
             .y = 153, .size = 22, .color = white, .bold = true, .align = Align::Center, .middle = true, .shadow = shadow});

    // Driving controls.
    ui.rect({.x = 36, .y = h - 214, .w = 180, .h = 180, .color = {1, 1, 1, 0.92f}, .rotation_deg = steer_ * 90.0f,
             .texture = wheel_});
    ui.rect({.x = w - 310, .y = h - 190, .w = 110, .h = 150, .color = {1, 1, 1, 0.95f}, .texture = brake_});
    ui.rect({.x = w - 170, .y = h - 230, .w = 110, .h = 190, .color = {1, 1, 1, 0.95f}, .texture = gas_});
    ui.text({.text = "BRAKE", .x = w - 255, .y = h - 32, .size = 14, .color = white, .bold = true, .align = Align::Center,
             .shadow = shadow});
    ui.text({.text = "GAS", .x = w - 115, .y = h - 32, .size = 14, .color = white, .bold = true, .align = Align::Center,
             .shadow = shadow});
}

}  // namespace hl::frontend::demo
