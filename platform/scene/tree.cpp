// The object tree of a scene file: objects, prefab instances expanded with
// their overrides, transforms, sibling names, and path resolution.
#include <algorithm>

#include "platform/scene/scene_impl.h"

namespace hl::scene {

namespace {

const std::vector<std::string> kTopKeys = {"scene", "assets", "prefabs", "objects", "comment"};
const std::vector<std::string> kObjectKeys = {"name",      "tag",        "active",
                                              "transform", "components", "children",
                                              "prefab",    "overrides",  "comment"};
const std::vector<std::string> kPlainKeys = {"name",       "tag",      "active", "transform",
                                             "components", "children", "comment"};
const std::vector<std::string> kTransformKeys = {"position", "rotation", "scale"};
// Bounds the recursion of build. Top-level objects have depth 0, and depth 64 is still accepted.
// Expanding a prefab takes a level as well: an instance at depth 3 builds its definition at depth
// 4.
constexpr int kMaxDepth = 64;

// Each refused name would be misread by Impl::resolve, which splits paths at "/" and gives ".",
// ".." and empty parts a meaning of their own.
bool valid_name(const std::string& n) {
    return !n.empty() && n.find('/') == std::string::npos && n != "." && n != "..";
}

// Builds impl_.nodes from the document by recursive descent. Values are layered onto a node in
// order: the prefab's definition, the instance's own keys, then overrides, each writing only the
// keys it gives. After a problem the walk goes on with what is left, so the tree may be incomplete
// when something was reported. Component entries keep pointers into the document, which has to
// stay in place while they are used.
class TreeBuilder {
  public:
    TreeBuilder(Impl& impl, Problems& problems, const SceneLoadOptions& options)
        : impl_(impl), problems_(problems), options_(options) {}

    void run() {
        const Json& doc = impl_.doc.root();
        static const std::string top;
        Ptr at(top);
        if (!doc.is_object()) {
            problems_.add(at, "expected an object with \"scene\" and \"objects\", got " +
                                  describe_value(doc));
            return;
        }
        check_keys(doc, at, problems_, kTopKeys, "a scene file");
        read_scene_name(doc, at);
        read_prefabs(doc, at);
        impl_.nodes.emplace_back();  // the scene root
        auto objects = doc.find("objects");
        if (objects == doc.end()) {
            problems_.add(at, "a scene needs \"objects\", an array of its top-level objects");
            return;
        }
        if (!objects->is_array()) {
            problems_.add(Ptr(at, "objects"),
                          "expected an array of objects, got " + describe_value(*objects));
            return;
        }
        for (std::size_t i = 0; i < objects->size(); ++i)
            build((*objects)[i], "/objects/" + std::to_string(i), &impl_.root(), 0, nullptr);
        // Counted before the unused prefabs add nodes that are not instantiated; the 1 is the
        // scene root.
        impl_.object_count = impl_.nodes.size() - 1;
        check_unused_prefabs();
        // Has to come last: overrides can rename objects and add children, and the index built
        // here holds views of the names.
        check_sibling_names();
    }

  private:
    void read_scene_name(const Json& doc, const Ptr& at) {
        auto s = doc.find("scene");
        if (s == doc.end()) {
            problems_.add(at, "a scene needs \"scene\", its name (as scripts load it)");
            return;
        }
        if (read_string(*s, Ptr(at, "scene"), problems_, impl_.name) && impl_.name.empty())
            problems_.add(Ptr(at, "scene"), "the scene name must not be empty");
    }

    void read_prefabs(const Json& doc, const Ptr& at) {
        auto p = doc.find("prefabs");
        if (p == doc.end()) return;
        if (!p->is_object()) {
            problems_.add(Ptr(at, "prefabs"),
                          "expected an object of prefabs by name, got " + describe_value(*p));
            return;
        }
        for (auto it = p->begin(); it != p->end(); ++it) {
            prefabs_[std::string(it->key())] = &*it;
            prefab_names_.emplace_back(it->key());
        }
    }

