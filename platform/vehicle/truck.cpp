/*
 * Runs a truck as a Bullet raycast vehicle on a dynamic chassis body. The public methods store
 * inputs and aids in Impl or read results back; the work happens in two callbacks that Impl
 * registers with the physics world. updateAction runs gearbox, steering, wheel forces, suspension,
 * anti-roll and air drag in that order, and records how hard the brakes held. pre_step uses that
 * record, and the wheel contacts left by the same update, to hold a standing truck on a slope in
 * the next step.
 */
#include "platform/vehicle/truck.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/physics/bullet_world.h"
#include "platform/vehicle/drivetrain.h"

namespace hl {

using phys::Body;
using phys::BodyId;
using phys::from_bt;
using phys::to_bt;

namespace {

/// Wheel rays stand on solid ground only. Bullet's stock raycaster stops at
/// trigger volumes, and a truck over a tall volume loses most of its grip.
class SolidRaycaster : public btVehicleRaycaster {
  public:
    SolidRaycaster(btDynamicsWorld& world, const btCollisionObject* chassis)
        : world_(world), chassis_(chassis) {}

    // Bullet takes a null return as a wheel in the air and any other pointer as ground contact.
    // The fraction tells it how far along the ray the ground lies, which sets the spring length.
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        phys::SolidRayCallback ray(from, to, chassis_);
        world_.rayTest(from, to, ray);
        if (!ray.hasHit()) return nullptr;
        result.m_hitPointInWorld = ray.m_hitPointWorld;
        result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        result.m_distFraction = ray.m_closestHitFraction;
        return const_cast<btCollisionObject*>(ray.m_collisionObject);
    }

  private:
    btDynamicsWorld& world_;
    const btCollisionObject* chassis_;
};

// A chassis axis in world space; axis 1 is up and axis 2 is forward.
btVector3 column(const btRigidBody& rb, int axis) {
    return rb.getCenterOfMassTransform().getBasis().getColumn(axis);
}

}  // namespace

// The world keeps bare pointers to this object as an action and as a pre-step, so its address must
// not change while it is registered.
struct TruckModel::Impl : btActionInterface, phys::PreStep {
    Impl(phys::World& w, BodyId id, TruckTuning t);
    ~Impl() override;

    void updateAction(btCollisionWorld*, btScalar dt) override;
    void pre_step(btScalar dt) override;
    void debugDraw(btIDebugDraw*) override {}

    void steer(float speed, float dt);
    void apply_wheel_forces(const Drivetrain::Output& out, float speed, float dt);
    void anti_roll(btRigidBody& rb, float dt);
    void air_drag(btRigidBody& rb, float dt);

    phys::World& world;
    BodyId id;
    TruckTuning t;
    // Holds a reference to t, so it works from this object's own copy of the tuning.
    Drivetrain drivetrain{t};
    VehicleInput in;
    DrivingAids aids;
    bool allow_reverse = true;
    float steer_angle = 0;  // radians, right positive
    btRaycastVehicle::btVehicleTuning bt_tuning;
    // Declared before vehicle, which keeps a bare pointer to it, so it is destroyed after the
    // vehicle.
    std::unique_ptr<SolidRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<std::pair<int, int>> axles;  // (left, right) wheel indices
    // Counts of driven and handbraked wheels, used to split the total forces among them.
    int driven = 0, handbraked = 0;
    float hold_force = 0;  // N the brakes held with in the last step
    float rear_z = 0;      // chassis z of the middle of the rear axles
};

