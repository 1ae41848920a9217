/*
 * Keeps a physics world in step with the scene's components and routes what the world reports back
 * to scripts. Each body in the world has one Entry in entries_: attaching a component leads
 * through rebuild() for rigid bodies, or attach_lone() for single colliders, to add_entry(), and
 * detaching leads to remove_body(). An Entry remembers the last pose exchanged between object and
 * body, which is how a real move is told from an echo. Watched objects report through moved(),
 * sync_in() pushes those poses before the step, write_back() pulls dynamic ones after it, and
 * dispatch() runs last, so scripts see the new places.
 */
#include "platform/physics/physics_system.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace hl {

namespace {

// A mirrored axis counts by its size: a scale of (-2, 1, 1) becomes (2, 1, 1), so the shapes built
// here never get a negative scale.
Vec3 abs_scale(const Object& o) {
    Vec3 s = o.lossy_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

/// A collider's place: its object's.
void object_pose(const Object& o, Vec3& position, Quat& rotation) {
    position = o.position();
    rotation = o.rotation();
}

}  // namespace

PhysicsSystem::PhysicsSystem(Engine& engine, phys::WorldConfig cfg) : engine_(engine), world_(cfg) {
    engine_.add_system(this);
    // Components already live when the system arrives join now, in scene order.
    std::vector<Component*> live;
    engine_.for_each_object([&](Object& o) {
        for (const auto& c : o.components())
            if (c->is_active()) live.push_back(c.get());
    });
    // A collider visited before its rigid body finds none attached and gets a body of its own.
    // That is only temporary: when the rigid body's turn comes, rebuild() removes the lone body
    // and takes the collider in as a part.
    for (Component* c : live) {
        if (auto* rb = dynamic_cast<RigidBody*>(c))
            attach(*rb);
        else if (auto* col = dynamic_cast<Collider*>(c))
            attach(*col);
    }
}

PhysicsSystem::~PhysicsSystem() {
    // The list is moved out first because a release may call remove_world_user(), which would
    // otherwise erase from the vector being walked. Releases run while the world and its bodies
    // still exist.
    auto users = std::move(users_);
    for (auto& [key, release] : users) release();
    engine_.for_each_object([&](Object& o) {
        if (followers_.count(&o)) o.remove_transform_watcher(*this);
        for (const auto& c : o.components()) {
            // The components outlive the system. With system_ null their setters only store values
            // and their on_disable() does not call back into a destroyed system.
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->system_ == this) {
                rb->system_ = nullptr;
                rb->body_ = phys::kNoBody;
            } else if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->system_ == this) {
                col->system_ = nullptr;
                col->body_ = phys::kNoBody;
                col->part_of_.reset();
            }
        }
    });
    engine_.remove_system(this);
}

void PhysicsSystem::add_world_user(const void* key, std::function<void()> release) {
    // One callback per key: registering a key again drops the earlier callback without running it.
    remove_world_user(key);
    users_.emplace_back(key, std::move(release));
}

void PhysicsSystem::remove_world_user(const void* key) {
    std::erase_if(users_, [key](const auto& u) { return u.first == key; });
}

// Binary search, so entries_ must stay sorted by id. A removed entry that is still stored answers
// nullptr. The pointer goes stale as soon as add_entry() inserts or remove_body() compacts the
// vector, so look it up again after either.
PhysicsSystem::Entry* PhysicsSystem::entry(phys::BodyId id) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, phys::BodyId x) { return e.id < x; });
    return it != entries_.end() && it->id == id && !it->gone ? &*it : nullptr;
}

PhysicsSystem::Entry& PhysicsSystem::add_entry(phys::BodyId id, Entry e) {
    e.id = id;
    // The world hands out ever larger ids, so this is almost always the end.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& x, phys::BodyId v) { return x.id < v; });
    Object& follows = *e.follows;
    Entry& added = *entries_.insert(it, std::move(e));
    followers_[&follows].push_back(id);
    follows.add_transform_watcher(*this);
    // Only rigid bodies are listed here, since they alone can have a place to write back. The
    // sorted insert keeps write_back() in id order.
    if (added.body_of)
        rigid_bodies_.insert(std::upper_bound(rigid_bodies_.begin(), rigid_bodies_.end(), id), id);
    return added;
}

