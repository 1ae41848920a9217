// Class descriptions: each component class says once, in its static
// `describe`, which fields a scene file may bind (by their scene names), what
// a scene must give them (its contract), which keys it reads itself, and
// which operations buttons, delayed calls and scenarios may call by name.
// The scene loader, --validate and the tests read these descriptions; none
// keeps a list of its own.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace hl {

class Component;
class Object;
class Script;
class Routine;
struct ClassInfo;

/// What a bindable member holds, which decides the value a scene gives it.
enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec3,
    Color,
    ObjectRef,
    ComponentRef,
    Asset,
    List,
    Calls
};
/// The kind as messages name what they expected: "an integer", "an object
/// path".
const char* field_kind_name(FieldKind k);

/// Argument of an operation called by name: none, a string, an int or a float.
using OpArg = std::variant<std::monostate, std::string, int, float>;
/// The argument an operation takes, checked where a scene binds a call.
enum class ArgKind { None, String, Int, Float };

/// An operation bound in a scene file (a button's click, a pointer event):
/// the component it is called on, "Operation" and its argument.
struct OpCall {
    /// Empty once the component is destroyed; calling then does nothing.
    Ref<Component> target;
    std::string op;
    OpArg arg;
};

/// One bindable field. `type` names the component class (ComponentRef) or the
/// asset kind (Asset). For a List, `elem` describes one element. The first
/// fields are the field's contract with scene files; the functions reach the
/// member in a component of the class.
struct FieldInfo {
    /// The scene name, which also labels faults raised through the field.
    std::string name;
    FieldKind kind = FieldKind::Int;
    /// ComponentRef: the class's scene name; Asset: "sound", "sprite", ...
    std::string type;
    /// List: one element (its name is the list's).
    std::shared_ptr<FieldInfo> elem;
    /// List: the fewest entries a scene must give.
    std::size_t min_count = 0;
    /// List: the objects it names must have distinct names (they become
    /// store keys).
    bool unique_names = false;
    /// Reference or asset: a scene must bind it to something, not leave it
    /// out or give null.
    bool required = false;
    /// The scripts fill it themselves; a scene need not give it.
    bool run_time = false;
    /// The member in a component of the class.
    std::function<void*(Component&)> member;
    /// Asset: sets and reads the asset's name.
    std::function<void(void* member, const std::string& name)> set_asset;
    std::function<const std::string&(const void* member)> asset_name;
    /// ComponentRef: assigns the component if it is of the right class.
    std::function<bool(void* member, Component* c)> assign_component;
    /// ComponentRef: whether a component of class `c` can fill the field (its
    /// class or one derived from it). Needs no component, so it is safe on
    /// any thread.
    std::function<bool(const ClassInfo& c)> accepts;
    /// List: resizes the list, counts and reaches its elements.
    std::function<void(void* member, std::size_t n)> resize;
    std::function<std::size_t(const void* member)> size;
    std::function<void*(void* member, std::size_t i)> element;
    /// Ref and List members: records the field name for fault messages.
    std::function<void(void* member, const char* name)> label;
};

/// One operation callable by name (buttons, delayed calls, scenarios).
struct OpInfo {
    /// The name scenes and delayed calls use ("Complete_Panel__").
    std::string name;
    ArgKind arg = ArgKind::None;
    /// Calls the operation on a component of the class; an argument of the
    /// wrong kind is replaced by the kind's default value.
    std::function<void(Component&, const OpArg&)> call;
};

