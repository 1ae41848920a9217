// Scene files: JSON descriptions of a scene's object tree, its components and
// their bound fields, its prefabs and the assets it names (docs/scenes.md).
//
// A file is parsed and checked whole, collecting every problem with the file,
// the JSON pointer and what was expected; only a file without problems can be
// instantiated. Instantiating creates every object and component, then binds
// every field (references resolve once all objects exist); the engine gives
// the new objects birth when the scene load completes.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace hl {

class SceneFile;
namespace scene {
struct Impl;
const Impl& impl_of(const SceneFile& file);
}  // namespace scene

/// One problem in a scene file: where it is and what would be right.
struct SceneError {
    std::string file;
    /// JSON pointer of the offending value; empty for the file as a whole.
    std::string pointer;
    std::string message;
    /// "file: /pointer: message".
    std::string text() const;
};

/// Thrown by the loading shortcuts when a file has problems; what() lists
/// every message, one a line.
class SceneFileError : public std::runtime_error {
  public:
    explicit SceneFileError(std::vector<SceneError> errors);
    const std::vector<SceneError>& errors() const { return errors_; }

  private:
    std::vector<SceneError> errors_;
};

struct SoundAsset {
    std::string file;
    float volume = 1.0f;
};

struct SpriteAsset {
    std::string file;
    Color color{1, 1, 1, 1};
    /// Nine-slice borders in pixels: left, top, right, bottom.
    std::array<float, 4> border{};
};

struct FontAsset {
    std::string file;
};

struct MaterialAsset {
    Color color{0.8f, 0.8f, 0.8f, 1};
    Color emissive{0, 0, 0, 1};
    float metallic = 0.0f, roughness = 0.8f;
    /// Sprite asset drawn on the surface; empty for none.
    std::string texture;
    bool unlit = false;
};

/// A mesh asset: one of the primitive kinds with its parameters.
struct MeshAsset {
    /// "box", "cylinder", "sphere", "capsule", "plane", "ramp", "cone",
    /// "terrain" or "road".
    std::string primitive = "box";
    Vec3 size{1, 1, 1};
    int segments = 16;
    /// Terrain: a rows x cols grid of heights spread over size.x by size.z.
    int rows = 0, cols = 0;
    std::vector<float> heights;
    /// Road: the centre line and the width of the strip laid along it.
    std::vector<Vec3> points;
    float width = 0.0f;
};

/// The assets a scene names, by kind. The unit primitives (named after their
/// kind) and the default material (named "") are always there.
struct SceneAssets {
    std::map<std::string, SoundAsset> sounds;
    std::map<std::string, SpriteAsset> sprites;
    std::map<std::string, FontAsset> fonts;
    std::map<std::string, MaterialAsset> materials;
    std::map<std::string, MeshAsset> meshes;

    /// Whether an asset of `kind` ("sound", "sprite", "font", "material",
    /// "mesh") is called `name`.
    bool has(std::string_view kind, const std::string& name) const;
};

struct SceneLoadOptions {
    /// A scene expanding (through prefabs) to more objects than this is
    /// rejected rather than built.
    std::size_t max_objects = 1'000'000;
    /// Messages kept per file; the rest are counted in one last message.
    std::size_t max_errors = 200;
    /// False: a scene file that is a symbolic link is refused, not followed
    /// (the game's own scene folder).
    bool follow_links = true;
    /// When set, the folder asset files are opened under: each sound, sprite
    /// and font file must, links resolved, stay inside it (--validate checks
    /// the game's content folder). Without it only the paths' text is checked.
    std::filesystem::path asset_root;
    /// Also checks each class's scene contract, as its `describe` declares
    /// it: every required field bound, every list with its fewest entries.
    /// The game's own scenes and --validate check it; a test scene that
    /// holds only the part of a hub its test needs leaves it off.
    bool contracts = false;
    /// Keeps the parsed document once the file is prepared, so that it can
    /// also be built by reading every property again (the tests that compare
    /// both builds). Off, the document and the checked properties are freed:
    /// loading the scene reads only the prototypes and their links.
    bool keep_document = false;
};