    // Appends a node and links it to its parent. A deque keeps its elements' addresses when it
    // grows at the end, so parent pointers, children lists and the references held further up the
    // recursion stay valid.
    Node* new_node(Node* parent, const std::string& ptr) {
        // nodes also holds the scene root, so with max_objects 3 the size is 4 after three objects
        // and the fourth is refused. Nodes built for unused prefabs count towards the limit too,
        // though object_count leaves them out.
        if (impl_.nodes.size() > options_.max_objects) {
            // Reported once. On the null return build does not go into the object's children,
            // which cuts short a scene whose prefabs multiply: five levels of ten instances each
            // would give 100000 objects at the last level.
            if (!overflow_)
                problems_.add(
                    ptr,
                    "the scene expands to more than " + std::to_string(options_.max_objects) +
                        " objects; check prefabs that contain many instances of other prefabs");
            overflow_ = true;
            return nullptr;
        }
        Node& n = impl_.nodes.emplace_back();
        n.id = impl_.nodes.size() - 1;
        n.parent = parent;
        n.ptr = ptr;
        parent->children.push_back(&n);
        return &n;
    }

    /// Builds the object `desc` under `parent`; `default_name` names a prefab
    /// whose definition gives no name.
    Node* build(const Json& desc, const std::string& ptr, Node* parent, int depth,
                const std::string* default_name) {
        Ptr at(ptr);
        if (depth > kMaxDepth) {
            problems_.add(at,
                          "objects are nested more than " + std::to_string(kMaxDepth) + " deep");
            return nullptr;
        }
        if (!desc.is_object()) {
            problems_.add(at, "expected an object, got " + describe_value(desc));
            return nullptr;
        }
        auto pf = desc.find("prefab");
        if (pf == desc.end()) {
            check_keys(desc, at, problems_, kPlainKeys, "an object");
            Node* n = new_node(parent, ptr);
            if (!n) return nullptr;
            // Set before apply, so that a "name" in the definition replaces it; a prefab "crate"
            // without one gives an object "crate".
            if (default_name) n->name = *default_name;
            apply(*n, desc, ptr, depth);
            if (n->name.empty() && !desc.contains("name"))
                problems_.add(at, "an object needs a \"name\"");
            return n;
        }
        check_keys(desc, at, problems_, kObjectKeys, "a prefab instance");
        Node* n = instantiate_prefab(*pf, Ptr(at, "prefab"), parent, depth);
        if (!n) return nullptr;
        // From here on, messages about this object point to the instance and not to the prefab's
        // definition; nodes that came from the definition below it keep their pointers into it.
        n->ptr = ptr;
        apply(*n, desc, ptr, depth);
        // Overrides come after the instance's own keys, so they win where both set a value and can
        // reach children the instance added.
        if (auto ov = desc.find("overrides"); ov != desc.end())
            apply_overrides(*n, *ov, Ptr(at, "overrides"), depth);
        return n;
    }

    // Expands the named prefab under parent and returns its top node, or null once the reason is
    // reported; build then skips the instance's own keys and overrides as well.
    Node* instantiate_prefab(const Json& name_value, const Ptr& at, Node* parent, int depth) {
        std::string name;
        if (!read_string(name_value, at, problems_, name)) return nullptr;
        auto def = prefabs_.find(name);
        if (def == prefabs_.end()) {
            problems_.add(
                at, "no prefab named \"" + name + "\" in /prefabs" + suggest(name, prefab_names_));
            return nullptr;
        }
        // stack_ holds the prefabs being expanded now, so using one twice side by side is allowed
        // and only a cycle is refused. When a contains b and b contains a, stack_ is a, b and the
        // message shows "a -> b -> a".
        if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
            std::string chain;
            for (const auto& s : stack_) chain += s + " -> ";
            problems_.add(at, "prefab \"" + name + "\" contains itself (" + chain + name + ")");
            return nullptr;
        }
        used_.insert(name);
        stack_.push_back(name);
        std::string def_ptr;
        append_token(def_ptr, "prefabs");
        append_token(def_ptr, name);
        Node* n = build(*def->second, def_ptr, parent, depth + 1, &def->first);
        stack_.pop_back();
        return n;
    }

