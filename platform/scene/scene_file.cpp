/*
 * Turns scene JSON into a checked SceneFile and creates its objects in an engine. Parsing runs its
 * passes over one shared Impl: read the JSON, collect assets, build the node tree, check
 * components and, if nothing was reported, prepare prototypes. Instantiation walks that tree,
 * making objects and components first and linking references once the targets exist. The free
 * loading functions do both steps and throw on failure, while the library keeps parsed files by
 * name and registers them with the engine, which can then create a scene again without parsing it.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/core/files.h"
#include "platform/scene/scene_impl.h"

namespace hl {

std::string SceneError::text() const {
    std::string out = file + ": ";
    if (!pointer.empty()) out += pointer + ": ";
    return out + message;
}

namespace {

/// Reports each asset file that, links resolved, leads out of `root`; paths
/// refused from their text alone were reported when they were read.
template <class Table>
void check_asset_files(const scene::Json& doc, const char* kind, const Table& table,
                       const std::filesystem::path& root, scene::Problems& problems) {
    for (const auto& [name, asset] : table) {
        if (!outside_path_reason(asset.file).empty()) continue;
        std::string why;
        if (resolve_beneath(root, asset.file, &why)) continue;
        std::string at = std::string("/assets/") + kind;
        scene::append_token(at, name);
        // The pointer goes on to the "file" key only if the entry was written as an object, as in
        // "/assets/sprites/hero/file"; otherwise it stops at "/assets/sprites/hero", so that it
        // names a value the document has.
        bool object = false;
        if (auto a = doc.find("assets"); a != doc.end() && a->is_object())
            if (auto k = a->find(kind); k != a->end() && k->is_object())
                if (auto n = k->find(name); n != k->end()) object = n->is_object();
        if (object) at += "/file";
        problems.add(at,
                     "the file \"" + asset.file + "\" is not inside the content folder: " + why);
    }
}

std::string join_errors(const std::vector<SceneError>& errors) {
    std::string out;
    for (const auto& e : errors) {
        if (!out.empty()) out += '\n';
        out += e.text();
    }
    return out;
}
}  // namespace

// The base is initialized before errors_, so join_errors reads the vector before it is moved from.
SceneFileError::SceneFileError(std::vector<SceneError> errors)
    : std::runtime_error(join_errors(errors)), errors_(std::move(errors)) {}

// Kinds are singular here, while the document's tables are plural ("sprite" against "sprites"); an
// unknown kind gives false, just as a missing name does.
bool SceneAssets::has(std::string_view kind, const std::string& name) const {
    if (kind == "sound") return sounds.count(name) != 0;
    if (kind == "sprite") return sprites.count(name) != 0;
    if (kind == "font") return fonts.count(name) != 0;
    if (kind == "material") return materials.count(name) != 0;
    if (kind == "mesh") return meshes.count(name) != 0;
    return false;
}

struct SceneFile::Impl : scene::Impl {};

SceneFile::SceneFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SceneFile::~SceneFile() = default;

// Returns null if this file had any problem. Messages are appended to errors, but the result
// depends on the count in problems, so entries the caller's vector already holds do not make a
// good file fail.
std::shared_ptr<const SceneFile> SceneFile::parse(std::string_view text, const std::string& file,
                                                  std::vector<SceneError>& errors,
                                                  const SceneLoadOptions& options) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    scene::Problems problems(file, errors, options.max_errors);
    // Each pass runs even after problems in an earlier one, so that one
    // validation lists everything there is to fix.
    if (scene::read_json(text, impl->doc, problems)) {
        const scene::Json& doc = impl->doc.root();
        if (doc.is_object()) {
            scene::read_assets(doc, impl->assets, problems);
            if (!options.asset_root.empty()) {
                check_asset_files(doc, "sounds", impl->assets.sounds, options.asset_root, problems);
                check_asset_files(doc, "sprites", impl->assets.sprites, options.asset_root,
                                  problems);
                check_asset_files(doc, "fonts", impl->assets.fonts, options.asset_root, problems);
            }
        }
        scene::build_tree(*impl, problems, options);
        scene::check_components(*impl, problems, options.contracts);
    }
    problems.finish();
    if (problems.count()) return nullptr;
    // Prototypes are made from the document's values, so this has to come before drop_document.
    scene::prepare_components(*impl);
    if (!options.keep_document) scene::drop_document(*impl);
    return std::shared_ptr<const SceneFile>(new SceneFile(std::move(impl)));
}

std::shared_ptr<const SceneFile> SceneFile::load(const std::string& path,
                                                 std::vector<SceneError>& errors,
                                                 const SceneLoadOptions& options) {
    ReadOptions read;
    read.cap = kSceneFileCap;
    read.follow_links = options.follow_links;
    FileRead f = read_file(path, read);
    // No JSON was read, so the pointer stays empty and text() leaves it out: "a.json: no such
    // file".
    if (f.status != FileRead::Read) {
        errors.push_back(
            {printable(path), "", f.status == FileRead::Missing ? "no such file" : f.why});
        return nullptr;
    }
    return parse(f.text, path, errors, options);
}

const std::string& SceneFile::name() const {
    return impl_->name;
}
const std::string& SceneFile::file() const {
    return impl_->file;
}
const SceneAssets& SceneFile::assets() const {
    return impl_->assets;
}
std::size_t SceneFile::object_count() const {
    return impl_->object_count;
}

std::vector<Object*> SceneFile::instantiate(Engine& e) const {
    return scene::instantiate(*impl_, e, scene::Build::Prototypes);
}

namespace scene {

const Impl& impl_of(const SceneFile& file) {
    return *file.impl_;
}

// Returns the top-level objects in file order. The objects vector is indexed by node id for
// linking; the slots of the scene root and of unused prefabs stay null, because the walk starts at
// the root's children and does not reach the detached tree.
std::vector<Object*> instantiate(const Impl& impl, Engine& e, Build how) {
    std::vector<Object*> objects(impl.nodes.size(), nullptr);
    std::vector<Object*> roots;
    // Objects and components first, in file order (which is also the order
    // their scripts run in); fields once every object exists.
    std::vector<std::pair<const Node*, Object*>> stack;
    // Children are pushed in reverse so that they pop in file order. With top-level A (children
    // A1, A2) and B, the stack starts as B, A; popping A pushes A2, A1, and the order becomes A,
    // A1, A2, B.
    for (auto it = impl.root().children.rbegin(); it != impl.root().children.rend(); ++it)
        stack.push_back({*it, nullptr});
    while (!stack.empty()) {
        auto [n, parent] = stack.back();
        stack.pop_back();
        Object& o = e.create(n->name, parent);
        if (!parent) roots.push_back(&o);
        objects[n->id] = &o;
        o.set_tag(n->tag);
        o.set_active(n->active);
        o.set_local_position(n->position);
        o.set_local_rotation(n->rotation);
        o.set_local_scale(n->scale);
        for (const CompSpec& c : n->comps) {
            std::unique_ptr<Component> comp =
                how == Build::Prototypes ? c.info->clone(*c.prototype) : c.info->create();
            init_component(*comp, *c.info);
            o.add_component(std::move(comp));
        }
        for (auto ch = n->children.rbegin(); ch != n->children.rend(); ++ch)
            stack.push_back({*ch, &o});
    }
    if (how == Build::Prototypes)
        bind_components(impl, objects);
    else
        bind_from_document(impl, objects);
    return roots;
}

}  // namespace scene

std::vector<Object*> load_scene_text(Engine& e, std::string_view text, const std::string& file) {
    std::vector<SceneError> errors;
    auto f = SceneFile::parse(text, file, errors);
    if (!f) throw SceneFileError(std::move(errors));
    std::vector<Object*> roots = f->instantiate(e);
    for (Object* r : roots) e.born(*r);
    return roots;
}

std::vector<Object*> load_scene_file(Engine& e, const std::string& path) {
    std::vector<SceneError> errors;
    auto f = SceneFile::load(path, errors);
    if (!f) throw SceneFileError(std::move(errors));
    std::vector<Object*> roots = f->instantiate(e);
    for (Object* r : roots) e.born(*r);
    return roots;
}

// Sorted, since a directory iterator promises no order and add_dir lets the first file with a
// given scene name win. Because of the error code, a directory that cannot be opened gives an
// empty list.
std::vector<std::string> scene_files(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json" && !fs::is_directory(entry.symlink_status(ec)))
            out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// ------------------------------------------------------------------ library

namespace {
// The size test keeps std::equal within b, and the casts keep negative chars out of tolower, whose
// behavior is undefined for them.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

// The engine holds this object's address until the destructor removes it, so the engine has to
// outlive the library.
SceneLibrary::SceneLibrary(Engine& e) : engine_(e) {
    e.add_system(this);
}
SceneLibrary::~SceneLibrary() {
    engine_.remove_system(this);
}

// An empty result means the file is in the library. A file that fails to load changes nothing, so
// an earlier version stays in place.
std::vector<SceneError> SceneLibrary::add_file(const std::string& path,
                                               const SceneLoadOptions& options) {
    std::vector<SceneError> errors;
    auto f = SceneFile::load(path, errors, options);
    if (!f) return errors;
    // The same path under the same name is a reload and replaces the old entry. Paths are compared
    // as text, so "a.json" and "./a.json" count as two files and the second is refused.
    if (const SceneFile* other = find(f->name()); other && other->file() != f->file()) {
        errors.push_back(
            {path, "/scene", "the scene name \"" + f->name() + "\" is taken by " + other->file()});
        return errors;
    }
    add(std::move(f));
    return errors;
}

std::vector<SceneError> SceneLibrary::add_dir(const std::string& dir) {
    std::vector<SceneError> errors;
    SceneLoadOptions options;
    options.follow_links = false;
    options.contracts = true;
    for (const auto& path : scene_files(dir)) {
        auto more = add_file(path, options);
        errors.insert(errors.end(), more.begin(), more.end());
    }
    return errors;
}

void SceneLibrary::add(std::shared_ptr<const SceneFile> file) {
    std::erase_if(files_, [&](const auto& f) { return same_name(f->name(), file->name()); });
    files_.push_back(file);
    // The callback holds its own reference to the file, so the parsed scene lives as long as the
    // callback, even when a later add drops it from files_.
    engine_.register_scene(file->name(), [current = current_, file](Engine& e) {
        *current = file;
        file->instantiate(e);
    });
}

// The pointer is owned through files_; a later add with the same name can free it.
const SceneFile* SceneLibrary::find(std::string_view name) const {
    for (const auto& f : files_)
        if (same_name(f->name(), name)) return f.get();
    return nullptr;
}

}  // namespace hl
