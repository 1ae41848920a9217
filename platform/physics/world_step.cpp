// One fixed step and the events found after it.
//
// Trigger events come from comparing the set of (volume, body) pairs that
// overlap after this step with the set after the last one: new pairs enter,
// pairs in both stay, vanished pairs exit. A pair overlaps when Bullet's
// narrowphase for it holds a point of penetration; the volume's ghost object
// lists the candidates whose bounding boxes meet it.
//
// A contact starts on the first step that a pair of solid bodies, at least
// one of them dynamic, has a contact point. Bullet keeps a point until the
// bodies part by its breaking threshold (2 cm), so a resting or sliding body
// does not flicker between touching and not.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/physics/bullet_world.h"

namespace hl::phys {

namespace {

Pair ordered(BodyId x, BodyId y) {
    return x < y ? Pair{x, y} : Pair{y, x};
}

/// The shape index, on `self`'s side, of a manifold point.
int index_of(const btPersistentManifold& m, const btManifoldPoint& p,
             const btCollisionObject* self) {
    return m.getBody0() == self ? p.m_index0 : p.m_index1;
}

/// Whether the narrowphase of a volume's pair holds a point of penetration;
/// `part` gets the other body's part there.
bool penetrating(btBroadphasePair* pair, const btCollisionObject* other, const Body& body,
                 btManifoldArray& scratch, int& part) {
    if (!pair || !pair->m_algorithm) return false;
    scratch.resize(0);
    pair->m_algorithm->getAllContactManifolds(scratch);
    for (int m = 0; m < scratch.size(); ++m)
        for (int p = 0; p < scratch[m]->getNumContacts(); ++p) {
            const btManifoldPoint& cp = scratch[m]->getContactPoint(p);
            if (cp.getDistance() >= 0) continue;
            part = body.part(index_of(*scratch[m], cp, other));
            return true;
        }
    return false;
}

void push(std::vector<Event>& out, EventKind kind, const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        Event e{kind, t.pair.first, t.pair.second};
        e.a_part = t.part_a;
        e.b_part = t.part_b;
        out.push_back(e);
    }
}

struct Contact {
    Touch touch;
    Event event;
    float depth;
};

}  // namespace

void World::Impl::forget(BodyId id) {
    auto involves = [id](const Touch& t) { return t.pair.first == id || t.pair.second == id; };
    std::erase_if(overlaps, involves);
    std::erase_if(contacts, involves);
}

void World::Impl::collect_overlaps(std::vector<Touch>& now) {
    btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
    btManifoldArray scratch;
    for (Body* t : triggers) {
        btGhostObject* ghost = t->ghost();
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btCollisionObject* other = ghost->getOverlappingObject(i);
            Body* o = find(id_of(other));
            if (!o || !o->in_world || o->trigger) continue;
            btBroadphasePair* pair =
                cache->findPair(ghost->getBroadphaseHandle(), other->getBroadphaseHandle());
            int part = 0;
            if (penetrating(pair, other, *o, scratch, part))
                now.push_back({{t->id, o->id}, 0, part});
        }
    }
    std::sort(now.begin(), now.end());
}

void World::Impl::collect_contacts(std::vector<Touch>& now, std::vector<Event>& started) {
    std::vector<Contact> found;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        Body* b0 = find(id_of(m->getBody0()));
        Body* b1 = find(id_of(m->getBody1()));
        if (!b0 || !b1 || b0->trigger || b1->trigger || !(b0->moving() || b1->moving())) continue;
        bool flip = b0->id > b1->id;
        Contact c{{ordered(b0->id, b1->id)}, Event{EventKind::ContactStart, 0, 0}, 1e30f};
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& cp = m->getContactPoint(p);
            c.event.impulse += cp.getAppliedImpulse();
            if (cp.getDistance() >= c.depth) continue;
            c.depth = cp.getDistance();
            c.event.point = from_bt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from body 1 toward body 0.
            Vec3 n = from_bt(cp.m_normalWorldOnB);
            c.event.normal = flip ? -n : n;
            int p0 = b0->part(cp.m_index0), p1 = b1->part(cp.m_index1);
            c.touch.part_a = flip ? p1 : p0;
            c.touch.part_b = flip ? p0 : p1;
        }
        found.push_back(c);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Contact& x, const Contact& y) { return x.touch < y.touch; });
    // A pair of compound bodies has a manifold per pair of parts: one touch.
    for (std::size_t i = 0; i < found.size();) {
        Contact merged = found[i];
        std::size_t j = i + 1;
        for (; j < found.size() && found[j].touch.pair == merged.touch.pair; ++j) {
            merged.event.impulse += found[j].event.impulse;
            if (found[j].depth < merged.depth) {
                float impulse = merged.event.impulse;
                merged = found[j];
                merged.event.impulse = impulse;
            }
        }
        now.push_back(merged.touch);
        if (!std::binary_search(contacts.begin(), contacts.end(), merged.touch)) {
            merged.event.a = merged.touch.pair.first;
            merged.event.b = merged.touch.pair.second;
            merged.event.a_part = merged.touch.part_a;
            merged.event.b_part = merged.touch.part_b;
            started.push_back(merged.event);
        }
        i = j;
    }
}