TruckModel::Impl::Impl(phys::World& w, BodyId chassis, TruckTuning tuning)
    : world(w), id(chassis), t(std::move(tuning)) {
    Body& body = world.impl().body(id);
    // Both checks come before the body is altered or anything is registered, so a rejected chassis
    // or tuning leaves no trace in the world.
    btRigidBody* rb = body.rigid();
    if (!rb || body.motion != phys::Motion::Dynamic)
        throw std::invalid_argument("truck: the chassis must be a dynamic body");
    if (t.wheels.empty()) throw std::invalid_argument("truck: a truck needs wheels");
    body.always_awake = true;
    // A sleeping chassis would not answer the pedals, so Bullet is told not to put it to sleep.
    if (!body.kinematic) rb->forceActivationState(DISABLE_DEACTIVATION);

    bt_tuning.m_suspensionStiffness = t.suspension_stiffness;
    bt_tuning.m_suspensionCompression = t.damping_compression;
    bt_tuning.m_suspensionDamping = t.damping_relaxation;
    // Bullet wants centimetres here: a travel of 0.3 m becomes 30.
    bt_tuning.m_maxSuspensionTravelCm = t.suspension_travel * 100.0f;
    bt_tuning.m_frictionSlip = t.tyre_grip;
    bt_tuning.m_maxSuspensionForce = t.max_suspension_force;
    raycaster = std::make_unique<SolidRaycaster>(*world.impl().world, rb);
    vehicle = std::make_unique<btRaycastVehicle>(bt_tuning, rb, raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    // Axle along -X makes +Z the rolling direction and a positive steering
    // angle a turn to the right.
    for (const WheelSpec& ws : t.wheels) {
        // Wheels are added in the order of t.wheels, and the later loops rely on the same index
        // meaning the same wheel in both lists.
        btWheelInfo& wi =
            vehicle->addWheel(to_bt(ws.position), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                              t.suspension_rest, t.wheel_radius, bt_tuning, ws.steered);
        wi.m_rollInfluence = t.roll_influence;
        driven += ws.driven;
        handbraked += ws.handbrake;
    }
    rear_z = t.rear_axle_z();
    for (std::size_t i = 0; i < t.wheels.size(); ++i)
        for (std::size_t j = 0; j < t.wheels.size(); ++j) {
            const Vec3 &a = t.wheels[i].position, &b = t.wheels[j].position;
            // Pairs a left wheel with a right one when they stand within 5 cm of each other along
            // the chassis. Requiring a on the left finds each pair once. Twin wheels, two a side
            // at the same z, give four pairs.
            if (a.x < 0 && b.x > 0 && std::fabs(a.z - b.z) < 0.05f)
                axles.emplace_back(static_cast<int>(i), static_cast<int>(j));
        }
    // Registered last, once the vehicle and axles that the callbacks use exist.
    world.impl().world->addAction(this);
    world.impl().pre_steps.push_back(this);
}

TruckModel::Impl::~Impl() {
    // Both registrations must go before the members do, or the world would call into a destroyed
    // object. The world therefore has to outlive the truck.
    world.impl().world->removeAction(this);
    std::erase(world.impl().pre_steps, static_cast<phys::PreStep*>(this));
}

/// Bullet's wheels brake by impulses after the step has moved the truck, so
/// a braked truck on a slope would still slide by one step of gravity every
/// step (about a centimetre a second on 10%). At a standstill the brakes
/// instead cancel the pull of the slope before the step, up to their force.
void TruckModel::Impl::pre_step(btScalar) {
    Body* body = world.impl().find(id);
    // hold_force is 0 while the engine drives, so pulling away on a hill is not resisted here.
    if (!body || !body->in_world || body->kinematic || hold_force <= 0) return;
    btRigidBody& rb = *body->rigid();
    if (rb.getLinearVelocity().length() > 0.3f) return;
    int grounded = 0;
    btVector3 normal(0, 0, 0);
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
        const btWheelInfo::RaycastInfo& ray = vehicle->getWheelInfo(i).m_raycastInfo;
        if (!ray.m_isInContact) continue;
        ++grounded;
        normal += ray.m_contactNormalWS;
    }
    // With fewer than half the wheels on the ground the truck is not held: a six-wheeler needs
    // three. This also ensures at least one contact normal was summed.
    if (2 * grounded < vehicle->getNumWheels()) return;
    // The slope is the ground's, not the chassis' (which pitches on its springs).
    normal.normalize();
    // getGravity gives an acceleration, so the mass turns it into a force. Taking away the part
    // along the ground normal leaves the pull down the slope: for 10000 kg on a 10% grade, about
    // 9760 N.
    btVector3 pull = rb.getGravity() * t.mass;
    btVector3 downhill = pull - normal * pull.dot(normal);
    btVector3 fwd = column(rb, 2) - normal * column(rb, 2).dot(normal);
    // A chassis standing on its nose or tail has no usable forward direction along the ground, and
    // normalizing a near-zero vector would give garbage.
    if (fwd.length2() < 1e-6f) return;
    fwd.normalize();
    float along = downhill.dot(fwd);
    btVector3 side = downhill - fwd * along;
    // Along the rolling direction the hold is limited to the brakes' force: with 9760 N of pull
    // and 5000 N of hold, 4760 N still moves the truck. The sideways part is cancelled in full, as
    // wheels do not roll that way.
    rb.applyCentralForce(-(fwd * std::clamp(along, -hold_force, hold_force) + side));
}

