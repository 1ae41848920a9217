// Inside the scene loader: the checked object tree that a SceneFile keeps,
// and the passes that build, check and instantiate it.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/scene/json.h"
#include "platform/scene/scene.h"

namespace hl::scene {

/// A JSON pointer under construction, kept on the stack and turned into text
/// only when a message needs it.
class Ptr {
  public:
    explicit Ptr(const std::string& base) : base_(&base) {}
    Ptr(const Ptr& parent, std::string_view key) : parent_(&parent), key_(key) {}
    Ptr(const Ptr& parent, std::size_t index)
        : parent_(&parent), index_(static_cast<long long>(index)) {}
    std::string str() const;

  private:
    const Ptr* parent_ = nullptr;
    const std::string* base_ = nullptr;
    std::string_view key_;
    long long index_ = -1;
};

/// Appends one pointer token, escaped ("~" and "/").
void append_token(std::string& out, std::string_view token);
/// A value as a message shows it: "big", 3, true, an object, an array.
std::string describe_value(const Json& v);
/// A string as describe_value shows it: quoted, escaped, cut at 60 characters.
std::string describe_string(std::string_view s);
/// "did you mean "x"?" for the closest of `names`, or "".
std::string suggest(std::string_view wrong, const std::vector<std::string>& names);

class Problems;

// Readers of plain values: each checks the type, reports "expected ..., got
// ..." at `where` and returns false when the value does not fit.
bool read_bool(const Json& v, const Ptr& where, Problems& problems, bool& out);
bool read_int(const Json& v, const Ptr& where, Problems& problems, int& out);
bool read_float(const Json& v, const Ptr& where, Problems& problems, float& out);
bool read_string(const Json& v, const Ptr& where, Problems& problems, std::string& out);
/// Three numbers; `allow_two` also takes [x, y] with z = 0 (UI layout).
bool read_vec3(const Json& v, const Ptr& where, Problems& problems, Vec3& out,
               bool allow_two = false);
/// [r, g, b], [r, g, b, a] (0 to 1) or "#rrggbb" / "#rrggbbaa".
bool read_color(const Json& v, const Ptr& where, Problems& problems, Color& out);
/// Reports every key of `obj` that is not in `allowed`.
void check_keys(const Json& obj, const Ptr& where, Problems& problems,
                const std::vector<std::string>& allowed, const char* what);

/// Collects the messages of one file.
class Problems {
  public:
    Problems(std::string file, std::vector<SceneError>& out, std::size_t max)
        : file_(std::move(file)), out_(out), max_(max) {}
    void add(const Ptr& where, std::string message) { add(where.str(), std::move(message)); }
    void add(std::string pointer, std::string message);
    std::size_t count() const { return count_; }
    /// Writes the "and N more" line; call once at the end.
    void finish();
    const std::string& file() const { return file_; }

  private:
    std::string file_;
    std::vector<SceneError>& out_;
    std::size_t max_;
    std::size_t count_ = 0, dropped_ = 0;
    std::unordered_set<std::string> seen_;
};

/// One source of a component's properties: its entry in an object or in a
/// prefab, then the overrides of instances, later ones winning.
struct PropSource {
    const Json* obj;
    std::string ptr;
};

/// One property of a component, as checking found it: its value (the last
/// source's that gives the key) and what the class does with the key.
struct BoundProp {
    enum class Kind : std::uint8_t { Enabled, Key, Field, Unknown };
    const Json* value = nullptr;
    std::uint32_t source = 0;  // index into CompSpec::sources, for messages
    Kind kind = Kind::Unknown;
    union {
        const KeyInfo* key = nullptr;
        const FieldInfo* field;
    };
};

/// A value that names objects of the scene (a reference, a list of them, a
/// button's calls), its targets found once, when the file was checked.
struct Link {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    /// The target's node id; kNone for null.
    std::size_t node = kNone;
    /// A component reference or a call: the target's component, by index.
    std::size_t comp = 0;
    /// A call: the operation and its argument.
    std::string op;
    OpArg arg;
    /// A list's elements; a field of calls, one a call.
    std::vector<Link> items;
};

struct LinkProp {
    const FieldInfo* field = nullptr;
    Link value;
};

struct CompSpec {
    const ClassInfo* info = nullptr;
    std::vector<PropSource> sources;
    /// The merged properties in binding order, filled by check_components,
    /// so that each instantiate binds without merging or looking up again.
    std::vector<BoundProp> props;
    /// The component as its values make it, bound once a file checked clean
    /// (prepare_components): every property but those that name objects,
    /// which `links` holds resolved. Each instantiate copies it.
    std::unique_ptr<Component> prototype;
    std::vector<LinkProp> links;
};

struct Node {
    std::size_t id = 0;
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    Node* parent = nullptr;
    std::vector<Node*> children;
    std::vector<CompSpec> comps;
    /// JSON pointer of the description that named this object, for messages.
    std::string ptr;
    /// Children by name, built for nodes with many children.
    std::unordered_map<std::string_view, Node*> index;

    Node* child(std::string_view name) const;
    /// The object's path from the scene root, "/A/B".
    std::string path() const;
};

struct Impl {
    std::string file;
    std::string name;
    /// The parsed file, read until the file is prepared (and kept only on
    /// request). Object keys keep their order: an object's components are
    /// created, and its scripts run, in the order the file gives them.
    JsonDoc doc;
    bool doc_kept = true;
    SceneAssets assets;
    /// nodes[0] is the scene root, above the top-level objects; it is not
    /// instantiated. The others are in creation (pre-)order.
    std::deque<Node> nodes;
    std::size_t object_count = 0;
    /// Root of prefabs that no object uses, built only to be checked.
    Node* detached = nullptr;

    Node& root() { return nodes.front(); }
    const Node& root() const { return nodes.front(); }
    /// Resolves "/A/B" from the root, or ".", "./A", "../A" from `from`.
    /// Sets `why` when nothing is there.
    const Node* resolve(const Node* from, std::string_view path, std::string* why) const;
};

// The passes, in the order SceneFile::parse runs them.
bool read_json(std::string_view text, JsonDoc& doc, Problems& problems);
/// read_json without the fast parser: slower, and it names what is wrong.
bool read_json_checked(std::string_view text, JsonDoc& doc, Problems& problems);
void read_assets(const Json& doc, SceneAssets& assets, Problems& problems);
void build_tree(Impl& impl, Problems& problems, const SceneLoadOptions& options);
/// Checks every component's keys and records their properties for binding;
/// `contracts` also checks each class's scene contract (required fields
/// bound, lists with their fewest entries).
void check_components(Impl& impl, Problems& problems, bool contracts);
/// Builds every instantiated component's prototype and links, for a file
/// that checked clean. Runs where the file is parsed (a worker, in the
/// windowed game), so that an instantiate only copies and links.
void prepare_components(Impl& impl);
/// Frees the document and what points into it (each component's sources
/// and checked properties), which a prepared file no longer reads.
void drop_document(Impl& impl);
/// Links the components of `objects` (by node id) as their links say.
void bind_components(const Impl& impl, const std::vector<Object*>& objects);

/// Needs the document kept (SceneLoadOptions::keep_document).
void bind_from_document(const Impl& impl, const std::vector<Object*>& objects);

/// How instantiate makes components: copies of the prototypes, linked; or
/// made new and every property read from the kept document, as checking
/// reads it (what the prototypes must give, for tests).
enum class Build { Prototypes, FromDocument };
std::vector<Object*> instantiate(const Impl& impl, Engine& e, Build how);
/// The checked tree behind a scene file.
const Impl& impl_of(const SceneFile& file);

}  // namespace hl::scene
