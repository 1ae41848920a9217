/*
 * Implements the scene tree: transforms, activation, parenting and the calls that pass from
 * components and scripts to the engine. Local transforms are the source of truth; a change marks
 * the subtree stale going down, and a read refreshes the cached world values going up through the
 * parents. Activation and structure changes are reported to the engine, whose counters tag_epoch_
 * and structure_version_ move with them.
 */
#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace hl {

Object::Object(Engine& e) : engine_(&e) {
    join(e.slots());
}

Object::~Object() = default;

std::string Object::path() const {
    if (!parent_) return "/" + name_;
    return parent_->path() + "/" + name_;
}

void Object::set_active(bool active) {
    if (active == active_self_) return;
    if (!born_) {
        // An object being built is not on screen yet: nothing to journal.
        active_self_ = active;
        return;
    }
    bool was = active_in_hierarchy_;
    active_self_ = active;
    // The temporary line is written at the end of this statement, so it precedes anything
    // journaled by the engine call below.
    engine_->journal().event("active").str("path", path()).boolean("value", active);
    engine_->object_activation_changed(*this, was);
}

void Object::set_tag(std::string t) {
    tag_ = std::move(t);
    ++engine_->tag_epoch_;
}

// An object is active only if it is born, not dying, active itself and under an active parent, so
// one inactive ancestor switches off its whole subtree.
void Object::refresh_hierarchy(bool parent_active) {
    bool now = born_ && !dying_ && parent_active && active_self_;
    if (now != active_in_hierarchy_) ++engine_->tag_epoch_;
    active_in_hierarchy_ = now;
    for (Object* c : children_) c->refresh_hierarchy(active_in_hierarchy_);
}

void Object::world_changed() {
    // Ten moves without a read in between walk the subtree once; the later nine stop here.
    if (world_stale_) return;
    world_stale_ = true;
    for (TransformWatcher* w : watchers_) w->moved(*this);
    for (Object* c : children_) c->world_changed();
}

void Object::refresh_world() const {
    if (!world_stale_) return;
    if (!parent_) {
        world_pos_ = local_pos_;
        world_rot_ = local_rot_;
        world_scale_ = local_scale_;
    } else {
        parent_->refresh_world();
        // Scale, then rotate, then translate: under an unrotated parent at (10, 0, 0) with scale
        // 2, local (1, 0, 0) lands at (12, 0, 0).
        world_pos_ = parent_->world_pos_ +
                     parent_->world_rot_.rotate(hl::scale(parent_->world_scale_, local_pos_));
        // Renormalizing keeps rounding errors from building up down the chain; rotate() relies on
        // unit length.
        world_rot_ = (parent_->world_rot_ * local_rot_).normalized();
        world_scale_ = hl::scale(parent_->world_scale_, local_scale_);
    }
    world_stale_ = false;
}

void Object::set_local_position(Vec3 p) {
    local_pos_ = p;
    world_changed();
}

void Object::set_local_rotation(Quat q) {
    local_rot_ = q;
    world_changed();
}

void Object::set_local_scale(Vec3 s) {
    local_scale_ = s;
    world_changed();
}

Vec3 Object::position() const {
    refresh_world();
    return world_pos_;
}

Quat Object::rotation() const {
    refresh_world();
    return world_rot_;
}

Vec3 Object::lossy_scale() const {
    refresh_world();
    return world_scale_;
}

Vec3 Object::transform_point(Vec3 local) const {
    refresh_world();
    return world_pos_ + world_rot_.rotate(hl::scale(world_scale_, local));
}

Vec3 Object::inverse_transform_point(Vec3 world) const {
    refresh_world();
    // Undoes transform_point() in reverse order; the conjugate inverts a unit quaternion.
    Vec3 d = world_rot_.conjugate().rotate(world - world_pos_);
    Vec3 s = world_scale_;
    // An axis scaled to 0 has no inverse, so it maps to 0 instead of dividing.
    auto inv = [](float v, float k) { return k != 0 ? v / k : 0.0f; };
    return {inv(d.x, s.x), inv(d.y, s.y), inv(d.z, s.z)};
}

void Object::add_transform_watcher(TransformWatcher& w) {
    if (std::find(watchers_.begin(), watchers_.end(), &w) == watchers_.end())
        watchers_.push_back(&w);
    // Read now, so that the next change is told.
    refresh_world();
}