// The nearest rigid body wins, starting at the collider's own object and going up. One that is
// inactive or not attached to this system is passed over, which is why attach() and detach() set
// system_ before they ask about colliders.
RigidBody* PhysicsSystem::rigid_body_for(const Collider& c) const {
    for (Object* o = &c.object(); o; o = o->parent())
        for (RigidBody* rb : o->get_all<RigidBody>())
            if (rb->is_active() && rb->system_ == this) return rb;
    return nullptr;
}

// Walks the tree depth first, parent before children, and skips inactive subtrees whole. Comparing
// with rigid_body_for() leaves the colliders under a nested rigid body to that body. The resulting
// order is the part numbering: side() uses an event's part number as an index into the same list.
std::vector<Collider*> PhysicsSystem::solid_parts(RigidBody& rb) const {
    std::vector<Collider*> parts;
    std::vector<Object*> stack{&rb.object()};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (!o->active_in_hierarchy()) continue;
        for (Collider* c : o->get_all<Collider>())
            if (c->is_active() && !c->is_trigger && rigid_body_for(*c) == &rb) parts.push_back(c);
        // Children in order: pushed last to first.
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            stack.push_back(*it);
    }
    return parts;
}

// A rigid body's place in the world is its centre of mass, not its object's origin. An unrotated
// object at (10, 0, 0) with center_of_mass (0, -1, 0) has its body at (10, -1, 0). Lone colliders
// use the object's pose unchanged.
void PhysicsSystem::body_pose(const Entry& e, Vec3& position, Quat& rotation) const {
    object_pose(*e.follows, position, rotation);
    if (e.body_of) position += rotation.rotate(e.body_of->center_of_mass);
}

// Places each part relative to the centre of mass, in the body's own axes. With an unrotated
// object at (10, 0, 0) and center_of_mass (0, -1, 0), a part at (12, 0, 0) gets the offset (2, 1,
// 0). The conjugate serves as the inverse because rotations are unit quaternions. Passing true
// asks each collider for a shape that can move.
phys::Shape PhysicsSystem::compound_of(RigidBody& rb, const std::vector<Collider*>& parts) const {
    Quat rot = rb.object().rotation();
    Vec3 origin = rb.object().position() + rot.rotate(rb.center_of_mass);
    Quat inv = rot.conjugate();
    std::vector<phys::ShapePart> out;
    for (Collider* c : parts) {
        const Object& o = c->object();
        out.push_back({c->shape(abs_scale(o), true), inv.rotate(o.position() - origin),
                       (inv * o.rotation()).normalized()});
    }
    return phys::Shape::compound(std::move(out));
}