// The order matters. The gearbox goes first because steer reads the gear and the wheel forces need
// its output; updateVehicle then casts the wheel rays and applies the forces, and anti_roll needs
// the spring lengths it has just measured.
void TruckModel::Impl::updateAction(btCollisionWorld*, btScalar dt) {
    Body* body = world.impl().find(id);
    if (!body || !body->in_world) return;
    btRigidBody& rb = *body->rigid();
    if (body->kinematic) {
        // A kinematic chassis is moved from outside, so only the wheels' poses follow it; gearbox
        // and steering stay as they were.
        for (int i = 0; i < vehicle->getNumWheels(); ++i) vehicle->updateWheelTransform(i, false);
        return;
    }
    float speed = column(rb, 2).dot(rb.getLinearVelocity());
    Drivetrain::Output out = drivetrain.update(in.gas, in.brake, speed, allow_reverse, dt);
    steer(speed, dt);
    apply_wheel_forces(out, speed, dt);
    vehicle->updateVehicle(dt);
    anti_roll(rb, dt);
    air_drag(rb, dt);
}

void TruckModel::Impl::steer(float speed, float dt) {
    float limit = t.steer_limit_deg(std::fabs(speed) * 3.6f, aids.steer_by_speed) * kDeg2Rad;
    // With this aid the wheel is mirrored while reverse is engaged, whatever the direction the
    // truck is still rolling.
    float wheel = aids.reversed_steering && drivetrain.gear() < 0 ? -in.steer : in.steer;
    float target = std::clamp(wheel, -1.0f, 1.0f) * limit;
    float step = t.steer_rate_deg * kDeg2Rad * dt;
    // The wheels approach the target at a limited rate: 60 degrees a second at 60 steps a second
    // is 1 degree a step.
    steer_angle += std::clamp(target - steer_angle, -step, step);
    // The limit can shrink faster than the steering rate as speed rises, so the angle is clamped
    // again.
    steer_angle = std::clamp(steer_angle, -limit, limit);
    for (int i = 0; i < vehicle->getNumWheels(); ++i)
        vehicle->setSteeringValue(
            t.wheels[static_cast<std::size_t>(i)].steered ? steer_angle : 0.0f, i);
}

