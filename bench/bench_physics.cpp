// Cost of one physics step in the reference world: a 1 km heightfield at
// 2 m, 500 static boxes, 60 trigger volumes and one 6-wheel 8 t raycast truck
// circling through the volumes at 30 km/h. The same world is stepped through
// our layer (hl::phys::World with hl::TruckModel: events, drag, drivetrain,
// anti-roll) and through Bullet alone, set up the same way (sleeping volumes,
// no forced bounding-box updates, wheel rays that skip the volumes), so the
// ratio is what our layer costs on top. The shipped levels' shape, three
// times the boxes with every collider three levels below the scene root, is
// stepped through the whole engine and through Bullet alone on the same
// bodies. Run from the release build:
//   cmake --preset release -DHL_BENCHMARKS=ON && cmake --build build/release --target bench_physics
//   build/release/bench/bench_physics [--benchmark_repetitions=5]
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics_system.h"
#include "platform/physics/world.h"
#include "platform/vehicle/kit.h"
#include "platform/vehicle/truck.h"

namespace {

using hl::Quat;
using hl::Vec3;

// The circle the truck drives: centre, radius, and the steering angle that
// holds a 6-wheel standard truck on it.
constexpr float kCx = 500.0f, kCz = 500.0f, kRadius = 60.0f;
// About 8.33 m/s. The gas in each of the three setups is 0.4 times the shortfall from this speed,
// clamped to 0..1: full below about 5.83 m/s (2.5 m/s short), half at 7.08, none at or above the
// target.
constexpr float kSpeed = 30.0f / 3.6f;

// One description of the world, from which each setup builds its own bodies, so that the timings
// compare like with like. Bullet's terrain reads the heights in place, so a Scene must outlive the
// worlds made from it.
struct Scene {
    // One more sample than gaps: 500 gaps of 2 m make the 1,000 m side.
    static constexpr int kSamples = 501;  // 1 km at 2 m
    int box_count;
    static constexpr float kSpacing = 2.0f;
    std::vector<float> heights;
    std::vector<Vec3> boxes;      // centres of 2 m boxes
    std::vector<Vec3> volumes;    // centres of the trigger volumes
    std::vector<float> headings;  // each volume faces along the circle
    hl::TruckTuning tuning = hl::TruckTuning::standard(8000.0f, 6);
    // The angle at which a vehicle of this wheelbase rolls round the radius: a 6 m wheelbase, say,
    // would give atan(6 / 60), about 0.1 rad. It is computed from tuning, so it has to stay
    // declared after it.
    float steer_angle = std::atan(tuning.wheelbase() / kRadius);

    // The ground as a formula, within 1.5 m of zero, so that boxes, volumes and the truck's start
    // can be set on it without looking up samples.
    static float height(float x, float z) {
        return 1.5f * std::sin(x / 45.0f) * std::cos(z / 60.0f);
    }

    // Heights go in row by row, z by row and x by column, so sample (r, c) lies at index r * 501 +
    // c. Both terrain shapes are given the array in this order.
    explicit Scene(int boxes_wanted) : box_count(boxes_wanted) {
        for (int r = 0; r < kSamples; ++r)
            for (int c = 0; c < kSamples; ++c)
                heights.push_back(
                    height(static_cast<float>(c) * kSpacing, static_cast<float>(r) * kSpacing));
        // The fixed seed gives the same boxes on each run, and makes the first 500 boxes of the
        // deep scene those of the flat one.
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            // The 32-bit product is meant to wrap; unsigned arithmetic makes that well defined.
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits over 2^24: they fit a float exactly, so the result stays below 1.
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        // Counts the boxes kept and not the draws, since a draw on the road is thrown away and
        // another made.
        while (boxes.size() < static_cast<std::size_t>(box_count)) {
            float x = 20.0f + 960.0f * next(), z = 20.0f + 960.0f * next();
            float d = std::hypot(x - kCx, z - kCz);
            // Leaves a ring from 45 m to 75 m around the centre without boxes, wide enough for the
            // truck to wander a little while it settles on its circle.
            if (d > kRadius - 15.0f && d < kRadius + 15.0f) continue;  // keep the road clear
            // The boxes are 2 m high, so a centre 0.5 m up sinks the bottom half a metre under the
            // ground at that point and leaves no gap on a slope.
            boxes.push_back({x, height(x, z) + 0.5f, z});
        }
        // Volumes stand every 6 degrees, about 6.28 m along the circle. Each is 3 m deep in the
        // direction of travel, so the truck leaves some 3.3 m of open road between one and the
        // next.
        for (int i = 0; i < 60; ++i) {
            float a = 2.0f * hl::kPi * static_cast<float>(i) / 60.0f;
            float x = kCx + kRadius * std::cos(a), z = kCz + kRadius * std::sin(a);
            volumes.push_back({x, height(x, z) + 3.0f, z});
            headings.push_back(a);
        }
    }