/// A parsed and checked scene file. Immutable: instantiate it each time the
/// scene loads.
class SceneFile {
  public:
    /// Parses and checks `text`; `file` names it in messages. Returns nullptr
    /// and appends to `errors` when the text has any problem.
    static std::shared_ptr<const SceneFile> parse(std::string_view text, const std::string& file,
                                                  std::vector<SceneError>& errors,
                                                  const SceneLoadOptions& options = {});
    /// The same for a file on disk.
    static std::shared_ptr<const SceneFile> load(const std::string& path,
                                                 std::vector<SceneError>& errors,
                                                 const SceneLoadOptions& options = {});

    /// The scene's name, from its "scene" key.
    const std::string& name() const;
    const std::string& file() const;
    const SceneAssets& assets() const;
    /// Objects the scene builds, prefab instances expanded.
    std::size_t object_count() const;

    /// Builds every object into `e` with its components and bound fields, and
    /// returns the root objects. They are not born yet: a scene load births
    /// them, or call Engine::born on each root.
    std::vector<Object*> instantiate(Engine& e) const;

    ~SceneFile();
    struct Impl;

  private:
    friend const scene::Impl& scene::impl_of(const SceneFile& file);
    explicit SceneFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// Parses, checks and builds a scene into `e` and gives it birth at once;
/// throws SceneFileError listing every problem. For tests and tools.
std::vector<Object*> load_scene_text(Engine& e, std::string_view text,
                                     const std::string& file = "<scene>");
std::vector<Object*> load_scene_file(Engine& e, const std::string& path);

/// The scene files under `dir` (every *.json that is not a folder, so that
/// loading can refuse links and fifos by name), in name order.
std::vector<std::string> scene_files(const std::string& dir);

/// Checks scene files, as `haulage --validate` does. Stops at the first file
/// with problems and writes all of its messages to `err`, then returns 1;
/// when every file passes, writes a one-line summary to `out` and returns 0.
/// Two files may not share a scene name.
int validate_scene_files(const std::vector<std::string>& files, std::ostream& out,
                         std::ostream& err, const SceneLoadOptions& options = {});

/// The scenes the game can load by name, and the assets of the running one.
/// Adds itself to the engine's systems while it lives; the scenes it
/// registered stay loadable after it is gone.
class SceneLibrary : public System {
  public:
    explicit SceneLibrary(Engine& e);
    ~SceneLibrary() override;
    SceneLibrary(const SceneLibrary&) = delete;
    SceneLibrary& operator=(const SceneLibrary&) = delete;

    /// Parses and checks one file and registers it under its scene name.
    /// Returns its problems; a file with problems is not registered.
    std::vector<SceneError> add_file(const std::string& path, const SceneLoadOptions& options = {});
    /// add_file for every scene file under `dir`, the game's own scenes: links
    /// there are not followed, and the classes' scene contracts are checked.
    std::vector<SceneError> add_dir(const std::string& dir);
    /// Registers a checked file under its scene name; a second file with the
    /// same name (case ignored) replaces the first.
    void add(std::shared_ptr<const SceneFile> file);
    const SceneFile* find(std::string_view name) const;

    /// The file of the running scene, or nullptr when it was built in code.
    const SceneFile* current() const { return current_->get(); }
    const SceneAssets* current_assets() const {
        return *current_ ? &(*current_)->assets() : nullptr;
    }

    void scene_unloading(Engine&) override { current_->reset(); }

  private:
    using Current = std::shared_ptr<const SceneFile>;
    Engine& engine_;
    std::vector<std::shared_ptr<const SceneFile>> files_;
    // Shared with the builders registered in the engine, which may outlive
    // the library.
    std::shared_ptr<Current> current_ = std::make_shared<Current>();
};

}  // namespace hl
