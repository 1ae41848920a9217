// The terrain and road meshes of a scene file, built on the CPU: the same
// builder serves the first draw of a mesh and the meshes made ahead, on a
// worker thread, for a scene that has not loaded yet (SceneDraw::prepare).
//
// Terrain comes in chunks of 32 cells, each also at half the detail for far
// views; roads in pieces of 48 segments. Both take the colour of their
// material into the mesh, since they carry more colours than one tint
// (rock on slopes, road markings).
#pragma once

#include <string>
#include <vector>

#include "app/frontend/meshes.h"
#include "platform/scene/scene.h"

namespace hl::app {

/// A terrain or road asset as drawn: its pieces, and for terrain the coarser
/// form of each chunk (or none).
struct AssetMeshes {
    bool terrain = false;
    std::vector<frontend::MeshData> near, far;
};

/// Whether `asset` is built into meshes of its own (terrain and roads),
/// rather than drawn as a primitive.
bool built_asset(const MeshAsset& asset);
/// Builds a terrain or road asset in `colour`; nothing for other kinds.
AssetMeshes build_asset_meshes(const MeshAsset& asset, Color colour);

/// A mesh asset of a scene in the colour its first shown renderer gives it.
struct AheadMesh {
    std::string name;
    Color colour;
    AssetMeshes meshes;
};

/// The terrain and road meshes that `file`'s first frame draws: every asset
/// of those kinds that a MeshRenderer shows as the file builds the scene (an
/// active object and enabled renderer, outside the canvases), in the colour
/// of the first such renderer in scene order. The file is instantiated into
/// an engine of this call's own, so any thread may call it.
std::vector<AheadMesh> build_meshes_ahead(const SceneFile& file);

/// A label that a scene file's first frame shows, as its scene file has it:
/// the text, and its size in UI units (the canvas's scale applied).
struct AheadLabel {
    std::string text;
    float size = 0;
    bool bold = false;
};

/// What is made ahead for a scene file: its meshes, and its labels sized
/// for a window of `window_w` by `window_h` UI units (none when 0 across).
/// Shown labels are those of active objects with a rectangle, an enabled
/// Text and some text, under a canvas. Any thread may call it.
struct MadeAhead {
    std::vector<AheadMesh> meshes;
    std::vector<AheadLabel> labels;
};
MadeAhead build_ahead(const SceneFile& file, float window_w, float window_h);

}  // namespace hl::app