    /// The keys an object and an override share.
    void apply(Node& n, const Json& desc, const std::string& ptr, int depth) {
        // Absent keys leave the node as it is, which lets an instance or override change one value
        // and keep the rest. Components merge by class and index, while children are added after
        // those already there.
        Ptr at(ptr);
        if (auto f = desc.find("name"); f != desc.end()) {
            std::string name;
            if (read_string(*f, Ptr(at, "name"), problems_, name)) {
                if (valid_name(name))
                    n.name = name;
                else
                    problems_.add(Ptr(at, "name"),
                                  "expected a name without \"/\" (and not \".\" or \"..\"), got " +
                                      describe_value(*f));
            }
        }
        if (auto f = desc.find("tag"); f != desc.end())
            read_string(*f, Ptr(at, "tag"), problems_, n.tag);
        if (auto f = desc.find("active"); f != desc.end())
            read_bool(*f, Ptr(at, "active"), problems_, n.active);
        if (auto f = desc.find("transform"); f != desc.end())
            read_transform(n, *f, Ptr(at, "transform"));
        if (auto f = desc.find("components"); f != desc.end())
            read_components(n, *f, ptr + "/components");
        if (auto f = desc.find("children"); f != desc.end()) {
            if (!f->is_array()) {
                problems_.add(Ptr(at, "children"),
                              "expected an array of objects, got " + describe_value(*f));
                return;
            }
            for (std::size_t i = 0; i < f->size(); ++i)
                build((*f)[i], ptr + "/children/" + std::to_string(i), &n, depth + 1, nullptr);
        }
    }

    // Applies the entries in document order. An entry can rename its target, and later keys then
    // have to use the new name.
    void apply_overrides(Node& instance, const Json& ov, const Ptr& at, int depth) {
        if (!ov.is_object()) {
            problems_.add(at, "expected an object of overrides by path inside the instance, got " +
                                  describe_value(ov));
            return;
        }
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            Ptr op(at, it->key());
            std::string why;
            // The "./" makes the key relative to the instance: "Turret/Barrel" becomes
            // "./Turret/Barrel", "." or an empty key means the instance itself, and a key that
            // starts with "/" fails for its empty part.
            const Node* target = impl_.resolve(&instance, "./" + std::string(it->key()), &why);
            if (!target) {
                problems_.add(op, "no object at \"" + std::string(it->key()) +
                                      "\" inside this prefab instance: " + why);
                continue;
            }
            // The path may climb out with "..", so the target's ancestors are walked until the
            // instance is met; reaching null means the target lies elsewhere.
            const Node* up = target;
            while (up && up != &instance) up = up->parent;
            if (!up) {
                problems_.add(op, "\"" + std::string(it->key()) +
                                      "\" leads out of this prefab instance; overrides reach only "
                                      "its own objects");
                continue;
            }
            if (!it->is_object()) {
                problems_.add(op, "expected an object, got " + describe_value(*it));
                continue;
            }
            check_keys(*it, op, problems_, kPlainKeys, "an override");
            apply(const_cast<Node&>(*target), *it, op.str(), depth + 1);
        }
    }

    void read_transform(Node& n, const Json& t, const Ptr& at) {
        if (!t.is_object()) {
            problems_.add(at, "expected an object with position, rotation and scale, got " +
                                  describe_value(t));
            return;
        }
        check_keys(t, at, problems_, kTransformKeys, "a transform");
        if (auto f = t.find("position"); f != t.end())
            read_vec3(*f, Ptr(at, "position"), problems_, n.position);
        if (auto f = t.find("rotation"); f != t.end()) read_rotation(n, *f, Ptr(at, "rotation"));
        // A single number scales all axes alike, 2 giving {2, 2, 2}; s has no value until
        // read_float succeeds.
        if (auto f = t.find("scale"); f != t.end()) {
            float s;
            if (f->is_number()) {
                if (read_float(*f, Ptr(at, "scale"), problems_, s)) n.scale = {s, s, s};
            } else if (!f->is_array()) {
                problems_.add(Ptr(at, "scale"), "expected a number or an array of 3 numbers, got " +
                                                    describe_value(*f));
            } else {
                read_vec3(*f, Ptr(at, "scale"), problems_, n.scale);
            }
        }
    }