    /// Start on the circle at angle 0, heading along it (clockwise seen from
    /// above means turning right, with the centre on the truck's right).
    Vec3 start() const { return {kCx - kRadius, height(kCx - kRadius, kCz) + 1.0f, kCz}; }
    // No turn is needed: the start lies at the circle's lowest x, where the tangent runs along z,
    // the truck's forward axis.
    Quat start_rotation() const { return Quat::axis_angle({0, 1, 0}, 0.0f); }
};

// Built on first use and kept until the program ends, which keeps references to it and its height
// array valid. The setups touch it while they are constructed, so building it stays out of the
// timed loops.
const Scene& scene() {
    static const Scene s(500);
    return s;
}

/// The shape of a shipped level: about 1,600 colliders.
const Scene& deep_scene() {
    // With the 60 volumes and the ground this makes 1,561 colliders before the truck. The tuning
    // is the same as in scene(), which is why the driving code can read scene() in either world.
    static const Scene s(1500);
    return s;
}

/// Steering angle (radians, right positive) that holds a truck on the circle:
/// the circle's own angle plus corrections for being off it or across it.
float circle_steer(Vec3 p, Vec3 forward) {
    // Unit vector from the circle's centre towards the truck, flattened to the ground; height
    // plays no part, so a caller may pass 0 for it.
    Vec3 out = hl::normalize(Vec3{p.x - kCx, 0.0f, p.z - kCz});
    // Signed distance from the circle, positive outside it.
    float off = std::hypot(p.x - kCx, p.z - kCz) - kRadius;
    // Both corrections steer towards the centre when the truck is outside or heading outwards.
    // Being 2 m outside adds 0.1 rad; pointing about 0.1 rad outwards adds about 0.1 more, which
    // damps the swing that the distance term alone would cause.
    return scene().steer_angle + 0.05f * off + 1.0f * hl::dot(forward, out);
}

// ---------------------------------------------------------------- our layer

struct Ours {
    // Declared before truck, which is built on this world, so that the truck is destroyed first.
    hl::phys::World world;
    hl::phys::BodyId truck_body = 0;
    std::unique_ptr<hl::TruckModel> truck;
    long long enters = 0;

    // Fills the world in the same order as Bare: ground, boxes, volumes, truck.
    Ours() {
        const Scene& s = scene();
        hl::phys::BodyDesc ground;
        ground.shape = hl::phys::Shape::heightfield(Scene::kSamples, Scene::kSamples,
                                                    Scene::kSpacing, s.heights);
        world.add(ground);
        for (Vec3 b : s.boxes) {
            hl::phys::BodyDesc d;
            // The same numbers as Bare's btBoxShape, which takes half extents: a 2 m cube.
            d.shape = hl::phys::Shape::box({1, 1, 1});
            d.position = b;
            world.add(d);
        }
        for (std::size_t i = 0; i < s.volumes.size(); ++i) {
            hl::phys::BodyDesc d;
            d.shape = hl::phys::Shape::box({4, 3, 1.5f});
            d.position = s.volumes[i];
            // The negative angle turns the box's x axis to point out from the centre, so its wide
            // side spans the road.
            d.rotation = Quat::axis_angle({0, 1, 0}, -s.headings[i]);
            d.trigger = true;
            world.add(d);
        }
        truck_body = hl::TruckModel::create_chassis(world, s.tuning, s.start(), s.start_rotation());
        truck = std::make_unique<hl::TruckModel>(world, truck_body, s.tuning);
        // Lets the truck drop from its start 1 m above the ground, gain speed and find the circle
        // before timing begins. Volumes entered here are counted too, so the benchmark subtracts
        // them.
        for (int i = 0; i < 300; ++i) step();
    }