// Makes the world's body match the rigid body's present set of solid colliders: it creates the
// body, reshapes it under the same id, or removes it when no collider is left. Both kinds of
// component come through here whenever that set may have changed.
void PhysicsSystem::rebuild(RigidBody& rb) {
    std::vector<Collider*> parts = solid_parts(rb);
    // A copy, because the remove_body() calls below can compact entries_ and move or drop what a
    // pointer refers to.
    std::vector<Ref<Collider>> before;
    if (Entry* e = entry(rb.body_)) before = e->parts;
    for (Collider* c : parts)
        if (c->body_ != phys::kNoBody && !c->part_of_) {
            // A static collider becomes part of the rigid body above it.
            remove_body(c->body_);
            c->body_ = phys::kNoBody;
        }
    for (const Ref<Collider>& old : before)
        if (Collider* c = old.get_or_null();
            c && std::find(parts.begin(), parts.end(), c) == parts.end()) {
            c->body_ = phys::kNoBody;
            c->part_of_.reset();
        }
    // Without solid colliders a rigid body has no body at all. It stays attached, its setters go
    // on storing values, and the next collider to arrive brings it back here.
    if (parts.empty()) {
        if (rb.body_ != phys::kNoBody) remove_body(rb.body_);
        rb.body_ = phys::kNoBody;
        return;
    }
    try {
        phys::Shape shape = compound_of(rb, parts);
        if (rb.body_ == phys::kNoBody) {
            phys::BodyDesc d;
            d.shape = std::move(shape);
            d.motion = rb.kinematic_ ? phys::Motion::Kinematic : phys::Motion::Dynamic;
            d.mass = rb.mass;
            d.drag = rb.drag_;
            d.angular_drag = rb.angular_drag_;
            d.freeze_rotation = rb.freeze_rotation;
            d.use_gravity = rb.use_gravity;
            Entry e;
            e.follows = &rb.object();
            e.body_of = &rb;
            body_pose(e, d.position, d.rotation);
            rb.body_ = world_.add(d);
            // Velocities set while there was no body were only stored, so they are handed over
            // now. A kinematic body gets none.
            if (!rb.kinematic_) {
                world_.set_velocity(rb.body_, rb.velocity_);
                world_.set_angular_velocity(rb.body_, rb.angular_velocity_);
            }
            add_entry(rb.body_, std::move(e));
        } else {
            world_.set_shape(rb.body_, shape);
            // A script may have placed the object since the last exchange
            // (a truck put on its start point, then loaded): the body goes
            // there too, or the new shape would snap the object back.
            if (Entry* e = entry(rb.body_)) {
                Vec3 p;
                Quat q;
                body_pose(*e, p, q);
                if (!(p == e->position && q == e->rotation)) world_.set_transform(rb.body_, p, q);
            }
        }
    } catch (const std::exception& ex) {
        engine_.report_fault(&rb, "physics", ex.what());
        return;
    }
    // Looked up afresh, since add_entry() may have moved the entries.
    Entry& e = *entry(rb.body_);
    e.parts.clear();
    for (Collider* c : parts) {
        c->body_ = rb.body_;
        // A collider with a body_ but no part_of_ owns that body alone; with part_of_ set it only
        // shares the rigid body's. detach(), reshape() and the loop above rely on this to decide
        // what may be removed.
        c->part_of_ = Ref<RigidBody>(&rb);
        e.parts.emplace_back(c);
    }
    // Recorded so that the next sync_in() does not take the pose just given for a new move.
    body_pose(e, e.position, e.rotation);
}

// Gives a collider its own body: a static one, or a trigger volume. If building the shape throws,
// the fault is reported and body_ stays kNoBody while system_ stays set, so a later reshape()
// tries again.
void PhysicsSystem::attach_lone(Collider& c) {
    phys::BodyDesc d;
    d.trigger = c.is_trigger;
    object_pose(c.object(), d.position, d.rotation);
    try {
        d.shape = c.shape(abs_scale(c.object()), false);
        c.body_ = world_.add(d);
    } catch (const std::exception& ex) {
        engine_.report_fault(&c, "physics", ex.what());
        return;
    }
    Entry e;
    e.follows = &c.object();
    e.parts.emplace_back(&c);
    e.position = d.position;
    e.rotation = d.rotation;
    add_entry(c.body_, std::move(e));
}

// Takes the body out of the world and out of every list here. The component's own body_ is left
// for the caller to clear.
void PhysicsSystem::remove_body(phys::BodyId id) {
    if (world_.valid(id)) world_.remove(id);
    Entry* e = entry(id);
    if (!e) return;
    // Several bodies can follow one object, such as a rigid body and a trigger on it, so watching
    // ends only with the last of them.
    if (auto it = followers_.find(e->follows); it != followers_.end()) {
        std::erase(it->second, id);
        if (it->second.empty()) {
            e->follows->remove_transform_watcher(*this);
            followers_.erase(it);
        }
    }
    if (e->body_of) std::erase(rigid_bodies_, id);
    *e = Entry{};
    // The emptied entry keeps its id, or the binary search would meet an unsorted vector.
    e->id = id;
    e->gone = true;
    // Compacts once more than half are gone: with 4 entries the second removal waits (4 > 4 is
    // false) and the third sweeps (6 > 4).
    if (++gone_ * 2 > entries_.size()) {
        std::erase_if(entries_, [](const Entry& x) { return x.gone; });
        gone_ = 0;
    }
}