/// A value of a scene file, as a class's own key reader sees it (see
/// `Describe::key`): JSON-shaped, and knowing its place in the file, so that
/// each problem it reports names the file and the JSON pointer.
class SceneValue {
  public:
    virtual ~SceneValue() = default;
    virtual bool is_object() const = 0;
    virtual bool is_array() const = 0;
    /// Entries of an array or an object; 0 for anything else.
    virtual std::size_t size() const = 0;
    /// Calls `f` with each entry of an object, in file order, or of an array
    /// (with an empty key).
    virtual void each(
        const std::function<void(const std::string& key, const SceneValue& v)>& f) const = 0;
    /// Calls `f` with the entry `key` of an object; false when there is none.
    virtual bool with(const std::string& key,
                      const std::function<void(const SceneValue& v)>& f) const = 0;
    /// Read the value as that type; on a mismatch, report "expected ..., got
    /// ..." here and return false, leaving `out` alone.
    virtual bool read(bool& out) const = 0;
    virtual bool read(float& out) const = 0;
    virtual bool read(std::string& out) const = 0;
    virtual bool read(Vec3& out) const = 0;
    /// Reports a problem with this value.
    virtual void problem(const std::string& message) const = 0;
    /// The value as messages show it: "big", 3, true, an object, an array.
    virtual std::string shown() const = 0;
    /// Reports every key of this object that is not in `allowed`; `what`
    /// names the object in the message ("a clip").
    virtual void only_keys(const std::vector<std::string>& allowed, const char* what) const = 0;
    /// Whether `path` names an object below the component's own; sets `why`
    /// when it does not.
    virtual bool below(const std::string& path, std::string* why) const = 0;
};

/// A key of a component entry that is not a field: the class reads its value
/// itself. `read` checks the value (reporting through it) and, when the
/// component is given, also sets it; the loader calls it without a component
/// to check a file and with one to build.
struct KeyInfo {
    /// The key as the scene writes it ("clips").
    std::string name;
    std::function<void(const SceneValue& v, Component* c)> read;
};

/// Everything the engine and the scene loader know of one component class,
/// built once by `class_info<T>()` from `T::describe` and never changed
/// after: safe to read from any thread.
struct ClassInfo {
    /// The class's scene name (`T::kTypeName`).
    std::string name;
    /// Derives from Script (gets per-frame calls, routines, delayed calls).
    bool is_script = false;
    /// Which of a script's per-frame calls the class overrides; the engine
    /// makes only those (the others do nothing).
    bool runs_update = false, runs_fixed_update = false, runs_late_update = false;
    /// A new component of the class, not yet on an object.
    std::function<std::unique_ptr<Component>()> create;
    /// A copy of a component of the class (prefab instances).
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    /// Throws a null pointer to the class, so that `FieldInfo::accepts` can
    /// ask the language whether it converts to a field's class without an
    /// instance.
    std::function<void()> throw_null;
    /// The bindable fields, in the order `describe` declares them.
    std::vector<FieldInfo> fields;
    /// The keys the class reads itself.
    std::vector<KeyInfo> keys;
    /// The operations callable by name, in declaration order.
    std::vector<OpInfo> ops;
    /// Work the class does once on a scene file's bound prototype of a
    /// component, where the file is parsed, so that every instance copied
    /// from it starts with the result (a mesh collider's collision tree).
    /// Reaches no engine: it may run on any thread. Empty for most classes.
    std::function<void(Component&)> prepare;

    /// The field, key or operation called `n`, or nullptr.
    const FieldInfo* field(const std::string& n) const;
    const KeyInfo* key(const std::string& n) const;
    const OpInfo* op(const std::string& n) const;
};

/// Asset types (sounds, sprites, fonts, materials) carry a kind and a name.
template <class T>
concept AssetType = requires(T a) {
    { T::kAssetKind } -> std::convertible_to<const char*>;
    a.name;
};

/// A class that can be a component on an object.
template <class T>
concept ComponentType = std::is_base_of_v<Component, T>;