    // One control step and one physics step. The input comes from the state the last step left,
    // and is set before the world moves on.
    void step() {
        const hl::TruckTuning& t = scene().tuning;
        float v = truck->state().speed;
        // The steering limit depends on speed, taken in km/h and without sign so that rolling
        // backwards gives the same limit.
        float limit = t.steer_limit_deg(std::fabs(v) * 3.6f) * hl::kDeg2Rad;
        float gas = std::clamp(0.4f * (kSpeed - v), 0.0f, 1.0f);
        hl::TruckState st = truck->state();
        // The model takes steering as a share of the limit, so the angle is divided by it: 0.1 rad
        // under a limit of 0.5 goes in as 0.2.
        truck->set_input({gas, 0.0f, circle_steer(st.position, st.forward) / limit, false});
        // Walking the step's events is part of the measured cost, as a game would have to read
        // them. The comparison adds 1 for an enter and 0 for other kinds.
        for (const hl::phys::Event& e : world.step())
            enters += e.kind == hl::phys::EventKind::TriggerEnter;
    }
};

// ---------------------------------------------------------------- Bullet alone

class SolidRays : public btVehicleRaycaster {
  public:
    SolidRays(btDynamicsWorld& w, const btCollisionObject* self) : world_(w), self_(self) {}
    // Bullet calls this once per wheel in each vehicle update. A null result means that the wheel
    // hangs in the air; otherwise `out` holds the contact that the suspension works from.
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& out) override {
        struct Ray : btCollisionWorld::ClosestRayResultCallback {
            Ray(const btVector3& f, const btVector3& t, const btCollisionObject* s)
                : ClosestRayResultCallback(f, t), self(s) {
                // A ray belongs to the default group, which the volumes accept, so they have to be
                // masked out here or the wheels would ride on top of them.
                m_collisionFilterMask =
                    btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger;
            }
            // Leaves out the truck's own chassis, which a wheel ray starting inside or close to it
            // could otherwise report as the ground.
            bool needsCollision(btBroadphaseProxy* p) const override {
                return p->m_clientObject != self && ClosestRayResultCallback::needsCollision(p);
            }
            const btCollisionObject* self;
        } ray(from, to, self_);
        world_.rayTest(from, to, ray);
        if (!ray.hasHit()) return nullptr;
        out.m_hitPointInWorld = ray.m_hitPointWorld;
        out.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        // The share of the ray travelled before the hit, 0 at `from` and 1 at `to`; Bullet turns
        // it into the suspension's length.
        out.m_distFraction = ray.m_closestHitFraction;
        return const_cast<btCollisionObject*>(ray.m_collisionObject);
    }

  private:
    btDynamicsWorld& world_;
    const btCollisionObject* self_;
};

// The same scene on plain Bullet, as the base of the ratios. Bullet keeps raw pointers to nearly
// everything it is given, so this struct owns the parts and the order of its members matters: the
// configuration, dispatcher, broadphase and solver come before the world and so outlive it.
struct Bare {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghost_pairs;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btHeightfieldTerrainShape> terrain;
    // One shape serves every box body, and the next one every volume; Bullet lets bodies share
    // shapes and does not free them.
    btBoxShape box{btVector3(1, 1, 1)};
    btBoxShape volume{btVector3(4, 3, 1.5f)};
    btBoxShape chassis_box;
    btCompoundShape chassis_shape;
    // Held through pointers because each body keeps its motion state's address, which has to
    // survive the vector growing.
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btRigidBody* chassis = nullptr;
    std::unique_ptr<SolidRays> rays;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btRaycastVehicle::btVehicleTuning vt;