void PhysicsSystem::attach(Collider& c) {
    // Both tests are needed. A collider that a rebuild took in before its own attach has a body_
    // but no system_ yet, and it must go on to get one.
    if (c.system_ == this && c.body_ != phys::kNoBody) return;
    c.system_ = this;
    // A trigger is never part of a rigid body's compound, even on the same object; it stays a
    // separate volume that follows its object.
    RigidBody* rb = c.is_trigger ? nullptr : rigid_body_for(c);
    if (rb)
        rebuild(*rb);
    else
        attach_lone(c);
}

void PhysicsSystem::detach(Collider& c) {
    // The rebuild leaves this collider out only if it is already inactive or a trigger by now,
    // because solid_parts() asks the collider itself.
    if (RigidBody* rb = c.part_of_.get_or_null()) {
        c.part_of_.reset();
        c.body_ = phys::kNoBody;
        if (rb->system_ == this) rebuild(*rb);
    } else if (c.body_ != phys::kNoBody) {
        remove_body(c.body_);
        c.body_ = phys::kNoBody;
    }
    c.system_ = nullptr;
}

// Applies changed collider fields in the cheapest way that fits. A lone collider of the same kind
// gets a new shape under its old id, and a part that is still solid has its whole compound
// rebuilt. The rest, such as a part just turned into a trigger, is detached and attached anew.
void PhysicsSystem::reshape(Collider& c) {
    if (!c.is_active()) return;
    // The component's flag already holds the new value, so the old one is read from the world.
    bool was_trigger = c.body_ != phys::kNoBody && !c.part_of_ && world_.trigger(c.body_);
    bool lone = c.body_ != phys::kNoBody && !c.part_of_;
    if (lone && was_trigger == c.is_trigger) {
        try {
            world_.set_shape(c.body_, c.shape(abs_scale(c.object()), false));
        } catch (const std::exception& ex) {
            engine_.report_fault(&c, "physics", ex.what());
        }
        return;
    }
    if (RigidBody* rb = c.part_of_.get_or_null(); rb && !c.is_trigger) {
        rebuild(*rb);
        return;
    }
    detach(c);
    attach(c);
}

void PhysicsSystem::attach(RigidBody& rb) {
    // Must come before the rebuild: rigid_body_for() ignores rigid bodies not attached to this
    // system, and no collider would be found.
    rb.system_ = this;
    rebuild(rb);
}

void PhysicsSystem::detach(RigidBody& rb) {
    std::vector<Ref<Collider>> parts;
    // Copied before remove_body() clears the entry.
    if (Entry* e = entry(rb.body_)) parts = e->parts;
    if (rb.body_ != phys::kNoBody) remove_body(rb.body_);
    rb.body_ = phys::kNoBody;
    // Cleared before the colliders are attached again, so that they skip this rigid body and join
    // the next one up, or become static.
    rb.system_ = nullptr;
    for (const Ref<Collider>& ref : parts) {
        Collider* c = ref.get_or_null();
        if (!c) continue;
        c->body_ = phys::kNoBody;
        c->part_of_.reset();
        // Colliders left behind by a rigid body that went away stay solid.
        if (c->is_active() && c->object().active_in_hierarchy()) attach(*c);
    }
}

// ---------------------------------------------------------------- stepping

void PhysicsSystem::moved(Object& o) {
    // Called when a watched object moves. It only notes the body's id; the pose is read later in
    // sync_in(), so many moves between two steps cost one placement.
    auto it = followers_.find(&o);
    if (it == followers_.end()) return;
    for (phys::BodyId id : it->second) {
        if (id == writing_back_) continue;
        Entry* e = entry(id);
        // The flag keeps an id from being listed twice.
        if (!e || e->moved) continue;
        e->moved = true;
        moved_.push_back(id);
    }
}