void World::Impl::collect_events() {
    events.clear();
    std::vector<Touch> now, gone, fresh, kept;
    collect_overlaps(now);
    std::set_difference(overlaps.begin(), overlaps.end(), now.begin(), now.end(),
                        std::back_inserter(gone));
    std::set_difference(now.begin(), now.end(), overlaps.begin(), overlaps.end(),
                        std::back_inserter(fresh));
    std::set_intersection(now.begin(), now.end(), overlaps.begin(), overlaps.end(),
                          std::back_inserter(kept));
    push(events, EventKind::TriggerExit, gone);
    push(events, EventKind::TriggerEnter, fresh);
    push(events, EventKind::TriggerStay, kept);
    overlaps.swap(now);

    std::vector<Touch> touching;
    collect_contacts(touching, events);
    contacts.swap(touching);
}

const std::vector<Event>& World::step() {
    if (impl_->lists_dirty) impl_->rebuild_lists();
    // No sub-steps: one call is exactly one step of cfg.step.
    impl_->world->stepSimulation(impl_->cfg.step, 0, impl_->cfg.step);
    impl_->collect_events();
    ++impl_->steps;
    return impl_->events;
}

namespace {

/// Where the segment from `from` to `to` enters a box of half extents `h` at
/// `frame`, as a fraction of the segment; false when it misses or starts inside.
bool ray_box(const btTransform& frame, const btVector3& h, const btVector3& from,
             const btVector3& to, btScalar& fraction, btVector3& normal) {
    btTransform inv = frame.inverse();
    btVector3 o = inv(from);
    btVector3 d = inv.getBasis() * (to - from);
    btScalar t0 = -1e30f, t1 = 1e30f;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        btScalar a = (-h[i] - o[i]) / d[i], b = (h[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        if (a > t0) {
            t0 = a;
            axis = i;
            sign = d[i] > 0 ? -1.0f : 1.0f;
        }
        t1 = std::min(t1, b);
    }
    if (axis < 0 || t0 > t1 || t0 < 0 || t0 > 1) return false;
    fraction = t0;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    normal = frame.getBasis() * n;
    return true;
}

/// A plain box, or a box carried by a centring compound, and its frame.
const btBoxShape* as_box(const btCollisionObject& o, btTransform& frame) {
    const btCollisionShape* s = o.getCollisionShape();
    frame = o.getWorldTransform();
    if (s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        auto* c = static_cast<const btCompoundShape*>(s);
        if (c->getNumChildShapes() != 1) return nullptr;
        frame = frame * c->getChildTransform(0);
        s = c->getChildShape(0);
    }
    return s->getShapeType() == BOX_SHAPE_PROXYTYPE ? static_cast<const btBoxShape*>(s) : nullptr;
}

}  // namespace

bool SolidRayCallback::needsCollision(btBroadphaseProxy* proxy) const {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == ignore_ || !o->hasContactResponse() || (static_only_ && !o->isStaticObject()) ||
        !ClosestRayResultCallback::needsCollision(proxy))
        return false;
    btTransform frame;
    const btBoxShape* box = as_box(*o, frame);
    if (!box) return true;
    btScalar fraction;
    btVector3 normal;
    if (ray_box(frame, box->getHalfExtentsWithMargin(), m_rayFromWorld, m_rayToWorld, fraction,
                normal) &&
        fraction < m_closestHitFraction) {
        // Bullet asks through a const method; the result lives in this callback.
        auto* self = const_cast<SolidRayCallback*>(this);
        self->m_closestHitFraction = fraction;
        self->m_collisionObject = o;
        self->m_hitNormalWorld = normal;
        self->m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, fraction);
    }
    return false;
}

RayHit World::raycast(Vec3 from, Vec3 to, BodyId ignore, bool static_only) const {
    Body* skip = impl_->find(ignore);
    SolidRayCallback ray(to_bt(from), to_bt(to), skip ? skip->object.get() : nullptr);
    ray.static_only_ = static_only;
    impl_->world->rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    RayHit hit;
    if (!ray.hasHit()) return hit;
    hit.body = Impl::id_of(ray.m_collisionObject);
    hit.point = from_bt(ray.m_hitPointWorld);
    hit.normal = from_bt(ray.m_hitNormalWorld.normalized());
    hit.fraction = ray.m_closestHitFraction;
    return hit;
}

}  // namespace hl::phys
