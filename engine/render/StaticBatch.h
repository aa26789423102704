#pragma once
// Static batching: merges the static scenery under a root into a few big meshes so a town
// of thousands of objects costs tens of draw calls.
#include "engine/core/SceneObject.h"
#include "engine/render/Components.h"

namespace engine::render {

struct CombineOptions {
  // The world is cut into square cells of this size (metres, on X and Z); each cell gets its
  // own meshes so that distance and frustum culling still work.
  float cellSize = 50.f;
  // Only renderers with isStatic set (false: every renderer without bones or blend shapes).
  bool onlyMarkedStatic = true;
};

struct CombineResult {
  int mergedRenderers = 0;  // source renderers now drawn through a batch (and disabled)
  int batches = 0;          // new renderers made
  std::size_t triangles = 0;
};

// Merges the active, enabled mesh renderers under `root` (root included). Renderers are
// grouped by cell, layer and material look; materials that differ only in colour share a
// batch, their colours baked into the vertices. The batches become children of `root`
// named "StaticBatch …" on the group's layer; the source renderers are disabled (their
// objects and other components stay). Skinned and blend-shape meshes are left alone.
// Later colour changes of a merged material do not reach the batch.
CombineResult CombineStatic(SceneObject& root, const CombineOptions& options = {});

}  // namespace engine::render