void PhysicsSystem::sync_in() {
    if (moved_.empty()) return;
    // In id order, as every pass; reading each pose arms its object's next
    // move.
    placing_.swap(moved_);
    std::sort(placing_.begin(), placing_.end());
    for (phys::BodyId id : placing_) {
        Entry* e = entry(id);
        // The body may have been removed after its move was noted.
        if (!e || !e->moved) continue;
        e->moved = false;
        Vec3 p;
        Quat q;
        body_pose(*e, p, q);
        // Exact comparison: an object that moved and came back to the same pose leaves its body
        // alone.
        if (p == e->position && q == e->rotation) continue;
        e->position = p;
        e->rotation = q;
        world_.set_transform(e->id, p, q);
    }
    placing_.clear();
}

void PhysicsSystem::write_back() {
    for (phys::BodyId id : rigid_bodies_) {
        Entry& e = *entry(id);
        RigidBody* rb = e.body_of;
        // For a kinematic body the object leads and the body follows, so nothing is written back.
        if (!world_.dynamic(e.id)) continue;
        Quat q = world_.rotation(e.id);
        Object& o = rb->object();
        // The body's own place is no news to it; what follows the object
        // (a volume on the truck, a child's collider) hears of the move.
        writing_back_ = e.id;
        o.set_rotation(q);
        // Undoes the offset of body_pose(): a body at (10, -1, 0) with center_of_mass (0, -1, 0)
        // and no rotation puts its object at (10, 0, 0).
        o.set_position_quiet(world_.position(e.id) - q.rotate(rb->center_of_mass));
        writing_back_ = phys::kNoBody;
        // What the object now says, so rounding is not taken for a move.
        body_pose(e, e.position, e.rotation);
    }
}

void PhysicsSystem::fixed_step(Engine&) {
    sync_in();
    const std::vector<phys::Event>& events = world_.step();
    write_back();
    // Scripts run from a copy, so nothing they do to the world can change the list under the loop.
    dispatch(std::vector<phys::Event>(events));
}

// Resolves one end of an event to objects. A trigger below a rigid body is owned by that rigid
// body's object, though its body is separate. A part number that is negative or out of range
// leaves the collider equal to the owner, and an id without an entry gives an empty Side.
PhysicsSystem::Side PhysicsSystem::side(phys::BodyId id, int part) {
    Entry* e = entry(id);
    if (!e) return {};
    Side s;
    s.body = id;
    if (RigidBody* rb = e->body_of) {
        s.owner = &rb->object();
    } else if (Collider* c = e->parts.empty() ? nullptr : e->parts.front().get_or_null()) {
        RigidBody* above = rigid_body_for(*c);
        s.owner = above ? &above->object() : &c->object();
    }
    s.collider = s.owner;
    if (part >= 0 && static_cast<std::size_t>(part) < e->parts.size())
        if (Collider* c = e->parts[static_cast<std::size_t>(part)].get_or_null())
            s.collider = &c->object();
    return s;
}

bool PhysicsSystem::live(const Side& s) const {
    return s.owner && world_.valid(s.body);
}

template <class Call>
void PhysicsSystem::deliver(const Side& to, const char* what, Call call) {
    if (!live(to)) return;
    // Held as Refs, since one script's handler may destroy another that is still waiting in the
    // list.
    std::vector<Ref<Script>> receivers;
    for (Script* s : to.owner->get_all<Script>()) receivers.emplace_back(s);
    if (to.collider != to.owner)
        for (Script* s : to.collider->get_all<Script>()) receivers.emplace_back(s);
    for (const Ref<Script>& ref : receivers) {
        // A receiver may disable this side's body: the rest hear nothing more.
        if (!live(to)) return;
        Script* s = ref.get_or_null();
        if (!s || !s->is_active()) continue;
        engine_.guard(s, what, [&] { call(*s); });
    }
}