void TruckModel::Impl::apply_wheel_forces(const Drivetrain::Output& out, float speed, float dt) {
    const float n = static_cast<float>(vehicle->getNumWheels());
    const float weight = t.mass * 9.81f;
    // Bullet's brake is the most friction impulse a wheel may give in a step.
    float brake = out.brake * t.brake_force / n * dt;
    float hand =
        in.handbrake && handbraked ? t.handbrake_force / static_cast<float>(handbraked) * dt : 0.0f;
    // Below 1 m/s with both pedals free a standstill brake stops the truck from creeping. From 1
    // m/s up the optional rolling brake takes over, so the two do not act together.
    bool idle = in.gas < 0.01f && in.brake < 0.01f && std::fabs(speed) < 1.0f;
    float crawl = idle ? t.standstill_brake / n * dt : 0.0f;
    bool coasting =
        aids.rolling_brake && in.gas < 0.01f && in.brake < 0.01f && std::fabs(speed) >= 1.0f;
    // rolling_brake is a deceleration, hence the mass: 0.5 m/s² on 12000 kg over 6 wheels is 1000
    // N a wheel.
    float roll_brake = coasting ? t.rolling_brake * t.mass / n * dt : 0.0f;
    float rolling = t.rolling_resistance * weight / n;  // N a wheel
    float along = std::fabs(speed) > 0.1f ? std::copysign(rolling, speed) : 0.0f;
    float engine_drag = driven ? out.engine_brake / static_cast<float>(driven) * dt : 0.0f;
    float held = 0;
    for (int i = 0; i < vehicle->getNumWheels(); ++i) {
        const WheelSpec& ws = t.wheels[static_cast<std::size_t>(i)];
        float wheel_hand = ws.handbrake ? hand : 0.0f;
        // Bullet ignores a wheel's brake while its engine force is not zero. Rolling resistance is
        // therefore taken off the drive force here, and a handbraked wheel gets no drive so that
        // its brake works.
        float engine = ws.driven && out.drive_force != 0 && wheel_hand == 0
                           ? out.drive_force / static_cast<float>(driven) - along
                           : 0.0f;
        // The strongest brake counts, not the sum, so pedal and handbrake together do not add up.
        float grip = std::max({brake, wheel_hand, crawl, roll_brake});
        held += engine == 0 ? grip : 0.0f;
        vehicle->applyEngineForce(engine, i);
        vehicle->setBrake(grip + rolling * dt + (ws.driven ? engine_drag : 0.0f), i);
    }
    // Dividing by dt turns the impulses back into newtons for pre_step. Rolling resistance and
    // engine drag are left out of the hold.
    hold_force = out.drive_force == 0 ? held / dt : 0.0f;
}

void TruckModel::Impl::anti_roll(btRigidBody& rb, float dt) {
    btVector3 up = column(rb, 1);
    auto compression = [&](int w) {
        const btWheelInfo& wi = vehicle->getWheelInfo(w);
        return wi.m_raycastInfo.m_isInContact
                   ? t.suspension_rest - wi.m_raycastInfo.m_suspensionLength
                   : 0.0f;
    };
    for (auto [l, r] : axles) {
        float impulse = t.anti_roll * t.mass * (compression(l) - compression(r)) * dt;
        if (impulse == 0) continue;
        btVector3 com = rb.getCenterOfMassPosition();
        // applyImpulse wants the point relative to the centre of mass, in world axes.
        rb.applyImpulse(up * impulse, vehicle->getWheelInfo(l).m_raycastInfo.m_hardPointWS - com);
        rb.applyImpulse(up * -impulse, vehicle->getWheelInfo(r).m_raycastInfo.m_hardPointWS - com);
    }
}

void TruckModel::Impl::air_drag(btRigidBody& rb, float dt) {
    btVector3 v = rb.getLinearVelocity();
    float speed = v.length();
    if (speed < 0.01f) return;
    // Drag grows with the square of speed: a coefficient of 5 at 20 m/s gives 2000 N. The cap is
    // the truck's whole momentum, so a long step can stop it but not throw it backwards.
    float impulse = std::min(t.air_drag * speed * speed * dt, speed / rb.getInvMass());
    rb.applyCentralImpulse(v * (-impulse / speed));
}

// Builds the dynamic body that the constructor demands; the box is offset by chassis_center from
// the body's origin.
phys::BodyId TruckModel::create_chassis(phys::World& world, const TruckTuning& tuning,
                                        Vec3 position, Quat rotation) {
    phys::BodyDesc d;
    d.shape = phys::Shape::box(tuning.chassis_half_extents, tuning.chassis_center);
    d.motion = phys::Motion::Dynamic;
    d.mass = tuning.mass;
    d.position = position;
    d.rotation = rotation;
    d.always_awake = true;
    return world.add(d);
}

