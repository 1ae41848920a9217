// Scene objects, components and scripts.
//
// An object has a name, a tag, its own active flag, a transform (local
// position, rotation and scale under an optional parent, with ordered
// children) and components. A component is active when it is enabled and its
// object is active in the hierarchy; scripts receive the lifecycle calls that
// follow from that (see docs/frame.md).
//
// World values are cached: a local change or a new parent marks the object
// and its subtree stale, and the next read recomputes them from the parent's,
// so a still tree costs nothing to read. A read may thus write the cache:
// objects belong to the engine's thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace hl {

class Engine;
class Component;
class Script;

void init_component(Component& c, const ClassInfo& info);

/// Told when an object's world transform goes stale: its own local
/// transform, an ancestor's, or its parent changed. It is told once, at the
/// first such change after the transform was last read; reading it (say
/// `position()`) arms the next call. `moved` runs inside the change: it may
/// note the object, not change or read the tree.
class TransformWatcher {
  public:
    virtual void moved(Object& o) = 0;

  protected:
    ~TransformWatcher() = default;
};

class Object final : public Entity {
  public:
    Engine& engine() const { return *engine_; }

    const std::string& name() const { return name_; }
    void set_name(std::string n);
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t);
    /// Path from the scene root, as "/Canvas/Panel".
    std::string path() const;

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    /// Shows or hides the object and its children; scripts below it see
    /// enabled or disabled. Journaled as `active` when the flag changes on
    /// an object already born (building a scene journals nothing).
    void set_active(bool active);
    bool destroyed() const { return dying_; }

    // Transform. World values follow the parent chain.
    Vec3 local_position() const { return local_pos_; }
    Quat local_rotation() const { return local_rot_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(Vec3 p);
    void set_local_rotation(Quat q);
    void set_local_scale(Vec3 s);
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    /// Sets the world position; journaled as `move`.
    void set_position(Vec3 p);
    /// Sets the world position without a journal line (engine systems that
    /// move objects every step: physics, cameras).
    void set_position_quiet(Vec3 p);
    void set_rotation(Quat q);
    Vec3 forward() const { return rotation().rotate(Vec3::forward()); }
    Vec3 right() const { return rotation().rotate(Vec3::right()); }
    Vec3 up() const { return rotation().rotate(Vec3::up()); }
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    /// Tells `w` of this object's moves from now on (see TransformWatcher).
    void add_transform_watcher(TransformWatcher& w);
    void remove_transform_watcher(TransformWatcher& w);

    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return children_; }
    /// Child by index in order; raises a Fault when out of range.
    Object& child(long long index) const;
    int child_count() const { return static_cast<int>(children_.size()); }
    /// Moves the object under `parent` (nullptr for the scene root), keeping
    /// its world position and rotation when `keep_world` is set.
    void set_parent(Object* parent, bool keep_world = true);
    /// Index among its parent's (or the root's) children.
    int sibling_index() const;

    // Components.
    template <class T, class... Args>
    T& add(Args&&... args);
    Component& add_component(std::unique_ptr<Component> c);
    template <class T>
    T* get() const;
    /// The component of type T that this object must have; `what` names the
    /// field or the use it is wanted for. Without one it raises a Fault
    /// ("'/Path' has no Type (what)"), which the engine reports with the script
    /// at the callback or routine boundary (see fault.h).
    template <class T>
    T& require(std::string_view what) const;
    template <class T>
    std::vector<T*> get_all() const;
    /// First component of type T on this object or its descendants.
    template <class T>
    T* get_in_children(bool include_inactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() override;

  private:
    friend class Engine;
    friend class Component;
    explicit Object(Engine& e);
    template <class T>
    static T* as(Component* c);
    void refresh_hierarchy(bool parent_active);
    /// The local transform or the parent changed: the world values of this
    /// object and its subtree are stale.
    void world_changed();
    void refresh_world() const;

    Engine* engine_;
    std::string name_, tag_ = "Untagged";
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool born_ = false;
    bool dying_ = false;
    Vec3 local_pos_{}, local_scale_{1, 1, 1};
    Quat local_rot_{};
    // The world transform, valid while world_stale_ is clear. A stale
    // object's subtree is stale too, so marking stops at a stale object.
    mutable Vec3 world_pos_{}, world_scale_{1, 1, 1};
    mutable Quat world_rot_{};
    mutable bool world_stale_ = true;
    std::vector<TransformWatcher*> watchers_;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

class Component : public Entity {
  public:
    virtual ~Component();

    Object& object() const { return *owner_; }
    Engine& engine() const { return owner_->engine(); }
    const ClassInfo& info() const { return *info_; }
    const std::string& type_name() const { return info_->name; }

    bool enabled() const { return enabled_; }
    /// Enables or disables the component; a script sees on_enable or
    /// on_disable when its effective state changes.
    void set_enabled(bool e);
    /// Enabled, on an object active in the hierarchy.
    bool is_active() const { return live_; }
    bool destroyed() const { return dying_; }

    // Lifecycle, called by the engine.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

  protected:
    Component() = default;
    Component(const Component& o) : Entity(o), enabled_(o.enabled_) {}

  private:
    friend class Engine;
    friend class Object;
    template <class T>
    friend const ClassInfo& class_info();
    friend void init_component(Component& c, const ClassInfo& info);
    Object* owner_ = nullptr;
    const ClassInfo* info_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;
    bool dying_ = false;
    bool is_script_ = false;
};

/// What a contact reports: the other object and where they touched.
struct Collision {
    Ref<Object> other;
    Vec3 point;
    Vec3 normal;
    float impulse = 0;
};

class Clock;
class Prefs;
class Log;
class Input;

/// A game script: a component with per-frame calls, physics callbacks,
/// timed routines and delayed calls by operation name.
class Script : public Component {
  public:
    ~Script() override;

    /// Before the script's first per-frame call.
    virtual void first_frame() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void late_update() {}
    virtual void on_trigger_enter(Object& /*other*/) {}
    virtual void on_trigger_stay(Object& /*other*/) {}
    virtual void on_trigger_exit(Object& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*c*/) {}

    /// Starts a timed routine; its first step runs inside this call.
    void start(Routine r);
    /// Calls the operation `op` of this script `delay` seconds of game time
    /// from now.
    void invoke(const std::string& op, double delay);
    /// Cancels every pending delayed call of `op` on this script.
    void cancel_invoke(const std::string& op);
    /// Cancels every pending delayed call on this script.
    void cancel_invoke();
    bool is_invoking(const std::string& op) const;

    // Shortcuts to the engine's services.
    Clock& clock() const;
    Prefs& prefs() const;
    Input& input() const;
    /// Writes a line to the debug log (journaled as `log`).
    void log(std::string_view line) const;
    float delta_time() const;
    float time() const;

  protected:
    Script() = default;
    Script(const Script& o) : Component(o) {}

  private:
    friend class Engine;
    bool started_ = false;
    bool pending_start_ = false;
};

/// Label for faults: "Type on /path".
std::string describe(const Component& c);

namespace detail {
// Whether T overrides one of Script's per-frame calls: a class that declares
// none names Script's own member. One it cannot see counts as overridden.
template <class T>
constexpr bool runs_update() {
    if constexpr (requires { &T::update; })
        return !std::is_same_v<decltype(&T::update), decltype(&Script::update)>;
    return true;
}
template <class T>
constexpr bool runs_fixed_update() {
    if constexpr (requires { &T::fixed_update; })
        return !std::is_same_v<decltype(&T::fixed_update), decltype(&Script::fixed_update)>;
    return true;
}
template <class T>
constexpr bool runs_late_update() {
    if constexpr (requires { &T::late_update; })
        return !std::is_same_v<decltype(&T::late_update), decltype(&Script::late_update)>;
    return true;
}
}  // namespace detail

template <class T>
const ClassInfo& class_info() {
    static const ClassInfo info = [] {
        ClassInfo ci;
        ci.name = T::kTypeName;
        ci.is_script = std::is_base_of_v<Script, T>;
        if constexpr (std::is_base_of_v<Script, T>) {
            ci.runs_update = detail::runs_update<T>();
            ci.runs_fixed_update = detail::runs_fixed_update<T>();
            ci.runs_late_update = detail::runs_late_update<T>();
        }
        ci.create = [] {
            std::unique_ptr<Component> c = std::make_unique<T>();
            return c;
        };
        ci.clone = [](const Component& c) {
            std::unique_ptr<Component> n = std::make_unique<T>(static_cast<const T&>(c));
            return n;
        };
        ci.throw_null = [] { throw static_cast<T*>(nullptr); };
        Describe<T> d(ci);
        T::describe(d);
        return ci;
    }();
    return info;
}

/// Gives a fresh component its class and labels its Ref and List members.
void init_component(Component& c, const ClassInfo& info);

template <class T, class... Args>
T& Object::add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    init_component(ref, class_info<T>());
    add_component(std::move(c));
    return ref;
}

/// Whether `c` is a T. A class that cannot be derived from is recognised by
/// its class description, which costs a compare where a failed
/// dynamic_cast walks the class tree and compares type names.
template <class T>
T* Object::as(Component* c) {
    if constexpr (std::is_final_v<T>) {
        if (c->info_) return c->info_ == &class_info<T>() ? static_cast<T*>(c) : nullptr;
    }
    return dynamic_cast<T*>(c);
}

template <class T>
T* Object::get() const {
    for (auto& c : components_)
        if (!c->dying_)
            if (T* t = as<T>(c.get())) return t;
    return nullptr;
}

template <class T>
T& Object::require(std::string_view what) const {
    if (T* t = get<T>()) return *t;
    throw Fault("'" + path() + "' has no " + T::kTypeName + " (" + std::string(what) + ")");
}

template <class T>
std::vector<T*> Object::get_all() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->dying_)
            if (T* t = as<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* Object::get_in_children(bool include_inactive) const {
    if (T* t = get<T>()) return t;
    for (Object* ch : children_) {
        if (!include_inactive && !ch->active_self()) continue;
        if (T* t = ch->get_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
}

}  // namespace hl