    // Adds a body and keeps it alive in `objects`. A mass of 0 makes it static, and its inertia
    // then stays zero.
    btRigidBody* add_body(btCollisionShape* shape, float mass, const btTransform& t, int group,
                          int mask) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        states.push_back(std::make_unique<btDefaultMotionState>(t));
        auto body = std::make_unique<btRigidBody>(mass, states.back().get(), shape, inertia);
        // Taken before the move below, which empties `body`.
        btRigidBody* raw = body.get();
        world->addRigidBody(raw, group, mask);
        objects.push_back(std::move(body));
        return raw;
    }

    explicit Bare(const Scene& s)
        : chassis_box(btVector3(s.tuning.chassis_half_extents.x, s.tuning.chassis_half_extents.y,
                                s.tuning.chassis_half_extents.z)) {
        const hl::TruckTuning& t = s.tuning;
        world =
            std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        // Makes Bullet keep each ghost's list of overlapping objects up to date; without it the
        // volumes would stand there without noticing the truck.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghost_pairs);
        // By default Bullet refreshes the bounding box of every object on each step. Switched off,
        // it skips the inactive ones, which here are the static bodies and the sleeping volumes.
        world->setForceUpdateAllAabbs(false);
        // Static bodies need no pairs with each other or with volumes. Leaving those groups out
        // keeps hundreds of pointless pairs from the broadphase.
        const int static_mask = btBroadphaseProxy::AllFilter & ~(btBroadphaseProxy::StaticFilter |
                                                                 btBroadphaseProxy::SensorTrigger);
        float lo = 1e9f, hi = -1e9f;
        for (float h : s.heights) {
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        // The shape reads the scene's heights in place and needs their true range, found above.
        // The 1 names y as the up axis.
        terrain = std::make_unique<btHeightfieldTerrainShape>(Scene::kSamples, Scene::kSamples,
                                                              s.heights.data(), lo, hi, 1, false);
        terrain->setLocalScaling(btVector3(Scene::kSpacing, 1, Scene::kSpacing));
        // Prepares height ranges for blocks of the grid, so that wheel rays can pass over terrain
        // they cannot touch.
        terrain->buildAccelerator();
        // Bullet centres a heightfield on the middle of its bounds. Shifting it by 500 m in x and
        // z, and by the middle height in y, brings sample (0, 0) to the world's origin and the
        // heights back to their own values.
        float half = 0.5f * (Scene::kSamples - 1) * Scene::kSpacing;
        add_body(terrain.get(), 0,
                 btTransform(btQuaternion::getIdentity(), btVector3(half, 0.5f * (lo + hi), half)),
                 btBroadphaseProxy::StaticFilter, static_mask);
        for (Vec3 b : s.boxes)
            add_body(&box, 0, btTransform(btQuaternion::getIdentity(), btVector3(b.x, b.y, b.z)),
                     btBroadphaseProxy::StaticFilter, static_mask);
        for (std::size_t i = 0; i < s.volumes.size(); ++i) {
            auto ghost = std::make_unique<btGhostObject>();
            ghost->setCollisionShape(&volume);
            // Detects overlaps without pushing the truck.
            ghost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     btCollisionObject::CF_STATIC_OBJECT);
            Vec3 p = s.volumes[i];
            ghost->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), -s.headings[i]),
                                                 btVector3(p.x, p.y, p.z)));
            world->addCollisionObject(ghost.get(), btBroadphaseProxy::SensorTrigger,
                                      btBroadphaseProxy::DefaultFilter);
            // Together with the bounding-box setting above, this spares the volumes an update on
            // each step, although the moving truck still pairs with them.
            ghost->setActivationState(ISLAND_SLEEPING);
            objects.push_back(std::move(ghost));
        }
        Vec3 c = t.chassis_center;
        // Offsets the box from the body's origin, which is Bullet's centre of mass. It must be in
        // the compound before add_body, which works out the inertia from the shape.
        chassis_shape.addChildShape(
            btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)), &chassis_box);
        Vec3 st = s.start();
        chassis = add_body(&chassis_shape, t.mass,
                           btTransform(btQuaternion::getIdentity(), btVector3(st.x, st.y, st.z)),
                           btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // Keeps Bullet from putting the truck to sleep if it goes slowly.
        chassis->setActivationState(DISABLE_DEACTIVATION);
        rays = std::make_unique<SolidRays>(*world, chassis);
        vt.m_suspensionStiffness = t.suspension_stiffness;
        vt.m_suspensionCompression = t.damping_compression;
        vt.m_suspensionDamping = t.damping_relaxation;
        // Bullet takes this one in centimetres.
        vt.m_maxSuspensionTravelCm = t.suspension_travel * 100;
        vt.m_frictionSlip = t.tyre_grip;
        vt.m_maxSuspensionForce = t.max_suspension_force;
        vehicle = std::make_unique<btRaycastVehicle>(vt, chassis, rays.get());
        // Right is x, up is y and forward is z; step() reads the forward direction from the
        // matching column of the chassis's basis.
        vehicle->setCoordinateSystem(0, 1, 2);
        for (const hl::WheelSpec& w : t.wheels) {
            btWheelInfo& wi = vehicle->addWheel(btVector3(w.position.x, w.position.y, w.position.z),
                                                btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                t.suspension_rest, t.wheel_radius, vt, w.steered);
            wi.m_rollInfluence = t.roll_influence;
        }
        // Registers the vehicle as an action, so that stepping the world also casts the wheel rays
        // and applies suspension and tyre forces.
        world->addVehicle(vehicle.get());
        for (int i = 0; i < 300; ++i) step();
    }

    // The bodies are destroyed before the world, being declared after it, so they are taken out of
    // it first; otherwise the world's own destructor would reach freed objects. The vehicle goes
    // before the chassis it drives.
    ~Bare() {
        world->removeVehicle(vehicle.get());
        for (auto& o : objects) {
            // The upcast gives null for the ghost volumes, which were added as plain collision
            // objects.
            if (auto* rb = btRigidBody::upcast(o.get()))
                world->removeRigidBody(rb);
            else
                world->removeCollisionObject(o.get());
        }
    }

    // The same driver as in Ours, but Bullet takes forces and angles directly, so the gas becomes
    // newtons (20,000 at full) and the steering is not scaled by a limit.
    void step() {
        const hl::TruckTuning& t = scene().tuning;
        float v = vehicle->getCurrentSpeedKmHour() / 3.6f;
        float force = std::clamp(0.4f * (kSpeed - v), 0.0f, 1.0f) * 20000.0f;
        const btTransform& tr = chassis->getCenterOfMassTransform();
        btVector3 f = tr.getBasis().getColumn(2);
        float steer =
            circle_steer({tr.getOrigin().x(), 0, tr.getOrigin().z()}, {f.x(), f.y(), f.z()});
        // The vehicle keeps each wheel's last force and angle, so both are set for every wheel,
        // with zero for those that do not drive or steer.
        for (int i = 0; i < vehicle->getNumWheels(); ++i) {
            const hl::WheelSpec& w = t.wheels[static_cast<std::size_t>(i)];
            vehicle->applyEngineForce(w.driven ? force / 4 : 0.0f, i);
            vehicle->setSteeringValue(w.steered ? steer : 0.0f, i);
        }
        // With 0 substeps Bullet advances by exactly the time given, one step of 10 ms, with no
        // accumulator and no interpolation.
        world->stepSimulation(0.01f, 0, 0.01f);
    }
};

