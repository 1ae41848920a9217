/*
 * Runs the life of a scene: objects and components are made, born, enabled, stepped once per frame
 * and destroyed. Creation only queues an object; birth marks its subtree, wakes its components and
 * enables them, and every later change of activity ends in refresh(), which compares the wanted
 * state with the live one. Destruction is queued during a frame and carried out at its end, where
 * dying entries leave the raw pointer lists before the memory behind them is freed. A requested
 * scene load comes after that. Script and most system callbacks run through guard(), so an
 * exception becomes a reported fault and the frame continues.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace hl {

namespace {
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, so a char above 127
               // has to pass through unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

Engine::Engine(EngineConfig cfg) : cfg_(cfg), journal_(clock_), scheduler_(*this) {
    clock_.set_fixed_us(cfg_.fixed_step_us);
    prefs_.set_journal(&journal_);
}

Engine::~Engine() {
    // Runs the scene's on_disable and on_destroy callbacks while the clock, journal and scheduler
    // still exist. Systems still in systems_ get scene_unloading here, so a system must be removed
    // before it dies or outlive the engine.
    unload_scene();
    prefs_.set_journal(nullptr);
}

// ---------------------------------------------------------------- objects

Object& Engine::create(std::string name, Object* parent) {
    auto owned = std::unique_ptr<Object>(new Object(*this));
    Object& o = *owned;
    o.name_ = std::move(name);
    o.parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(&o);
    ++structure_version_;
    objects_.push_back(std::move(owned));
    // An unborn object is already linked into the tree and findable by path, but its components
    // stay asleep until born() or birth_pending() reaches it.
    unborn_.push_back(&o);
    return o;
}

void Engine::born(Object& root) {
    // The whole subtree is marked before the first callback runs, because component_added() and
    // object_activation_changed() do no waking or enabling on unborn objects. An awake() that adds
    // a component to a child thus has it woken at once.
    std::vector<Object*> stack{&root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->born_ = true;
        for (Object* c : o->children_) stack.push_back(c);
    }
    root.refresh_hierarchy(!root.parent_ || root.parent_->active_in_hierarchy_);
    enable_subtree(root);
}

void Engine::birth_pending() {
    // An awake() may create more objects. They land in the emptied unborn_, not in the batch being
    // walked, and the loop runs again until none are left.
    while (!unborn_.empty()) {
        std::vector<Object*> batch;
        batch.swap(unborn_);
        for (Object* o : batch) {
            // born() does not take objects out of unborn_, so those born directly, or as part of
            // an ancestor's subtree earlier in this batch, are passed over here.
            if (o->born_ || o->dying_) continue;
            // Birth from the topmost unborn ancestor, so a subtree is born whole.
            Object* top = o;
            while (top->parent_ && !top->parent_->born_) top = top->parent_;
            born(*top);
        }
    }
}

void Engine::enable_subtree(Object& o) {
    // Callbacks may add components, so walk by index.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        // The component's own enabled flag is not tested: a disabled component on an active object
        // still wakes, and only on_enable waits. On an inactive object awake() is put off until
        // the object first becomes active.
        if (o.active_in_hierarchy_ && !c.awoken_ && !c.dying_) {
            // Set before the call, so that a nested pass over this object, started from inside
            // awake(), does not wake the component twice.
            c.awoken_ = true;
            guard(&c, "awake", [&] { c.awake(); });
        }
        // Activity is read afresh here. If awake() switched its own object off, the component is
        // not wanted live and on_enable is not called.
        refresh(*o.components_[i]);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) enable_subtree(*o.children_[i]);
}

// Expects the hierarchy flags to be up to date already; refresh() then calls on_disable on the
// components that were live, parents before children.
void Engine::disable_subtree(Object& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) refresh(*o.components_[i]);
    for (std::size_t i = 0; i < o.children_.size(); ++i) disable_subtree(*o.children_[i]);
}

void Engine::object_activation_changed(Object& o, bool was_active) {
    if (!o.born_) return;
    o.refresh_hierarchy(!o.parent_ || o.parent_->active_in_hierarchy_);
    // Only the effective state counts. Switching an object on under an inactive parent leaves it
    // false before and false after, so no callbacks run.
    if (o.active_in_hierarchy_ == was_active) return;
    if (o.active_in_hierarchy_)
        enable_subtree(o);
    else
        disable_subtree(o);
}

void Engine::component_added(Component& c) {
    ++structure_version_;
    if (c.is_script_) {
        // Scripts are listed even on unborn objects; the started_ test in each pass keeps them
        // from being called before their first frame.
        scripts_.push_back(static_cast<Script*>(&c));
        callers_dirty_ = true;
    }
    Object& o = c.object();
    if (!o.born_) return;
    if (o.active_in_hierarchy_ && !c.awoken_) {
        c.awoken_ = true;
        guard(&c, "awake", [&] { c.awake(); });
    }
    refresh(c);
}

void Engine::refresh(Component& c) {
    // A component is live when it is enabled, not dying, and on an object that is active together
    // with its ancestors. All three are folded into one flag, so on_enable and on_disable
    // alternate strictly whichever of them changed.
    bool want = c.enabled_ && !c.dying_ && c.owner_->active_in_hierarchy_;
    if (want == c.live_) return;
    // Stored before the callback. If on_enable() disables its own component, the nested refresh()
    // sees it live and runs on_disable(); with the old value it would see no change.
    c.live_ = want;
    if (want) {
        guard(&c, "on_enable", [&] { c.on_enable(); });
        if (c.is_script_) {
            auto& s = static_cast<Script&>(c);
            // first_frame() runs once in a script's life, so enabling it again does not queue it
            // again, and pending_start_ keeps it from standing in the queue twice.
            if (!s.started_ && !s.pending_start_) {
                s.pending_start_ = true;
                start_queue_.push_back(&s);
            }
        }
    } else {
        guard(&c, "on_disable", [&] { c.on_disable(); });
    }
}

// The copy stays unborn, so no callback runs while it is half built. Dying components and children
// are left out and the order of the rest is kept, which map_tree() relies on to pair by position.
Object& Engine::clone_tree(const Object& src, Object* parent) {
    Object& o = create(src.name_, parent);
    o.tag_ = src.tag_;
    o.active_self_ = src.active_self_;
    o.local_pos_ = src.local_pos_;
    o.local_rot_ = src.local_rot_;
    o.local_scale_ = src.local_scale_;
    for (const auto& c : src.components_) {
        if (c->dying_) continue;
        std::unique_ptr<Component> n = c->info_->clone(*c);
        init_component(*n, *c->info_);
        o.add_component(std::move(n));
    }
    for (Object* ch : src.children_)
        if (!ch->dying_) clone_tree(*ch, &o);
    return o;
}

namespace {
// Pairs each entity of a source subtree with its copy, so references inside
// the copied subtree point into the copy.
void map_tree(const Object& a, const Object& b, std::map<const Entity*, Entity*>& m) {
    m[&a] = const_cast<Object*>(&b);
    std::size_t nb = 0;
    for (const auto& c : a.components()) {
        // nb counts only what clone_tree() copied. With source components X, Y (destroyed) and Z,
        // the copy holds two: X pairs with index 0, Y is skipped, and Z pairs with index 1.
        if (c->destroyed()) continue;
        if (nb < b.components().size()) m[c.get()] = b.components()[nb].get();
        ++nb;
    }
    std::size_t i = 0;
    for (Object* ch : a.children()) {
        if (ch->destroyed()) continue;
        if (i < b.children().size()) map_tree(*ch, *b.children()[i], m);
        ++i;
    }
}

// A reference to something outside the copied subtree, or to nothing, is not found in the map and
// stays as it was cloned.
void remap_field(const FieldInfo& f, void* member, const std::map<const Entity*, Entity*>& m) {
    if (f.kind == FieldKind::ObjectRef) {
        auto* r = static_cast<Ref<Object>*>(member);
        auto it = m.find(r->get_or_null());
        if (it != m.end()) *r = Ref<Object>(static_cast<Object*>(it->second), r->field());
    } else if (f.kind == FieldKind::ComponentRef) {
        auto* r = static_cast<Ref<Component>*>(member);
        auto it = m.find(r->get_or_null());
        // Assigned through the field's own description, since the member is declared as a
        // reference to a particular component type that is not known here.
        if (it != m.end()) f.assign_component(member, static_cast<Component*>(it->second));
    } else if (f.kind == FieldKind::Calls) {
        for (OpCall& call : *static_cast<std::vector<OpCall>*>(member)) {
            auto it = m.find(call.target.get_or_null());
            if (it != m.end())
                call.target =
                    Ref<Component>(static_cast<Component*>(it->second), call.target.field());
        }
    } else if (f.kind == FieldKind::List && f.elem &&
               (f.elem->kind == FieldKind::ObjectRef || f.elem->kind == FieldKind::ComponentRef)) {
        // Every Ref<T> has the same layout, so element i is reached the same way.
        for (std::size_t i = 0;; ++i) {
            auto* items = static_cast<List<Ref<Object>>*>(member);
            if (i >= items->size()) break;
            remap_field(*f.elem, f.element(member, i), m);
        }
    }
}

void remap_tree(Object& o, const std::map<const Entity*, Entity*>& m) {
    for (auto& c : o.components())
        for (const auto& f : c->info().fields) remap_field(f, f.member(*c), m);
    for (Object* ch : o.children()) remap_tree(*ch, m);
}
}  // namespace

Object& Engine::copy(const Object& original, Vec3 position, Quat rotation) {
    Object& o = clone_tree(original, nullptr);
    std::map<const Entity*, Entity*> m;
    // Mapping needs the finished clone, as a component may refer to an object that comes later in
    // the tree. The references are redirected in a second walk.
    map_tree(original, o, m);
    remap_tree(o, m);
    // Set before born(), so that awake() and on_enable() already see the copy in its place. The
    // copy is a root, so its local position is its world position.
    o.set_local_position(position);
    o.set_local_rotation(rotation);
    born(o);
    return o;
}

void Engine::destroy(Object& o) {
    // The object goes on running until the end of the frame; asking again in the meantime adds no
    // second entry.
    if (!o.dying_ &&
        std::find(destroy_queue_.begin(), destroy_queue_.end(), &o) == destroy_queue_.end())
        destroy_queue_.push_back(&o);
}

void Engine::destroy(Component& c) {
    if (!c.dying_ && std::find(destroy_components_.begin(), destroy_components_.end(), &c) ==
                         destroy_components_.end())
        destroy_components_.push_back(&c);
}

void Engine::destroy_component_now(Component& c) {
    if (c.dying_) return;
    // Set before refresh(), which then finds the component unwanted and calls on_disable() if it
    // was live. on_destroy() follows, but only for a component that was ever woken.
    c.dying_ = true;
    ++structure_version_;
    refresh(c);
    if (c.awoken_) guard(&c, "on_destroy", [&] { c.on_destroy(); });
    if (c.is_script_) scheduler_.drop_owner(static_cast<Script&>(c));
    // Set for every component, not only scripts: the same flag starts the sweep in
    // apply_structural_changes() that frees the memory. Until then pointers to the component stay
    // valid.
    scripts_dirty_ = true;
}

void Engine::destroy_now(Object& o) {
    if (o.dying_) return;
    bool was = o.active_in_hierarchy_;
    std::vector<Object*> subtree{&o};
    // The list grows while it is walked, which gathers the subtree level by level, each parent
    // before its children.
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Object* c : subtree[i]->children_) subtree.push_back(c);
    // The whole subtree is marked before any callback, so find_path() and for_each_object() no
    // longer return any part of it to an on_disable() or on_destroy().
    for (Object* s : subtree) s->dying_ = true;
    ++structure_version_;
    o.refresh_hierarchy(false);
    // The entire subtree is disabled before the first on_destroy() runs. The refresh() in
    // destroy_component_now() then finds nothing left to switch off.
    if (was) disable_subtree(o);
    for (Object* s : subtree)
        for (std::size_t i = 0; i < s->components_.size(); ++i)
            destroy_component_now(*s->components_[i]);
    // Only the top object is unlinked; the links below it lie wholly within the dying subtree.
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    list.erase(std::remove(list.begin(), list.end(), &o), list.end());
    scripts_dirty_ = true;
}

void Engine::apply_structural_changes() {
    // on_disable() and on_destroy() may queue further destroys. These go into the emptied queues
    // and are handled in the next round, still within this frame.
    while (!destroy_components_.empty() || !destroy_queue_.empty()) {
        std::vector<Component*> comps;
        comps.swap(destroy_components_);
        for (Component* c : comps) destroy_component_now(*c);
        std::vector<Object*> objs;
        objs.swap(destroy_queue_);
        for (Object* o : objs) destroy_now(*o);
    }
    if (scripts_dirty_) {
        // The raw pointer lists are cleaned first, because their tests read dying_ from the
        // entries themselves. Freeing the components or objects earlier would leave those reads on
        // released memory.
        std::erase_if(scripts_, [](Script* s) { return s->dying_; });
        callers_dirty_ = true;
        std::erase_if(start_queue_, [](Script* s) { return s->dying_; });
        std::erase_if(unborn_, [](Object* o) { return o->dying_; });
        for (auto& o : objects_)
            std::erase_if(o->components_,
                          [](const std::unique_ptr<Component>& c) { return c->dying_; });
        std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return o->dying_; });
        scripts_dirty_ = false;
    }
    if (scene_pending_) {
        // Cleared first because unload_scene() calls back into this function, which would
        // otherwise start the load a second time. A load requested while the new scene is being
        // built stays pending until the end of the next frame.
        scene_pending_ = false;
        // Copied because a callback during the unload may call load_scene() and overwrite
        // pending_scene_.
        std::string name = pending_scene_;
        unload_scene();
        build_scene(name);
    }
}

const std::vector<Object*>& Engine::tagged(std::string_view tag) const {
    auto it = tagged_.find(tag);
    // A new entry has epoch 0 while tag_epoch_ starts at 1, so its first use fills it. A tag
    // nobody carries is cached too, as an empty list.
    if (it == tagged_.end()) it = tagged_.emplace(std::string(tag), Tagged{}).first;
    Tagged& t = it->second;
    if (t.epoch != tag_epoch_) {
        t.objects.clear();
        for (auto& o : objects_)
            if (o->active_in_hierarchy_ && o->tag_ == tag) t.objects.push_back(o.get());
        t.epoch = tag_epoch_;
    }
    return t.objects;
}

std::vector<Object*> Engine::find_with_tag(std::string_view tag) const {
    // Returns a copy, so the caller can change tags or activity while walking the result; the
    // cached list is refilled in place.
    return tagged(tag);
}

Object* Engine::find_one_with_tag(std::string_view tag) const {
    const std::vector<Object*>& found = tagged(tag);
    return found.empty() ? nullptr : found.front();
}

Object* Engine::find_path(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    const std::vector<Object*>* level = &roots_;
    Object* found = nullptr;
    std::size_t pos = 1;
    // For "/Canvas/Panel", 13 characters long, the first turn takes 6 characters from 1 and moves
    // pos to 8; the second takes 5 and moves it to 14, which ends the loop. A trailing slash looks
    // for a child with an empty name.
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        found = nullptr;
        for (Object* o : *level)
            if (!o->dying_ && o->name_ == part) {
                // The first living sibling with the name wins, and a later one of the same name is
                // not tried even if the rest of the path exists only there.
                found = o;
                break;
            }
        if (!found) return nullptr;
        level = &found->children_;
        pos = end + 1;
    }
    return found;
}

// ---------------------------------------------------------------- scenes

void Engine::register_scene(const std::string& name, SceneBuilder build) {
    // Registering a name again, in whatever case, replaces both the builder and the stored
    // spelling.
    for (auto& s : scenes_)
        if (iequals(s.name, name)) {
            s = {name, std::move(build)};
            return;
        }
    scenes_.push_back({name, std::move(build)});
}

bool Engine::has_scene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(),
                       [&](const SceneEntry& s) { return iequals(s.name, name); });
}

void Engine::load_scene(std::string_view name) {
    if (!has_scene(name)) {
        report_fault(nullptr, "load_scene", "no scene named '" + std::string(name) + "'");
        return;
    }
    // Several requests in one frame leave only the last name. An unknown name is reported above
    // and does not disturb an earlier request.
    pending_scene_ = std::string(name);
    scene_pending_ = true;
}

void Engine::load_scene_now(std::string_view name) {
    if (!has_scene(name)) {
        report_fault(nullptr, "load_scene", "no scene named '" + std::string(name) + "'");
        return;
    }
    // Frees the running scene's objects at once, so this must not be called from a callback of one
    // of them; load_scene() is the way from there.
    unload_scene();
    build_scene(std::string(name));
}

void Engine::unload_scene() {
    for (System* s : systems_) s->scene_unloading(*this);
    // Walks a copy, since destroy_now() erases each root from roots_.
    std::vector<Object*> roots = roots_;
    for (Object* o : roots) destroy_now(*o);
    for (Object* o : unborn_) o->dying_ = true;
    ++structure_version_;
    destroy_queue_.clear();
    destroy_components_.clear();
    scripts_dirty_ = true;
    scene_pending_ = false;
    bool pending = scene_pending_;
    apply_structural_changes();
    scene_pending_ = pending;
}

void Engine::build_scene(const std::string& name) {
    for (auto& s : scenes_) {
        if (!iequals(s.name, name)) continue;
        scene_name_ = s.name;
        journal_.event("scene").str("name", s.name).str("requested", name);
        // A builder that throws leaves the scene partly built: the objects made so far are still
        // born and the systems are still told of the scene.
        try {
            s.build(*this);
        } catch (const std::exception& e) {
            report_fault(nullptr, "load_scene", "building scene '" + s.name + "': " + e.what());
        }
        birth_pending();
        for (System* sys : systems_) sys->scene_loaded(*this);
        return;
    }
}

// ---------------------------------------------------------------- frame

void Engine::remove_system(System* s) {
    // Not to be called from a system's callback, because the frame walks systems_ directly and
    // erasing would invalidate that walk.
    std::erase(systems_, s);
}

void Engine::debug_log(std::string_view line) {
    log_.write(LogLevel::Debug, line);
    journal_.event("log").str("msg", line);
}

void Engine::report_fault(const Component* c, const char* what, std::string_view message) {
    ++faults_;
    // Without a component the fault is the engine's own, as in "fault in engine (load_scene): no
    // scene named 'x'".
    std::string where = c ? describe(*c) : std::string("engine");
    std::string line = "fault in " + where + " (" + what + "): " + std::string(message);
    log_.write(LogLevel::Error, line);
    auto ev = journal_.event("fault");
    if (c) ev.str("script", c->type_name()).str("path", c->object().path());
    ev.str("in", what).str("msg", message);
}

bool Engine::call(Component& c, const std::string& op, const OpArg& arg) {
    const OpInfo* info = c.info().op(op);
    if (!info) return false;
    // The result of guard() is not passed on: true means the operation exists, even if it threw
    // and was reported as a fault.
    guard(&c, op.c_str(), [&] { info->call(c, arg); });
    return true;
}

void Engine::refresh_callers() {
    if (!callers_dirty_) return;
    updaters_.clear();
    fixed_updaters_.clear();
    late_updaters_.clear();
    for (Script* s : scripts_) {
        // A script added without its class description gets every call.
        const ClassInfo* c = s->info_;
        if (!c || c->runs_update) updaters_.push_back(s);
        if (!c || c->runs_fixed_update) fixed_updaters_.push_back(s);
        if (!c || c->runs_late_update) late_updaters_.push_back(s);
    }
    callers_dirty_ = false;
}

// Each pass takes the scripts there are as it begins: one made during the
// pass gets its first call in the next.
void Engine::fixed_steps() {
    // What is left over carries into the next frame. With a 10000 us step and frames of 16667 us,
    // the first runs one step and keeps 6667; the next has 23334, runs two and keeps 3334.
    fixed_accum_us_ += clock_.game_dt_us();
    int steps = 0;
    while (fixed_accum_us_ >= cfg_.fixed_step_us && steps < cfg_.max_fixed_steps) {
        refresh_callers();
        std::size_t n = fixed_updaters_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Script* s = fixed_updaters_[i];
            // Fixed steps come before first frames, so a new script gets its first fixed_update()
            // no earlier than the frame after its first_frame().
            if (s->live_ && s->started_) guard(s, "fixed_update", [s] { s->fixed_update(); });
        }
        for (System* sys : systems_) guard(nullptr, "fixed_step", [&] { sys->fixed_step(*this); });
        fixed_accum_us_ -= cfg_.fixed_step_us;
        ++steps;
    }
    // At the limit whole steps are dropped and the fraction is kept. With a limit of 8, 105000 us
    // runs 8 steps, leaves 25000 and keeps 5000.
    if (steps == cfg_.max_fixed_steps) fixed_accum_us_ %= cfg_.fixed_step_us;
}

void Engine::run_first_frames() {
    // Scripts enabled by another script's first frame start in this frame too.
    for (int pass = 0; pass < 16 && !start_queue_.empty(); ++pass) {
        std::vector<Script*> batch;
        batch.swap(start_queue_);
        for (Script* s : batch) {
            // Cleared before the tests below, so that a script skipped for being disabled can be
            // queued again by refresh() when it is next enabled.
            s->pending_start_ = false;
            if (s->dying_ || s->started_) continue;
            if (!s->live_) {
                // Disabled again before its first frame: it starts when next enabled.
                continue;
            }
            s->started_ = true;
            guard(s, "first_frame", [s] { s->first_frame(); });
        }
    }
}

void Engine::run_updates() {
    refresh_callers();
    std::size_t n = updaters_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Script* s = updaters_[i];
        // Tested at the moment of the call, so a script disabled by an earlier one in the same
        // pass is skipped, while one merely queued for destruction still gets its update.
        if (s->live_ && s->started_) guard(s, "update", [s] { s->update(); });
    }
}

void Engine::run_late_updates() {
    // Updates and routines may have added scripts since the last pass. They are listed now but not
    // called, as their first_frame() is still to come.
    refresh_callers();
    std::size_t n = late_updaters_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Script* s = late_updaters_[i];
        if (s->live_ && s->started_) guard(s, "late_update", [s] { s->late_update(); });
    }
}

/// One frame, in the order of docs/frame.md.
void Engine::frame(int64_t real_dt_us) {
    // The first frame ignores its duration and runs at time zero, which also means it makes no
    // fixed steps.
    if (first_frame_done_) clock_.advance(real_dt_us);
    first_frame_done_ = true;
    // Objects created during the previous frame and not born directly join here, before input, so
    // this frame's passes can reach them.
    birth_pending();
    // 1. Input becomes UI events and control inputs.
    for (System* s : systems_) guard(nullptr, "input", [&] { s->input(*this); });
    // 2. Fixed steps: scripts, then physics with its trigger and contact events.
    fixed_steps();
    // 3. First frames, per-frame calls, routines and delayed calls.
    run_first_frames();
    run_updates();
    scheduler_.tick();
    // 4. After-frame calls.
    run_late_updates();
    for (System* s : systems_) guard(nullptr, "frame_end", [&] { s->frame_end(*this); });
    // 5. Structural changes: destroys, then a requested scene load.
    apply_structural_changes();
    input_.end_frame();
}

}  // namespace hl