    void read_rotation(Node& n, const Json& r, const Ptr& at) {
        if (!r.is_array() || (r.size() != 3 && r.size() != 4)) {
            problems_.add(
                at,
                "expected euler angles in degrees [x, y, z] or a quaternion [x, y, z, w], got " +
                    describe_value(r));
            return;
        }
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < r.size(); ++i)
            if (!read_float(r[i], Ptr(at, i), problems_, c[i])) return;
        if (r.size() == 3) {
            n.rotation = Quat::euler_deg(c[0], c[1], c[2]);
            return;
        }
        Quat q{c[0], c[1], c[2], c[3]};
        // This is the squared length, so the bound is a length of 1e-6. [0, 0, 0, 1e-7] has 1e-14
        // and is refused, since so short a quaternion gives no reliable direction to normalize.
        if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1e-12f) {
            problems_.add(at,
                          "a quaternion of length 0 is no rotation; the identity is [0, 0, 0, 1]");
            return;
        }
        n.rotation = q.normalized();
    }

    void read_components(Node& n, const Json& comps, const std::string& ptr) {
        Ptr at(ptr);
        if (!comps.is_object()) {
            problems_.add(
                at, "expected an object of components by class name, got " + describe_value(comps));
            return;
        }
        for (auto it = comps.begin(); it != comps.end(); ++it) {
            Ptr cp(at, it->key());
            const ClassInfo* info = Registry::get().find(std::string(it->key()));
            if (!info) {
                problems_.add(cp, "no component class \"" + std::string(it->key()) + "\"" +
                                      suggest(it->key(), class_names()));
                continue;
            }
            const Json& v = *it;
            if (v.is_object()) {
                add_source(n, *info, 0, v, cp.str());
            } else if (v.is_array()) {
                // The position in the array picks the component: in an override, the second
                // element goes to the object's second component of that class.
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (v[i].is_object())
                        add_source(n, *info, i, v[i], Ptr(cp, i).str());
                    else
                        problems_.add(Ptr(cp, i), "expected an object of properties, got " +
                                                      describe_value(v[i]));
                }
            } else {
                problems_.add(
                    cp, "expected an object of properties (or an array of them, for several " +
                            std::string(it->key()) + " components), got " + describe_value(v));
            }
        }
    }

    /// Adds properties to the k-th component of class `info` on `n`, which
    /// the override makes when the object has no such component yet.
    void add_source(Node& n, const ClassInfo& info, std::size_t k, const Json& obj,
                    std::string ptr) {
        // seen counts only components of this class, as && skips the increment for others. With
        // components A, B, A and k = 1, the first A raises seen to 1 and the second A matches.
        std::size_t seen = 0;
        for (CompSpec& c : n.comps)
            if (c.info == &info && seen++ == k) {
                c.sources.push_back({&obj, std::move(ptr)});
                return;
            }
        // New components go at the end, so those from a prefab stay ahead of the ones its instance
        // adds.
        n.comps.push_back({&info, {{&obj, std::move(ptr)}}, {}, {}, {}});
    }

    const std::vector<std::string>& class_names() {
        if (class_names_.empty())
            for (const auto& [name, info] : Registry::get().all()) class_names_.push_back(name);
        return class_names_;
    }

    /// A prefab no object uses is still checked, built under a root of its
    /// own that is never instantiated.
    void check_unused_prefabs() {
        for (const auto& name : prefab_names_) {
            // used_ grows while this loop runs: a prefab contained in an unused one that was built
            // earlier has been checked with it and is skipped.
            if (used_.count(name) || overflow_) continue;
            if (!impl_.detached) {
                impl_.detached = &impl_.nodes.emplace_back();
                impl_.detached->id = impl_.nodes.size() - 1;
            }
            std::string def_ptr;
            append_token(def_ptr, "prefabs");
            append_token(def_ptr, name);
            // Pushed here because build is called without instantiate_prefab; otherwise a prefab
            // that contains itself would be expanded once more before the cycle is seen.
            stack_.push_back(name);
            build(*prefabs_[name], def_ptr, impl_.detached, 0, &name);
            stack_.pop_back();
        }
    }

    void check_sibling_names() {
        for (Node& n : impl_.nodes) {
            // Unused prefabs hang side by side under the detached root.
            if (&n == impl_.detached) continue;
            // With up to 8 children at most 28 pairs are compared, and no index is built. The
            // break reports each child once, against its earliest namesake.
            if (n.children.size() <= 8) {
                for (std::size_t i = 1; i < n.children.size(); ++i)
                    for (std::size_t j = 0; j < i; ++j)
                        if (n.children[i]->name == n.children[j]->name) {
                            duplicate(*n.children[i], *n.children[j]);
                            break;
                        }
                continue;
            }
            n.index.reserve(n.children.size());
            for (Node* c : n.children) {
                // emplace keeps the first child of a name, as the scan in Node::child does. The
                // keys are views into the nodes' own strings, so names must not change from here
                // on.
                auto [it, fresh] = n.index.emplace(c->name, c);
                if (!fresh) duplicate(*c, *it->second);
            }
        }
    }

    void duplicate(const Node& later, const Node& earlier) {
        if (later.name.empty()) return;  // reported as a missing name
        problems_.add(later.ptr + "/name",
                      "\"" + later.name + "\" is also the name of an earlier sibling (" +
                          earlier.ptr +
                          "); siblings need distinct names, since paths name objects");
    }

    Impl& impl_;
    Problems& problems_;
    const SceneLoadOptions& options_;
    std::unordered_map<std::string, const Json*> prefabs_;
    std::vector<std::string> prefab_names_;
    std::vector<std::string> stack_;
    std::unordered_set<std::string> used_;
    std::vector<std::string> class_names_;
    bool overflow_ = false;
};

}  // namespace