void BM_StepOurLayer(benchmark::State& state) {
    Ours w;
    long long before = w.enters;
    for (auto _ : state) w.step();
    state.counters["trigger_enters_per_1000_steps"] =
        1000.0 * static_cast<double>(w.enters - before) / static_cast<double>(state.iterations());
    // Shows that the truck really kept to its road: a large distance means that the run timed some
    // other motion and its ratio says little.
    Vec3 p = w.world.position(w.truck_body);
    state.counters["truck_off_circle_m"] = std::fabs(std::hypot(p.x - kCx, p.z - kCz) - kRadius);
}
// The minimum time becomes part of the benchmark's name, as "/min_time:2.000", which RatioReporter
// looks up. Changing it here without changing it there makes the ratio vanish from the output.
BENCHMARK(BM_StepOurLayer)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// ---------------------------------------------------------------- through the engine

/// The same world as scene objects with collider components, the truck driven
/// by the kit's controller: what one fixed step costs the game, objects and
/// events included. Deep, each box and volume sits three levels below the
/// scene root as in a shipped level (level, district, block), the groups
/// moved and turned, the collider placed at the same world pose.
struct InEngine {
    // Declared before the physics system, which holds on to it and has to be destroyed first.
    hl::Engine engine;
    hl::PhysicsSystem physics{engine};
    hl::Object* truck = nullptr;
    // The innermost groups, 40 of them when deep; empty when flat.
    std::vector<hl::Object*> blocks;