TruckModel::TruckModel(phys::World& world, phys::BodyId chassis, TruckTuning tuning)
    : impl_(std::make_unique<Impl>(world, chassis, std::move(tuning))) {}
TruckModel::~TruckModel() = default;

void TruckModel::set_input(const VehicleInput& in) {
    // Clamped here once, so the step code can rely on the ranges. The input stays in force until
    // the next call.
    impl_->in = {std::clamp(in.gas, 0.0f, 1.0f), std::clamp(in.brake, 0.0f, 1.0f),
                 std::clamp(in.steer, -1.0f, 1.0f), in.handbrake};
}
const VehicleInput& TruckModel::input() const {
    return impl_->in;
}
void TruckModel::set_allow_reverse(bool allow) {
    impl_->allow_reverse = allow;
}
bool TruckModel::allow_reverse() const {
    return impl_->allow_reverse;
}

void TruckModel::set_aids(const DrivingAids& aids) {
    impl_->aids = aids;
}
const DrivingAids& TruckModel::aids() const {
    return impl_->aids;
}

float TruckModel::speed_kmh() const {
    return state().speed * 3.6f;
}
float TruckModel::rpm() const {
    return impl_->drivetrain.rpm();
}
int TruckModel::gear() const {
    return impl_->drivetrain.gear();
}
float TruckModel::steer_angle_deg() const {
    return impl_->steer_angle * kRad2Deg;
}
int TruckModel::wheel_count() const {
    return impl_->vehicle->getNumWheels();
}

// The pose from the vehicle's last wheel update, so it lags a chassis that has been moved since.
Vec3 TruckModel::wheel_position(int i) const {
    return from_bt(impl_->vehicle->getWheelInfo(i).m_worldTransform.getOrigin());
}

Quat TruckModel::wheel_rotation(int i) const {
    // Bullet's wheel frame has Z up; ours keeps the chassis axes, turned by
    // the steering about Y and by the roll about X.
    const btWheelInfo& w = impl_->vehicle->getWheelInfo(i);
    Quat chassis = impl_->world.rotation(impl_->id);
    // The roll is applied first, then the steering, then the chassis, so a steered wheel still
    // rolls about its own turned axle.
    return (chassis * Quat::axis_angle({0, 1, 0}, w.m_steering) *
            Quat::axis_angle({1, 0, 0}, w.m_rotation))
        .normalized();
}

float TruckModel::wheel_steering(int i) const {
    return impl_->vehicle->getWheelInfo(i).m_steering;
}

float TruckModel::wheel_spin(int i) const {
    return impl_->vehicle->getWheelInfo(i).m_rotation;
}

bool TruckModel::wheel_grounded(int i) const {
    return impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
}

TruckState TruckModel::state() const {
    const phys::World& w = impl_->world;
    TruckState s;
    s.position = w.position(impl_->id);
    Quat q = w.rotation(impl_->id);
    s.forward = q.rotate(Vec3::forward());
    s.rear_axle = s.position + q.rotate({0, 0, impl_->rear_z});
    // Only the part of the velocity along the nose counts: negative when reversing, near 0 in a
    // pure sideways slide.
    s.speed = dot(w.velocity(impl_->id), s.forward);
    s.held = w.kinematic(impl_->id);
    s.wheelbase = impl_->t.wheelbase();
    // The same formula as in steer, so callers see the lock that applies at this speed.
    s.steer_limit =
        impl_->t.steer_limit_deg(std::fabs(s.speed) * 3.6f, impl_->aids.steer_by_speed) * kDeg2Rad;
    return s;
}

phys::BodyId TruckModel::chassis() const {
    return impl_->id;
}
const TruckTuning& TruckModel::tuning() const {
    return impl_->t;
}

}  // namespace hl
