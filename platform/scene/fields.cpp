// Component properties: each key of a component entry is checked against the
// field its class declares (docs/scenes.md lists the value forms) and, once
// every object exists, written into the component. One Binder does both, so
// what is checked is exactly what is bound.
#include <algorithm>
#include <stdexcept>

#include "platform/scene/scene_impl.h"

namespace hl::scene {

namespace {

/// The properties of a component, later sources (instance overrides)
/// replacing the values of earlier ones key by key, each with what its class
/// does with the key.
void merge_props(CompSpec& c) {
    // Rebuilding from empty means a second check of the same node does not double its properties.
    // The entries point at values inside the JSON document, so they are usable only while that
    // document is loaded.
    c.props.clear();
    for (std::uint32_t si = 0; si < c.sources.size(); ++si)
        for (const Json& v : *c.sources[si].obj) {
            // The search is by key over what earlier sources gave, and a replaced key keeps its
            // first position. With sources {a: 1, b: 2} and {b: 3}, the result is a = 1 from
            // source 0, then b = 3 from source 1.
            auto found = std::find_if(c.props.begin(), c.props.end(), [&](const BoundProp& p) {
                return p.value->key() == v.key();
            });
            if (found != c.props.end()) {
                // Kind, key reader and field depend on the key's name alone, so they stay as they
                // were. The source must change together with the value, because component() builds
                // the position shown in messages from it.
                found->value = &v;
                found->source = si;
                continue;
            }
            BoundProp p;
            p.value = &v;
            p.source = si;
            const std::string key(v.key());
            // The order decides who owns a name: "enabled" first, then the class's own key
            // readers, then its declared fields. A key reader therefore hides a field of the same
            // name.
            if (key == "enabled") {
                p.kind = BoundProp::Kind::Enabled;
            } else if (const KeyInfo* k = c.info->key(key)) {
                p.kind = BoundProp::Kind::Key;
                p.key = k;
            } else if (const FieldInfo* f = c.info->field(key)) {
                p.kind = BoundProp::Kind::Field;
                p.field = f;
            }
            // A key that matched nothing is still recorded here rather than dropped, since this
            // function has no way to report a problem.
            c.props.push_back(p);
        }
}

/// Whether a component of class `cls` can fill a reference field `f`.
bool compatible(const ClassInfo& cls, const FieldInfo& f) {
    // The exact class name is enough. Otherwise the field's own predicate decides, and it is
    // tested first because a field may have none.
    return cls.name == f.type || (f.accepts && f.accepts(cls));
}

// Lists the components of a node for messages in their stored order, for example "it has Image,
// Button".
std::string class_list(const Node& n) {
    if (n.comps.empty()) return "it has no components";
    std::string out = "it has ";
    for (std::size_t i = 0; i < n.comps.size(); ++i) {
        if (i) out += ", ";
        out += n.comps[i].info->name;
    }
    return out;
}

// Says in words what a field takes, for the "expected ..., got ..." messages. `allow_two` changes
// the Vec3 text alone and has to match what read_vec3() is told, or the message would contradict
// the check.
std::string expected_text(const FieldInfo& f, bool allow_two) {
    switch (f.kind) {
        case FieldKind::Vec3:
            return allow_two ? "an array of 2 or 3 numbers" : "an array of 3 numbers";
        case FieldKind::ObjectRef:
            return "an object path such as \"/Canvas/Panel\", or null";
        case FieldKind::ComponentRef:
            return "the path of an object with a " + f.type +
                   ", or {\"path\": ..., \"class\": ...}, or null";
        case FieldKind::Asset:
            return "the name of a " + f.type + " asset, or null";
        default:
            return field_kind_name(f.kind);
    }
}

// Gives the section under /assets that declares a kind of asset. Null means that a scene file has
// no section for the kind, which asset() reports with a different message. A kind added here also
// needs its branch in asset_names().
const char* asset_section(std::string_view kind) {
    if (kind == "sound") return "sounds";
    if (kind == "sprite") return "sprites";
    if (kind == "font") return "fonts";
    if (kind == "material") return "materials";
    if (kind == "mesh") return "meshes";
    return nullptr;
}

// Collects the names of a map of assets as candidates for suggest().
template <class Map>
std::vector<std::string> keys_of(const Map& m) {
    std::vector<std::string> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

/// A value of the file as a class's own key reader sees it.
class Value final : public SceneValue {
  public:
    // Everything is held by reference, the position included. each() and with() pass temporaries,
    // so a callback may use the value it receives during the call but must not keep it.
    Value(const Json& v, const Ptr& at, Problems& problems, const Impl& impl, const Node& node)
        : v_(v), at_(at), problems_(problems), impl_(impl), node_(node) {}

    bool is_object() const override { return v_.is_object(); }
    bool is_array() const override { return v_.is_array(); }
    // A scalar or null has size 0, so a reader can ask without testing the type first.
    std::size_t size() const override { return v_.is_object() || v_.is_array() ? v_.size() : 0; }
    void each(const std::function<void(const std::string&, const SceneValue&)>& f) const override {
        // Members of an object arrive with their key, elements of an array with an empty one. Any
        // other value calls nothing. The child's position is extended by key or index, so a
        // problem reported inside the callback points at the child.
        if (v_.is_object()) {
            for (auto it = v_.begin(); it != v_.end(); ++it)
                f(std::string(it->key()), Value(*it, Ptr(at_, it->key()), problems_, impl_, node_));
        } else if (v_.is_array()) {
            for (std::size_t i = 0; i < v_.size(); ++i)
                f("", Value(v_[i], Ptr(at_, i), problems_, impl_, node_));
        }
    }
    bool with(const std::string& key,
              const std::function<void(const SceneValue&)>& f) const override {
        // The result tells whether the key was there, not whether its value was good. When it is
        // false, `f` has not been called.
        if (!v_.is_object()) return false;
        auto it = v_.find(key);
        if (it == v_.end()) return false;
        f(Value(*it, Ptr(at_, key), problems_, impl_, node_));
        return true;
    }
    bool read(bool& out) const override { return read_bool(v_, at_, problems_, out); }
    bool read(float& out) const override { return read_float(v_, at_, problems_, out); }
    bool read(std::string& out) const override { return read_string(v_, at_, problems_, out); }
    bool read(Vec3& out) const override { return read_vec3(v_, at_, problems_, out); }
    void problem(const std::string& message) const override { problems_.add(at_, message); }
    std::string shown() const override { return describe_value(v_); }
    void only_keys(const std::vector<std::string>& allowed, const char* what) const override {
        check_keys(v_, at_, problems_, allowed, what);
    }
    bool below(const std::string& path, std::string* why) const override {
        // The "./" makes the path start at the node that owns the component: "Icon/Frame" is
        // looked up as "./Icon/Frame". Here `why` receives the reason and no problem is added, so
        // reporting is left to the caller.
        return impl_.resolve(&node_, "./" + path, why) != nullptr;
    }

  private:
    const Json& v_;
    const Ptr& at_;
    Problems& problems_;
    const Impl& impl_;
    const Node& node_;
};

// Walks the properties of components for three passes that differ in what is null. check() has no
// component, so it reads and reports without writing. bind() writes into live components.
// prepare() writes into a prototype and sets references aside as links. check() has to come first,
// because it fills the property lists that the other two read.
class Binder {
  public:
    /// Checks only when `objects` is null; binds into them otherwise.
    Binder(const Impl& impl, Problems& problems, const std::vector<Object*>* objects,
           bool contracts = false)
        : impl_(impl), problems_(problems), objects_(objects), contracts_(contracts) {}

    /// Checks the components of `n` and records their properties.
    void check(Node& n) {
        for (CompSpec& c : n.comps) {
            // The merge must come before component(), which walks the merged list and not the
            // sources.
            merge_props(c);
            component(n, c, nullptr);
            // A component without a source has no entry to point a message at, and
            // missing_fields() takes the last source without testing for one.
            if (contracts_ && !c.sources.empty()) missing_fields(c);
        }
    }

    /// Binds the recorded properties of `n` into its objects' components,
    /// reading each from the document.
    void bind(const Node& n) {
        // `objects_` is indexed by node id and must not be null here. A null entry stands for a
        // node that got no object, and its properties are skipped.
        Object* o = (*objects_)[n.id];
        if (!o) return;
        // Components are matched by index, so the object's components must be in the order of the
        // node's specs.
        for (std::size_t i = 0; i < n.comps.size(); ++i)
            component(n, n.comps[i], o->components()[i].get());
    }

    /// Makes the prototype of each component of `n`, bound with every
    /// property but those that name objects, which become its links.
    void prepare(Node& n) {
        for (CompSpec& c : n.comps) {
            c.prototype = c.info->create();
            init_component(*c.prototype, *c.info);
            // Cleared so that preparing again replaces the links instead of adding each of them a
            // second time.
            c.links.clear();
            component(n, c, c.prototype.get(), &c.links);
            // The class's hook runs once the plain properties are in place. References are still
            // unbound at this point, as they have gone to `links`, so the hook cannot rely on
            // them.
            if (c.info->prepare) c.info->prepare(*c.prototype);
        }
    }

  private:
    /// Binds or checks each property of `c` into `comp`; with `links`, a
    /// field that names objects is resolved into it instead.
    void component(const Node& n, const CompSpec& c, Component* comp,
                   std::vector<LinkProp>* links = nullptr) {
        // Vec3 fields of a RectTransform may be given as two numbers. The flag is set anew for
        // each component because one Binder serves many of them.
        allow_two_ = c.info->name == "RectTransform";
        for (const BoundProp& p : c.props) {
            // The position starts from the source that supplied the value, so a message about an
            // overridden key points at the override and not at the entry it replaced.
            Ptr base(c.sources[p.source].ptr);
            Ptr at(base, p.value->key());
            switch (p.kind) {
                case BoundProp::Kind::Enabled: {
                    bool e = true;
                    // The value is read, and a bad one reported, even with no component to write
                    // to. A failed read leaves the component's enabled state alone.
                    if (read_bool(*p.value, at, problems_, e) && comp) comp->set_enabled(e);
                    break;
                }
                case BoundProp::Kind::Key:
                    // During checking `comp` is null, so a class's key reader must still read and
                    // report but must not write through it.
                    p.key->read(Value(*p.value, at, problems_, impl_, n), comp);
                    break;
                case BoundProp::Kind::Field:
                    // With `links` set, a reference is resolved to indices and the null test is
                    // passed over. Otherwise bound() goes first, so a required field given as null
                    // yields its own message and field() never sees it.
                    if (links && names_objects(*p.field))
                        links->push_back({p.field, link(n, *p.field, *p.value)});
                    else if (bound(*p.field, *p.value, at, c.info->name))
                        field(n, *p.field, *p.value, at, comp ? p.field->member(*comp) : nullptr);
                    break;
                case BoundProp::Kind::Unknown:
                    unknown_field(*c.info, p.value->key(), at);
                    break;
            }
        }
    }

    /// Whether a field's value names objects of the scene, so that it binds
    /// only once they exist.
    static bool names_objects(const FieldInfo& f) {
        switch (f.kind) {
            case FieldKind::ObjectRef:
            case FieldKind::ComponentRef:
            case FieldKind::Calls:
                return true;
            // A list is judged by its elements, at whatever depth. A list of object references is
            // set aside as a whole, while a list of numbers is bound at once.
            case FieldKind::List:
                return names_objects(*f.elem);
            default:
                return false;
        }
    }

    /// The resolved form of a checked value of such a field.
    Link link(const Node& n, const FieldInfo& f, const Json& v) {
        // The value is taken as already checked, so keys are dereferenced without a test. Running
        // this on a value that failed the check would follow an end iterator or throw a Fault.
        Link out;
        switch (f.kind) {
            case FieldKind::ObjectRef:
                out.node = node_id(n, v);
                break;
            case FieldKind::ComponentRef: {
                const Json* path = &v;
                std::string cls;
                if (v.is_object()) {
                    // component_ref() has already refused an object without a "path", which is why
                    // the result of find() is not tested.
                    path = &*v.find("path");
                    if (auto c = v.find("class"); c != v.end()) cls = c->str();
                }
                out.node = node_id(n, *path);
                // A null path names no object, so there is no component to look for. apply() later
                // turns this link into an empty reference.
                if (out.node == Link::kNone) break;
                const Node& t = impl_.nodes[out.node];
                // The first component that fits wins. If the node has Image and Button, no class
                // is given and the field accepts Button, the link gets index 1. component_of()
                // uses that index on the live object, so both orders must agree.
                for (std::size_t i = 0; i < t.comps.size(); ++i)
                    if ((cls.empty() || t.comps[i].info->name == cls) &&
                        compatible(*t.comps[i].info, f)) {
                        out.comp = i;
                        return out;
                    }
                throw Fault("scene binding: " + t.path() + " has no " + f.type);
            }
            case FieldKind::List:
                // A null entry still produces an item, so item i of the link belongs to element i
                // of the array.
                for (std::size_t i = 0; i < v.size(); ++i)
                    out.items.push_back(link(n, *f.elem, v[i]));
                break;
            case FieldKind::Calls:
                for (std::size_t i = 0; i < v.size(); ++i) out.items.push_back(call_link(n, v[i]));
                break;
            default:
                break;
        }
        return out;
    }

    // Resolves one entry of a calls field to a node id, a component index, an operation name and a
    // parsed argument. It follows the same lookup as call(), which must have accepted the entry
    // before.
    Link call_link(const Node& n, const Json& c) {
        Link out;
        out.node = node_id(n, *c.find("target"));
        const std::string_view call_name = c.find("call")->str();
        // The name is split at the first dot, as in call(): "Menu.Open" gives class "Menu" and
        // operation "Open", and "Menu.Tab.Open" gives operation "Tab.Open".
        const auto dot = call_name.find('.');
        const std::string_view cls = call_name.substr(0, dot);
        out.op = std::string(call_name.substr(dot + 1));
        // The id is used as an index without a test for kNone, which holds because call() refuses
        // a null target.
        const Node& t = impl_.nodes[out.node];
        while (out.comp < t.comps.size() && t.comps[out.comp].info->name != cls) ++out.comp;
        if (out.comp == t.comps.size())
            throw Fault("scene binding: " + t.path() + " has no " + std::string(cls));
        Ptr at(n.ptr);
        // Parsing the argument now lets apply() work without the document. The operation is
        // dereferenced directly because call() has already found it. The position is just the
        // node's, since prepare_components() discards messages.
        call_arg(*t.comps[out.comp].info->op(out.op), std::string(call_name), c, at, out.arg);
        return out;
    }

    // Turns a path into an id, which indexes both the nodes and the vector of live objects. Null
    // gives kNone. A path that no longer resolves throws, because the check should have stopped
    // it.
    std::size_t node_id(const Node& n, const Json& path) const {
        if (path.is_null()) return Link::kNone;
        const Node* t = impl_.resolve(&n, path.str(), nullptr);
        if (!t) throw Fault("scene binding: no object at " + std::string(path.str()));
        return t->id;
    }

    /// Reports each required field and each list with a fewest count that
    /// the component's entry leaves out (null for a required one is
    /// reported where it is read).
    void missing_fields(const CompSpec& c) {
        // A missing key has no position of its own, so the message uses the last source's entry
        // with the field's name added.
        Ptr base(c.sources.back().ptr);
        for (const FieldInfo& f : c.info->fields) {
            if (!f.required && f.min_count == 0) continue;
            auto given = std::find_if(c.props.begin(), c.props.end(),
                                      [&](const BoundProp& p) { return p.value->key() == f.name; });
            // Being present in any source is enough here. A null value or a list that is too short
            // is left to bound() and list(), so one mistake does not give two messages.
            if (given != c.props.end()) continue;
            problems_.add(Ptr(base, f.name),
                          "missing: " + c.info->name + "." + f.name + " " + wanted(f));
        }
    }

    /// What a field's contract asks for, as messages say it.
    static std::string wanted(const FieldInfo& f) {
        // A list is worded by its fewest count: 1 gives "needs at least 1 entry", 2 gives "needs
        // at least 2 entries". Other kinds are worded by what they must be bound to.
        if (f.kind == FieldKind::List)
            return "needs at least " + std::to_string(f.min_count) +
                   (f.min_count == 1 ? " entry" : " entries");
        std::string what = f.kind == FieldKind::ObjectRef      ? "an object"
                           : f.kind == FieldKind::ComponentRef ? "an object with a " + f.type
                                                               : "a " + f.type + " asset";
        return "must be bound to " + what;
    }

    /// A required field given as null. False after a message.
    bool bound(const FieldInfo& f, const Json& v, const Ptr& at, const std::string& cls) {
        // Null passes when contracts are off or the field is optional, and then clears the
        // reference or the asset name further on.
        if (!contracts_ || !f.required || !v.is_null()) return true;
        problems_.add(at, cls + "." + f.name + " " + wanted(f) + ", not null");
        return false;
    }

    // Offers the same three groups of names that merge_props() looks through, both for the nearest
    // match and for the full list in the message.
    void unknown_field(const ClassInfo& info, std::string_view key, const Ptr& at) {
        std::vector<std::string> names{"enabled"};
        for (const auto& k : info.keys) names.push_back(k.name);
        for (const auto& f : info.fields) names.push_back(f.name);
        std::string list;
        for (const auto& n : names) {
            if (!list.empty()) list += ", ";
            list += n;
        }
        problems_.add(at, info.name + " has no field \"" + std::string(key) + "\"" +
                              suggest(key, names) + "; its fields are " + list);
    }

    // Reads one value by the field's kind. A null `member` means check only. Otherwise it must
    // point at storage of the type that belongs to the kind, because it is cast without a test.
    // False means that the value was refused.
    bool field(const Node& n, const FieldInfo& f, const Json& v, const Ptr& at, void* member) {
        switch (f.kind) {
            case FieldKind::Bool:
                return plain<bool>(v, at, member, read_bool);
            case FieldKind::Int:
                return plain<int>(v, at, member, read_int);
            case FieldKind::Float:
                return plain<float>(v, at, member, read_float);
            case FieldKind::String:
                return plain<std::string>(v, at, member, read_string);
            case FieldKind::Color:
                return plain<Color>(v, at, member, read_color);
            case FieldKind::Vec3: {
                Vec3 out;
                // Tested here so that a value of the wrong type gets the text of expected(), which
                // knows whether two numbers are allowed.
                if (!v.is_array()) return expected(f, v, at);
                if (!read_vec3(v, at, problems_, out, allow_two_)) return false;
                // Written after the whole array has been read, so a bad third number does not
                // leave a half-changed vector behind.
                if (member) *static_cast<Vec3*>(member) = out;
                return true;
            }
            case FieldKind::ObjectRef:
                return object_ref(n, f, v, at, member);
            case FieldKind::ComponentRef:
                return component_ref(n, f, v, at, member);
            case FieldKind::Asset:
                return asset(f, v, at, member);
            case FieldKind::List:
                return list(n, f, v, at, member);
            case FieldKind::Calls:
                return calls(n, v, at, member);
        }
        return false;
    }

    // Reads into a local first, so a value that fails to read leaves the member with what it had
    // before, usually the class's default.
    template <class T, class Read>
    bool plain(const Json& v, const Ptr& at, void* member, Read read) {
        T out{};
        if (!read(v, at, problems_, out)) return false;
        if (member) *static_cast<T*>(member) = std::move(out);
        return true;
    }

    // Returns false so that a caller can report and fail in one statement.
    bool expected(const FieldInfo& f, const Json& v, const Ptr& at) {
        problems_.add(at,
                      "expected " + expected_text(f, allow_two_) + ", got " + describe_value(v));
        return false;
    }

    /// The object a path names; null names none. False after a message.
    bool target(const Node& n, const Json& v, const Ptr& at, const Node*& out) {
        // Success has two forms: `out` set for a path, and `out` null for a null value. Callers
        // must test `out` before using it, and call() refuses the second form.
        out = nullptr;
        if (v.is_null()) return true;
        if (!v.is_string()) {
            problems_.add(
                at, "expected an object path such as \"/Canvas/Panel\", got " + describe_value(v));
            return false;
        }
        std::string_view path = v.str();
        std::string why;
        out = impl_.resolve(&n, path, &why);
        if (!out) problems_.add(at, "no object at \"" + std::string(path) + "\": " + why);
        return out != nullptr;
    }

    // Valid only while binding into live objects, since `objects_` is null in the other passes.
    Object* object_of(const Node& n) const { return (*objects_)[n.id]; }

    bool object_ref(const Node& n, const FieldInfo& f, const Json& v, const Ptr& at, void* member) {
        if (!v.is_null() && !v.is_string()) return expected(f, v, at);
        const Node* t;
        if (!target(n, v, at, t)) return false;
        if (member) {
            auto* r = static_cast<Ref<Object>*>(member);
            // The new reference takes over the field label of the old one, which assigning a
            // reference made from the object alone would not carry along.
            if (t)
                *r = Ref<Object>(object_of(*t), r->field());
            else
                r->reset();
        }
        return true;
    }

    bool component_ref(const Node& n, const FieldInfo& f, const Json& v, const Ptr& at,
                       void* member) {
        // Accepts a plain path, or an object with "path" and an optional "class". Both are brought
        // to the same pair, a path value and a class name that stays empty when none is asked for.
        const Json* path = &v;
        std::string cls;
        if (v.is_object()) {
            check_keys(v, at, problems_, {"path", "class"}, "a component reference");
            auto p = v.find("path");
            if (p == v.end()) {
                problems_.add(at, "a component reference needs a \"path\"");
                return false;
            }
            path = &*p;
            if (auto c = v.find("class");
                c != v.end() && !read_string(*c, Ptr(at, "class"), problems_, cls))
                return false;
        } else if (!v.is_null() && !v.is_string()) {
            return expected(f, v, at);
        }
        const Node* t;
        // In the object form a bad path is reported at the "path" key, in the short form at the
        // field itself.
        if (!target(n, *path, v.is_object() ? Ptr(at, "path") : at, t)) return false;
        if (!t) {
            if (member) static_cast<Ref<Component>*>(member)->reset();
            return true;
        }
        // A member means that live objects exist, so the component is taken from the object.
        // Without one, the node's specs are searched instead.
        if (member) return bind_component(*t, cls, f, member);
        return check_component(*t, cls, f, at);
    }

    bool check_component(const Node& t, const std::string& cls, const FieldInfo& f, const Ptr& at) {
        if (!cls.empty()) {
            // The class name is tested on its own before the node is searched, so a misspelt or
            // unsuitable class is reported at "class" and not as a missing component.
            const ClassInfo* ci = Registry::get().find(cls);
            if (!ci) {
                problems_.add(Ptr(at, "class"), "no component class \"" + cls + "\"");
                return false;
            }
            if (!compatible(*ci, f)) {
                problems_.add(Ptr(at, "class"),
                              "a " + cls + " cannot fill a field of type " + f.type);
                return false;
            }
        }
        // Without a class, any component that suits the field will do. With one, its name must
        // match as well.
        for (const CompSpec& c : t.comps)
            if ((cls.empty() || c.info->name == cls) && compatible(*c.info, f)) return true;
        problems_.add(at, "\"" + t.path() + "\" has no " + (cls.empty() ? f.type : cls) +
                              " component (" + class_list(t) + ")");
        return false;
    }

    // Looks through the live components in order and binds the first that the field's own assign
    // function takes. Finding none throws, since check_component() had found one among the specs.
    bool bind_component(const Node& t, const std::string& cls, const FieldInfo& f, void* member) {
        for (const auto& c : object_of(t)->components())
            if ((cls.empty() || c->type_name() == cls) && f.assign_component(member, c.get()))
                return true;
        throw Fault("scene binding: " + t.path() + " lost its " + f.type);
    }

    bool asset(const FieldInfo& f, const Json& v, const Ptr& at, void* member) {
        // Null leaves the name empty, and the member is then given that empty name. The test for a
        // declared asset is skipped for it.
        std::string name;
        if (!v.is_null()) {
            if (!v.is_string()) return expected(f, v, at);
            name = v.str();
        }
        // A file that is bound was checked: its names are declared.
        if (!member && !name.empty() && !impl_.assets.has(f.type, name)) {
            // A kind without a section cannot be declared at all, so advising the writer to
            // declare it would be useless.
            const char* section = asset_section(f.type);
            if (!section) {
                problems_.add(
                    at, "assets of kind \"" + f.type + "\" cannot be declared in a scene file");
                return false;
            }
            problems_.add(at, "no " + f.type + " named \"" + name +
                                  "\"; declare it under /assets/" + section +
                                  suggest(name, asset_names(f.type)));
            return false;
        }
        if (member) f.set_asset(member, name);
        return true;
    }

    // The last return serves "mesh". Kinds that asset_section() does not know have been turned
    // away by asset() before this is called.
    std::vector<std::string> asset_names(std::string_view kind) const {
        const SceneAssets& a = impl_.assets;
        if (kind == "sound") return keys_of(a.sounds);
        if (kind == "sprite") return keys_of(a.sprites);
        if (kind == "font") return keys_of(a.fonts);
        if (kind == "material") return keys_of(a.materials);
        return keys_of(a.meshes);
    }

    bool list(const Node& n, const FieldInfo& f, const Json& v, const Ptr& at, void* member) {
        if (!v.is_array()) {
            problems_.add(at, "expected an array of " + expected_text(*f.elem, allow_two_) +
                                  ", got " + describe_value(v));
            return false;
        }
        // The fewest count is enforced only with contracts on. An empty array is otherwise a valid
        // list.
        if (contracts_ && v.size() < f.min_count) {
            problems_.add(at, "expected at least " + std::to_string(f.min_count) +
                                  " entries, got " + std::to_string(v.size()));
            return false;
        }
        // The list gets its final size before pointers to its elements are taken, because a later
        // resize could move them.
        if (member) f.resize(member, v.size());
        bool ok = true;
        for (std::size_t i = 0; i < v.size(); ++i) {
            void* elem = member ? f.element(member, i) : nullptr;
            // field() stands before `ok` so that it runs for every entry. The other way round, the
            // first bad entry would hide problems in the rest.
            ok = field(n, *f.elem, v[i], Ptr(at, i), elem) && ok;
            if (elem && f.elem->label) f.elem->label(elem, f.name.c_str());
        }
        // Names are compared only while checking, and only when each entry was read without a
        // problem.
        if (ok && !member && f.unique_names) distinct_names(n, f, v, at);
        return ok;
    }

    void distinct_names(const Node& n, const FieldInfo& f, const Json& v, const Ptr& at) {
        std::unordered_map<std::string, std::size_t> first;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Entries may be plain paths or component references with a "path". Null entries are
            // passed over, so several of them do not clash.
            const Json& e = v[i].contains("path") ? *v[i].find("path") : v[i];
            if (!e.is_string()) continue;
            const Node* t = impl_.resolve(&n, e.str(), nullptr);
            if (!t) continue;
            // The object's name counts, not its path, so equally named objects under different
            // parents clash, as does one object listed twice. emplace() keeps the first index: if
            // entries 0, 2 and 3 share a name, the messages pair 0 with 2 and 0 with 3.
            auto [it, fresh] = first.emplace(t->name, i);
            if (!fresh)
                problems_.add(Ptr(at, i), "entries " + std::to_string(it->second) + " and " +
                                              std::to_string(i) + " are both named \"" + t->name +
                                              "\"; the objects of " + f.name +
                                              " need distinct names");
        }
    }

    bool calls(const Node& n, const Json& v, const Ptr& at, void* member) {
        if (!v.is_array()) {
            problems_.add(at,
                          "expected an array of calls {\"target\": \"/Path\", \"call\": "
                          "\"Class.Operation\"}, got " +
                              describe_value(v));
            return false;
        }
        auto* out = static_cast<std::vector<OpCall>*>(member);
        // Calls from the file replace those the component already had. Without this, binding would
        // add to them.
        if (out) out->clear();
        bool ok = true;
        for (std::size_t i = 0; i < v.size(); ++i) ok = call(n, v[i], Ptr(at, i), out) && ok;
        return ok;
    }

    // Checks one call step by step: its shape, target, name, component, operation and argument. It
    // stops at the first step that fails, since the later ones depend on it. With `out` it then
    // appends the bound call.
    bool call(const Node& n, const Json& c, const Ptr& at, std::vector<OpCall>* out) {
        if (!c.is_object()) {
            problems_.add(
                at, "expected a call {\"target\": \"/Path\", \"call\": \"Class.Operation\"}, got " +
                        describe_value(c));
            return false;
        }
        // An unexpected key is reported, but the rest of the call is still checked.
        check_keys(c, at, problems_, {"target", "call", "arg"}, "a call");
        auto tv = c.find("target");
        auto cv = c.find("call");
        if (tv == c.end() || cv == c.end()) {
            problems_.add(
                at, "a call needs a \"target\" (object path) and a \"call\" (\"Class.Operation\")");
            return false;
        }
        const Node* t;
        if (!target(n, *tv, Ptr(at, "target"), t)) return false;
        if (!t) {
            problems_.add(Ptr(at, "target"), "a call needs a target object, not null");
            return false;
        }
        std::string call_name;
        if (!read_string(*cv, Ptr(at, "call"), problems_, call_name)) return false;
        auto dot = call_name.find('.');
        // Both halves must have text, so "Open", ".Open" and "Menu." are all refused.
        if (dot == std::string::npos || dot == 0 || dot + 1 == call_name.size()) {
            problems_.add(Ptr(at, "call"),
                          "expected \"Class.Operation\", got " + describe_value(*cv));
            return false;
        }
        std::string cls = call_name.substr(0, dot), opname = call_name.substr(dot + 1);
        const CompSpec* comp = nullptr;
        // The class must match by exact name. The looser test of compatible() is not used for
        // calls.
        for (const CompSpec& cs : t->comps)
            if (cs.info->name == cls) {
                comp = &cs;
                break;
            }
        if (!comp) {
            problems_.add(Ptr(at, "call"), "\"" + t->path() + "\" has no " + cls + " component (" +
                                               class_list(*t) + ")");
            return false;
        }
        const OpInfo* op = comp->info->op(opname);
        if (!op) {
            std::vector<std::string> names;
            std::string list;
            for (const auto& o : comp->info->ops) {
                names.push_back(o.name);
                if (!list.empty()) list += ", ";
                list += o.name;
            }
            problems_.add(Ptr(at, "call"),
                          cls + " has no operation \"" + opname + "\"" + suggest(opname, names) +
                              (list.empty() ? "; it has none" : "; its operations are " + list));
            return false;
        }
        OpArg arg;
        // The argument is parsed in the checking pass too, where the result is dropped, so a bad
        // one is found before anything is built.
        if (!call_arg(*op, call_name, c, at, arg)) return false;
        if (out) {
            for (const auto& comp_ptr : object_of(*t)->components())
                if (comp_ptr->type_name() == cls) {
                    // The argument is moved, which is sound because the function returns straight
                    // after the first match.
                    out->push_back({Ref<Component>(comp_ptr.get()), opname, std::move(arg)});
                    return true;
                }
            throw Fault("scene binding: " + t->path() + " lost its " + cls);
        }
        return true;
    }

    // Reads the optional "arg" of a call. The operation's declared kind, not the look of the JSON
    // value, decides which type is stored in `arg`. For an operation without an argument `arg` is
    // left as it came.
    bool call_arg(const OpInfo& op, const std::string& call_name, const Json& c, const Ptr& at,
                  OpArg& arg) {
        auto av = c.find("arg");
        // An explicit null counts as not given: it is accepted by an operation that takes nothing
        // and reported as missing by the others.
        bool given = av != c.end() && !av->is_null();
        Ptr arg_at(at, "arg");
        switch (op.arg) {
            case ArgKind::None:
                if (given) {
                    problems_.add(arg_at, call_name + " takes no argument");
                    return false;
                }
                return true;
            case ArgKind::String: {
                std::string s;
                if (!given) return missing_arg(at, call_name, "a string");
                if (!read_string(*av, arg_at, problems_, s)) return false;
                arg = std::move(s);
                return true;
            }
            case ArgKind::Int: {
                int i = 0;
                if (!given) return missing_arg(at, call_name, "an integer");
                if (!read_int(*av, arg_at, problems_, i)) return false;
                arg = i;
                return true;
            }
            case ArgKind::Float: {
                float f = 0;
                if (!given) return missing_arg(at, call_name, "a number");
                if (!read_float(*av, arg_at, problems_, f)) return false;
                arg = f;
                return true;
            }
        }
        return false;
    }

    // The message is placed at the call itself, because there is no "arg" value to point at.
    bool missing_arg(const Ptr& at, const std::string& call_name, const char* what) {
        problems_.add(at, call_name + " takes " + what + "; give it as \"arg\"");
        return false;
    }

    const Impl& impl_;
    Problems& problems_;
    // Live objects by node id, or null when checking or preparing.
    const std::vector<Object*>* objects_;
    // Set by component() for the class at hand and read by the Vec3 reader and the texts of
    // messages.
    bool allow_two_ = false;
    // Whether required fields and fewest counts are enforced. The preparing and binding passes
    // leave it false.
    bool contracts_;
};

}  // namespace

// The first pass over the nodes. Besides reporting, it records the merged properties that
// prepare_components() and bind_from_document() read, so neither can do its work without it.
void check_components(Impl& impl, Problems& problems, bool contracts) {
    Binder b(impl, problems, nullptr, contracts);
    for (Node& n : impl.nodes) b.check(n);
}

void prepare_components(Impl& impl) {
    // Messages go to a local list that is thrown away, as check_components() has already given
    // them. A reference that does not resolve still surfaces as a Fault.
    std::vector<SceneError> sink;
    Problems quiet(impl.file, sink, 1);
    Binder b(impl, quiet, nullptr);
    // Unused prefabs, checked under the detached root, are never built.
    for (Node& n : impl.nodes)
        if (!impl.detached || n.id < impl.detached->id) b.prepare(n);
}

namespace {

// The link must name an object, since kNone is not a valid index, and that object must have been
// created.
Component& component_of(const std::vector<Object*>& objects, const Link& l) {
    return *objects[l.node]->components()[l.comp];
}

// The second half of link(): puts resolved indices into a member, given the live objects. It reads
// nothing from the document, so it also works after drop_document().
void apply(const FieldInfo& f, const Link& l, void* member, const std::vector<Object*>& objects) {
    switch (f.kind) {
        case FieldKind::ObjectRef: {
            auto* r = static_cast<Ref<Object>*>(member);
            if (l.node == Link::kNone)
                r->reset();
            else
                *r = Ref<Object>(objects[l.node], r->field());
            break;
        }
        case FieldKind::ComponentRef:
            if (l.node == Link::kNone)
                static_cast<Ref<Component>*>(member)->reset();
            else if (!f.assign_component(member, &component_of(objects, l)))
                throw Fault("scene binding: " + objects[l.node]->path() + " lost its " + f.type);
            break;
        case FieldKind::List:
            // As in Binder::list(), the size is set before element pointers are taken, and each
            // element is labelled with the list's name after it has been filled.
            f.resize(member, l.items.size());
            for (std::size_t i = 0; i < l.items.size(); ++i) {
                void* elem = f.element(member, i);
                apply(*f.elem, l.items[i], elem, objects);
                if (f.elem->label) f.elem->label(elem, f.name.c_str());
            }
            break;
        case FieldKind::Calls: {
            auto& out = *static_cast<std::vector<OpCall>*>(member);
            // Replaces the calls already there. The operation and argument are copied out of the
            // link, which stays intact for the next set of objects.
            out.clear();
            for (const Link& c : l.items)
                out.push_back({Ref<Component>(&component_of(objects, c)), c.op, c.arg});
            break;
        }
        // link() fills nothing in for other kinds, so there is nothing to apply.
        default:
            break;
    }
}

}  // namespace

// Connects the references of freshly made objects through the links that prepare() recorded. Plain
// values are not written here, as they belong to the prototypes. `objects` is indexed by node id,
// with null for a node that was not built.
void bind_components(const Impl& impl, const std::vector<Object*>& objects) {
    for (const Node& n : impl.nodes) {
        Object* o = objects[n.id];
        if (!o) continue;
        for (std::size_t i = 0; i < n.comps.size(); ++i) {
            // Matched by index, so the components must still be in the order of the specs.
            Component& comp = *o->components()[i];
            for (const LinkProp& l : n.comps[i].links)
                apply(*l.field, l.value, l.field->member(comp), objects);
        }
    }
}

// Frees what was needed only to read the file. Prototypes and links stay, so bind_components()
// goes on working, while bind_from_document() refuses from here on.
void drop_document(Impl& impl) {
    for (Node& n : impl.nodes)
        for (CompSpec& c : n.comps) {
            // Properties and sources point into the document, so they are emptied before it is
            // replaced.
            c.props = {};
            c.sources = {};
        }
    // Paths resolved when the file was prepared: the messages' pointers and
    // the children's name index go too.
    for (Node& n : impl.nodes) {
        n.ptr = {};
        n.index = {};
    }
    impl.doc = JsonDoc{};
    impl.doc_kept = false;
}

// Binds plain values and references together by reading the document again, without using links.
// It depends on the property lists from check_components() and on a document that has not been
// dropped.
void bind_from_document(const Impl& impl, const std::vector<Object*>& objects) {
    if (!impl.doc_kept) throw std::logic_error("scene binding: " + impl.file + " kept no document");
    std::vector<SceneError> sink;
    Problems quiet(impl.file, sink, 1);
    Binder b(impl, quiet, &objects);
    for (const Node& n : impl.nodes) b.bind(n);
}

}  // namespace hl::scene