    /// The parent for the i-th collider: the scene root when flat.
    hl::Object* parent_for(std::size_t i) {
        if (blocks.empty()) return nullptr;
        // Deals the colliders out in turn: of 40 blocks, collider 45 goes to block 5.
        return blocks[i % blocks.size()];
    }
    // The pose is set after the parent is known and is given in world terms, so the groups'
    // offsets and turns do not move the collider away from where the other setups have it.
    hl::Object& place(const char* name, std::size_t i, Vec3 at, Quat rot = {}) {
        hl::Object* parent = parent_for(i);
        hl::Object& o = engine.create(name, parent);
        o.set_position_quiet(at);
        o.set_rotation(rot);
        return o;
    }

    InEngine(const Scene& s, bool deep) {
        if (deep) {
            hl::Object& level = engine.create("Level");
            // Four districts of ten blocks, each offset and most of them turned, so that finding a
            // collider's world pose takes real work through the parents.
            for (int d = 0; d < 4; ++d) {
                hl::Object& district = engine.create("District", &level);
                district.set_local_position({100.0f * static_cast<float>(d), 0.0f, 50.0f});
                district.set_local_rotation(
                    Quat::axis_angle({0, 1, 0}, 0.3f * static_cast<float>(d)));
                for (int b = 0; b < 10; ++b) {
                    hl::Object& block = engine.create("Block", &district);
                    block.set_local_position(
                        {10.0f * static_cast<float>(b), 0.5f, -7.0f * static_cast<float>(b)});
                    block.set_local_rotation(
                        Quat::axis_angle({0, 1, 0}, 0.1f * static_cast<float>(b)));
                    blocks.push_back(&block);
                }
            }
        }
        hl::Object& ground = engine.create("Ground");
        auto& field = ground.add<hl::TerrainCollider>();
        field.columns = field.rows = Scene::kSamples;
        field.spacing = Scene::kSpacing;
        field.heights = hl::List<float>(s.heights);
        engine.born(ground);
        // Collider sizes are full edges, so 2 here is the half extent of 1 used in the other
        // setups; likewise 8, 6, 3 for the volumes.
        for (std::size_t i = 0; i < s.boxes.size(); ++i)
            place("Box", i, s.boxes[i]).add<hl::BoxCollider>().size = {2, 2, 2};
        for (std::size_t i = 0; i < s.volumes.size(); ++i) {
            auto& v = place("Volume", i, s.volumes[i], Quat::axis_angle({0, 1, 0}, -s.headings[i]))
                          .add<hl::BoxCollider>();
            v.size = {8, 6, 3};
            v.is_trigger = true;
        }
        // Walks a copy, so that a change to the engine's root list during the loop cannot upset
        // it. The ground was born above and must not be born twice.
        for (hl::Object* root : std::vector<hl::Object*>(engine.roots()))
            if (root != &ground) engine.born(*root);
        truck = &engine.create("Truck");
        truck->set_local_position(s.start());
        truck->add<hl::RigidBody>().mass = s.tuning.mass;
        auto& body = truck->add<hl::BoxCollider>();
        body.size = s.tuning.chassis_half_extents * 2.0f;
        body.center = s.tuning.chassis_center;
        auto& drive = truck->add<hl::VehicleController>();
        // The pilot below does the driving, by the same rules as Ours::step.
        drive.keyboard = false;
        drive.pilot = [](const hl::TruckState& st) {
            const hl::TruckTuning& t = scene().tuning;
            float limit = t.steer_limit_deg(std::fabs(st.speed) * 3.6f) * hl::kDeg2Rad;
            return hl::VehicleInput{std::clamp(0.4f * (kSpeed - st.speed), 0.0f, 1.0f), 0.0f,
                                    circle_steer(st.position, st.forward) / limit, false};
        };
        engine.born(*truck);
        // The same 300 steps of settling as the other setups, 3 seconds of game time.
        for (int i = 0; i < 300; ++i) engine.frame(10000);
    }
};