namespace detail {
template <class T>
struct is_list : std::false_type {};
template <class T>
struct is_list<List<T>> : std::true_type {
    using elem = T;
};
template <class T>
struct is_ref : std::false_type {};
template <class T>
struct is_ref<Ref<T>> : std::true_type {
    using target = T;
};

template <class M>
void fill_kind(FieldInfo& f);

template <class M>
void fill_kind(FieldInfo& f) {
    if constexpr (std::is_same_v<M, bool>) {
        f.kind = FieldKind::Bool;
    } else if constexpr (std::is_same_v<M, int>) {
        f.kind = FieldKind::Int;
    } else if constexpr (std::is_same_v<M, float> || std::is_same_v<M, double>) {
        static_assert(std::is_same_v<M, float>, "bind numbers as float");
        f.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<M, std::string>) {
        f.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<M, Vec3>) {
        f.kind = FieldKind::Vec3;
    } else if constexpr (std::is_same_v<M, Color>) {
        f.kind = FieldKind::Color;
    } else if constexpr (AssetType<M>) {
        f.kind = FieldKind::Asset;
        f.type = M::kAssetKind;
        f.set_asset = [](void* m, const std::string& n) { static_cast<M*>(m)->name = n; };
        f.asset_name = [](const void* m) -> const std::string& {
            return static_cast<const M*>(m)->name;
        };
    } else if constexpr (is_ref<M>::value) {
        using T = typename is_ref<M>::target;
        f.label = [](void* m, const char* n) { static_cast<M*>(m)->set_field(n); };
        if constexpr (std::is_same_v<T, Object>) {
            f.kind = FieldKind::ObjectRef;
        } else {
            f.kind = FieldKind::ComponentRef;
            f.type = T::kTypeName;
            f.accepts = [](const ClassInfo& c) {
                // A thrown T'* is caught as T* exactly when T' derives from T.
                try {
                    c.throw_null();
                } catch (const T*) {
                    return true;
                } catch (...) {
                }
                return false;
            };
            f.assign_component = [](void* m, Component* c) {
                T* t = dynamic_cast<T*>(c);
                if (!t) return false;
                auto* r = static_cast<Ref<T>*>(m);
                *r = Ref<T>(t, r->field());
                return true;
            };
        }
    } else if constexpr (std::is_same_v<M, std::vector<OpCall>>) {
        f.kind = FieldKind::Calls;
    } else if constexpr (is_list<M>::value) {
        using E = typename is_list<M>::elem;
        f.kind = FieldKind::List;
        f.label = [](void* m, const char* n) { static_cast<M*>(m)->set_field(n); };
        f.elem = std::make_shared<FieldInfo>();
        f.elem->name = f.name;
        fill_kind<E>(*f.elem);
        f.resize = [](void* m, std::size_t n) { static_cast<M*>(m)->items().resize(n); };
        f.size = [](const void* m) { return static_cast<const M*>(m)->size(); };
        f.element = [](void* m, std::size_t i) -> void* { return &static_cast<M*>(m)->items()[i]; };
    } else {
        static_assert(sizeof(M) == 0, "this member type cannot be bound from a scene file");
    }
}

template <class... A>
struct only_arg {
    using type = void;
};
template <class A>
struct only_arg<A> {
    using type = std::decay_t<A>;
};

template <class A>
constexpr ArgKind arg_kind() {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, std::string>)
        return ArgKind::String;
    else if constexpr (std::is_same_v<D, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>)
        return ArgKind::Float;
    else
        static_assert(sizeof(A) == 0, "operations take no argument, a string, an int or a float");
}
}  // namespace detail

/// Starts `r` on the script `c` (an operation that returns a Routine).
void start_routine_on(Component& c, Routine&& r);

/// Builder handed to `T::describe`. Each call adds to the class's
/// description; `required`, `at_least`, `unique_names` and
/// `set_at_run_time` state the contract of the field declared just before,
/// and throw std::logic_error when there is none of the right kind (a fault
/// in the class, found the first time its description is built).
template <class T>
class Describe {
  public:
    /// Fills `info`, which `class_info<T>()` owns.
    explicit Describe(ClassInfo& info) : info_(info) {}