void Object::remove_transform_watcher(TransformWatcher& w) {
    std::erase(watchers_, &w);
}

void Object::set_position_quiet(Vec3 p) {
    set_local_position(parent_ ? parent_->inverse_transform_point(p) : p);
}

void Object::set_position(Vec3 p) {
    set_position_quiet(p);
    engine_->journal().event("move").str("path", path()).vec3("pos", p.x, p.y, p.z);
}

void Object::set_rotation(Quat q) {
    // World is parent times local, so local is the parent's inverse times world.
    set_local_rotation(parent_ ? (parent_->rotation().conjugate() * q).normalized() : q);
}

Object& Object::child(long long index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= children_.size())
        fault_index(("children of " + path()).c_str(), index, children_.size());
    return *children_[static_cast<std::size_t>(index)];
}

void Object::set_name(std::string n) {
    name_ = std::move(n);
    ++engine_->structure_version_;
}

int Object::sibling_index() const {
    const auto& list = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void Object::set_parent(Object* parent, bool keep_world) {
    if (parent == parent_) return;
    // The walk starts at the new parent itself, so it also rejects parenting to self. A cycle
    // would make path() and refresh_world() recurse without end.
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) throw Fault("cannot move " + path() + " under its own child");
    // Read before relinking, while the old parent still applies. The read also clears the stale
    // flag, so world_changed() below reaches the watchers.
    Vec3 wp = position();
    Quat wr = rotation();
    bool was = active_in_hierarchy_;
    auto& from = parent_ ? parent_->children_ : engine_->roots_;
    from.erase(std::remove(from.begin(), from.end(), this), from.end());
    parent_ = parent;
    (parent_ ? parent_->children_ : engine_->roots_).push_back(this);
    ++engine_->structure_version_;
    world_changed();
    // Scale is not compensated: the local scale stays, so the world scale may change.
    if (keep_world) {
        set_position_quiet(wp);
        set_rotation(wr);
    }
    engine_->object_activation_changed(*this, was);
}

Component& Object::add_component(std::unique_ptr<Component> c) {
    // Taken before the move below empties `c`; the component itself stays at the same address.
    Component& ref = *c;
    ref.owner_ = this;
    ref.join(engine_->slots());
    components_.push_back(std::move(c));
    engine_->component_added(ref);
    return ref;
}

Component::~Component() = default;

void Component::set_enabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Without an owner yet, only the flag is stored.
    if (owner_) owner_->engine().refresh(*this);
}

Script::~Script() = default;

void Script::start(Routine r) {
    engine().scheduler().start(*this, std::move(r));
}
void Script::invoke(const std::string& op, double delay) {
    engine().scheduler().invoke(*this, op, delay);
}
void Script::cancel_invoke(const std::string& op) {
    // A pointer to the name selects one operation; null selects them all.
    engine().scheduler().cancel(*this, &op);
}
void Script::cancel_invoke() {
    engine().scheduler().cancel(*this, nullptr);
}
bool Script::is_invoking(const std::string& op) const {
    return engine().scheduler().invoking(*this, op);
}
Clock& Script::clock() const {
    return engine().clock();
}
Prefs& Script::prefs() const {
    return engine().prefs();
}
Input& Script::input() const {
    return engine().input();
}
void Script::log(std::string_view line) const {
    engine().debug_log(line);
}
float Script::delta_time() const {
    return engine().clock().delta_time();
}
float Script::time() const {
    return engine().clock().time();
}

std::string describe(const Component& c) {
    return c.type_name() + " on " + c.object().path();
}

// Must run before type_name() or info(), which dereference info_; Object::add() calls it ahead of
// add_component().
void init_component(Component& c, const ClassInfo& info) {
    c.info_ = &info;
    c.is_script_ = info.is_script;
    for (const auto& f : info.fields)
        if (f.label) f.label(f.member(c), f.name.c_str());
}

void start_routine_on(Component& c, Routine&& r) {
    auto* s = dynamic_cast<Script*>(&c);
    // Thrown before the move, so the caller's routine is left intact.
    if (!s) throw Fault(c.type_name() + " is not a script and cannot run routines");
    s->start(std::move(r));
}

}  // namespace hl