/// Steps the world, one fixed step a frame, through the engine or through
/// Bullet alone, and reports how well the truck kept to its circle.
void through_engine(benchmark::State& state, const Scene& s, bool deep) {
    InEngine w(s, deep);
    // 10,000 microseconds is the length of one fixed step, so each iteration times one step plus
    // the rest of the engine's frame.
    for (auto _ : state) w.engine.frame(10000);
    Vec3 p = w.truck->position();
    state.counters["truck_off_circle_m"] = std::fabs(std::hypot(p.x - kCx, p.z - kCz) - kRadius);
}

void bare_bullet(benchmark::State& state, const Scene& s) {
    Bare w(s);
    for (auto _ : state) w.step();
    btVector3 p = w.chassis->getCenterOfMassPosition();
    state.counters["truck_off_circle_m"] =
        std::fabs(std::hypot(p.x() - kCx, p.z() - kCz) - kRadius);
}

void BM_StepThroughEngine(benchmark::State& state) {
    through_engine(state, scene(), false);
}
BENCHMARK(BM_StepThroughEngine)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_StepBareBullet(benchmark::State& state) {
    bare_bullet(state, scene());
}
BENCHMARK(BM_StepBareBullet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_DeepThroughEngine(benchmark::State& state) {
    through_engine(state, deep_scene(), true);
}
BENCHMARK(BM_DeepThroughEngine)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_DeepBareBullet(benchmark::State& state) {
    // Bullet has no object tree, so this is the deep scene's boxes at the same world positions;
    // the cost of the nesting falls on the engine's side of the ratio.
    bare_bullet(state, deep_scene());
}
BENCHMARK(BM_DeepBareBullet)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

/// Prints the usual table, then our layer's and the whole engine's cost as
/// multiples of Bullet's, in CPU time: each case runs on one thread, and on a
/// busy machine the wall clock also counts the time others had the core.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Time per iteration, in the unit each case was registered with. The ratios hold because
        // the cases compared all use microseconds. Repetitions that share a name overwrite one
        // another, while the median arrives under a name of its own.
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        // The ratios need the times of every case, so they wait until the runs are over.
        ConsoleReporter::Finalize();
        ratio("our layer / bare Bullet per step", "BM_StepOurLayer", "BM_StepBareBullet");
        ratio("whole engine / bare Bullet per step", "BM_StepThroughEngine", "BM_StepBareBullet");
        ratio("whole engine / bare Bullet per step, shipped level's shape", "BM_DeepThroughEngine",
              "BM_DeepBareBullet");
    }

  private:
    /// With --benchmark_repetitions, the medians.
    const double* time_of(const std::string& name) const {
        // The median is tried first, so a run with repetitions does not fall back on whichever
        // repetition came last.
        for (const char* suffix : {"/min_time:2.000_median", "/min_time:2.000"})
            if (auto it = times_.find(name + suffix); it != times_.end()) return &it->second;
        return nullptr;
    }
    void ratio(const char* what, const std::string& ours, const std::string& bare) const {
        const double* a = time_of(ours);
        const double* b = time_of(bare);
        // Prints nothing when either case was not run, for example because of a filter. 120
        // against 100 microseconds prints 1.20.
        if (a && b && *b > 0) std::printf("%s: %.2f (target <= 1.30)\n", what, *a / *b);
    }

    std::map<std::string, double> times_;
};

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the runs go to the reporter with the ratios.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