void PhysicsSystem::dispatch(const std::vector<phys::Event>& events) {
    using K = phys::EventKind;
    for (const phys::Event& e : events) {
        // Resolved event by event, so that changes made by earlier handlers count. If either body
        // is gone by now, neither side hears of the event.
        Side a = side(e.a, e.a_part), b = side(e.b, e.b_part);
        if (!a.owner || !b.owner) continue;
        // The first delivery may destroy the object the second would be told about; with() then
        // skips the call.
        Ref<Object> a_obj(a.collider), b_obj(b.collider);
        auto with = [](const Ref<Object>& r, auto&& f) {
            if (Object* o = r.get_or_null()) f(*o);
        };
        switch (e.kind) {
            case K::TriggerEnter:
                deliver(b, "on_trigger_enter",
                        [&](Script& s) { with(a_obj, [&](Object& o) { s.on_trigger_enter(o); }); });
                deliver(a, "on_trigger_enter",
                        [&](Script& s) { with(b_obj, [&](Object& o) { s.on_trigger_enter(o); }); });
                break;
            case K::TriggerStay:
                deliver(b, "on_trigger_stay",
                        [&](Script& s) { with(a_obj, [&](Object& o) { s.on_trigger_stay(o); }); });
                deliver(a, "on_trigger_stay",
                        [&](Script& s) { with(b_obj, [&](Object& o) { s.on_trigger_stay(o); }); });
                break;
            case K::TriggerExit:
                deliver(b, "on_trigger_exit",
                        [&](Script& s) { with(a_obj, [&](Object& o) { s.on_trigger_exit(o); }); });
                deliver(a, "on_trigger_exit",
                        [&](Script& s) { with(b_obj, [&](Object& o) { s.on_trigger_exit(o); }); });
                break;
            case K::ContactStart: {
                // A contact names the other body's object, whichever of its
                // colliders touched: any part of a truck is the truck.
                Collision for_a{Ref<Object>(b.owner), e.point, e.normal, e.impulse};
                // The same contact seen from the other side: a normal of (0, 1, 0) for a is (0,
                // -1, 0) for b.
                Collision for_b{Ref<Object>(a.owner), e.point, -e.normal, e.impulse};
                deliver(a, "on_collision_enter", [&](Script& s) { s.on_collision_enter(for_a); });
                deliver(b, "on_collision_enter", [&](Script& s) { s.on_collision_enter(for_b); });
                break;
            }
        }
    }
}

Object* PhysicsSystem::owner(phys::BodyId id) const {
    // side() changes nothing; it is non-const only because entry() returns a mutable pointer.
    return const_cast<PhysicsSystem*>(this)->side(id, 0).owner;
}

std::optional<RaycastHit> PhysicsSystem::raycast(Vec3 from, Vec3 to) const {
    return hit_of(world_.raycast(from, to), from, to);
}

std::optional<RaycastHit> PhysicsSystem::raycast_static(Vec3 from, Vec3 to,
                                                        const Object* ignore) const {
    // The match is on the object a body follows. For a vehicle that is the rigid body's object,
    // not a child that merely carries one of its colliders.
    phys::BodyId skip = phys::kNoBody;
    if (ignore)
        for (const Entry& e : entries_)
            if (!e.gone && e.follows == ignore) skip = e.id;
    return hit_of(world_.raycast(from, to, skip, true), from, to);
}

std::optional<RaycastHit> PhysicsSystem::hit_of(const phys::RayHit& hit, Vec3 from, Vec3 to) const {
    if (!hit) return std::nullopt;
    Object* o = owner(hit.body);
    if (!o) return std::nullopt;
    // The hit's fraction runs along the segment: 0.25 of a segment 20 long is a distance of 5. The
    // object is the body's owner, so a hit on a vehicle's child collider names the vehicle.
    return RaycastHit{o, hit.point, hit.normal, hit.fraction * distance(from, to)};
}

}  // namespace hl