    /// Declares a bindable field under its scene name. The name also labels
    /// faults raised through the field.
    template <class M, class B>
    requires std::is_base_of_v<B, T> Describe& field(const char* name, M B::*member) {
        FieldInfo f;
        f.name = name;
        detail::fill_kind<M>(f);
        f.member = [member](Component& c) -> void* {
            return &(static_cast<B&>(static_cast<T&>(c)).*member);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// The list field declared last needs at least `n` entries in a scene;
    /// a scene that leaves it out or gives fewer fails to load.
    Describe& at_least(std::size_t n) {
        last_field(true).min_count = n;
        return *this;
    }
    /// The objects named by the list field declared last must have distinct
    /// names.
    Describe& unique_names() {
        last_field(true).unique_names = true;
        return *this;
    }
    /// The reference or asset field declared last must be bound: a scene that
    /// leaves it out or gives null fails to load.
    Describe& required() {
        FieldInfo& f = last_field(false);
        if (f.kind != FieldKind::ObjectRef && f.kind != FieldKind::ComponentRef &&
            f.kind != FieldKind::Asset)
            throw std::logic_error(info_.name + "." + f.name +
                                   ": required follows a reference or asset field");
        f.required = true;
        return *this;
    }
    /// The scripts fill the field declared last themselves; a scene need not
    /// give it.
    Describe& set_at_run_time() {
        last_field(false).run_time = true;
        return *this;
    }

    /// Declares a key of the class's scene entry that is not a field:
    /// `read(value, component)` checks the value, reporting through it, and
    /// sets the component when there is one (nullptr while a file is only
    /// checked).
    Describe& key(const char* name, void (*read)(const SceneValue& v, T* component)) {
        info_.keys.push_back(
            {name, [read](const SceneValue& v, Component* c) { read(v, static_cast<T*>(c)); }});
        return *this;
    }

    /// Declares the class's work on a scene file's prototype
    /// (ClassInfo::prepare).
    Describe& prepare(void (*fn)(T& prototype)) {
        info_.prepare = [fn](Component& c) { fn(static_cast<T&>(c)); };
        return *this;
    }

    /// Declares an operation callable by name. An operation that returns a
    /// Routine starts it on the script.
    template <class R, class... A>
    Describe& op(const char* name, R (T::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take at most one argument");
        OpInfo o;
        o.name = name;
        if constexpr (sizeof...(A) == 1) o.arg = detail::arg_kind<A...>();
        o.call = [fn](Component& c, const OpArg& arg) {
            T& t = static_cast<T&>(c);
            auto invoke = [&](auto&&... args) {
                if constexpr (std::is_same_v<R, Routine>)
                    start_routine_on(c, (t.*fn)(std::forward<decltype(args)>(args)...));
                else
                    (t.*fn)(std::forward<decltype(args)>(args)...);
            };
            if constexpr (sizeof...(A) == 0) {
                invoke();
            } else {
                using D = typename detail::only_arg<A...>::type;
                if (const D* v = std::get_if<D>(&arg))
                    invoke(*v);
                else
                    invoke(D{});
            }
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

  private:
    FieldInfo& last_field(bool list) {
        if (info_.fields.empty())
            throw std::logic_error(info_.name + ": a field's contract follows the field");
        if (list && info_.fields.back().kind != FieldKind::List)
            throw std::logic_error(info_.name + ": at_least and unique_names follow a list field");
        return info_.fields.back();
    }
    ClassInfo& info_;
};

/// The description of class T, built once from `T::describe` on first use
/// (thread-safe, as a function-local static) and the same object for the
/// rest of the program.
template <class T>
const ClassInfo& class_info();

/// Every class that scene files may name, by scene name. Each module
/// registers its own classes before any scene is parsed; parsing only reads
/// the registry, so it may run on another thread once registration is over.
/// Registering is not safe while a parse runs.
class Registry {
  public:
    /// The one registry of the program.
    static Registry& get();
    /// Makes T nameable in scene files; registering a class again, or another
    /// class under the same scene name, replaces the entry.
    template <class T>
    void add() {
        const ClassInfo& ci = class_info<T>();
        classes_[ci.name] = &ci;
    }
    /// The class a scene names `name`, or nullptr.
    const ClassInfo* find(const std::string& name) const {
        auto it = classes_.find(name);
        return it == classes_.end() ? nullptr : it->second;
    }
    /// Every registered class, by scene name.
    const std::map<std::string, const ClassInfo*>& all() const { return classes_; }

  private:
    std::map<std::string, const ClassInfo*> classes_;
};

}  // namespace hl