void build_tree(Impl& impl, Problems& problems, const SceneLoadOptions& options) {
    TreeBuilder(impl, problems, options).run();
}

// Without an index, as while overrides are being resolved, the children are scanned, so a rename
// is seen at once.
Node* Node::child(std::string_view n) const {
    if (!index.empty()) {
        auto it = index.find(n);
        return it == index.end() ? nullptr : it->second;
    }
    for (Node* c : children)
        if (c->name == n) return c;
    return nullptr;
}

// A root has no parent and gives "", so B under A under the scene root becomes "/A/B".
std::string Node::path() const {
    if (!parent) return "";
    return parent->path() + "/" + name;
}

// Walks one part at a time. For "/A/B" it starts at the root with pos 1, takes "A", then "B" with
// end at 4, and pos 5 ends the loop. A caller that wants no message can pass null for why.
const Node* Impl::resolve(const Node* from, std::string_view path, std::string* why) const {
    auto fail = [&](std::string msg) -> const Node* {
        if (why) *why = std::move(msg);
        return nullptr;
    };
    if (path.empty()) return fail("the path is empty");
    const Node* cur = from;
    std::size_t pos = 0;
    if (path[0] == '/') {
        cur = &root();
        pos = 1;
    }
    if (!cur) return fail("a relative path needs an object to start from");
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        pos = end + 1;
        // An empty last part is let through once an object was reached, so "/A/" names A, while
        // "/" alone and "A//B" fail.
        if (part == "." || (part.empty() && end == path.size() && cur != &root())) continue;
        if (part == "..") {
            if (!cur->parent) return fail("\"..\" goes above the scene root");
            cur = cur->parent;
            continue;
        }
        if (part.empty()) return fail("the path has an empty part");
        const Node* next = cur->child(part);
        if (!next) {
            std::vector<std::string> names;
            for (const Node* c : cur->children) names.push_back(c->name);
            std::string where = cur == &root() ? "the scene root" : "\"" + cur->path() + "\"";
            return fail(where + " has no child \"" + std::string(part) + "\"" +
                        suggest(part, names));
        }
        cur = next;
    }
    // A path such as "/A/.." ends at the scene root, which is not instantiated and so cannot be a
    // target.
    if (cur == &root()) return fail("the path names no object");
    return cur;
}

}  // namespace hl::scene
