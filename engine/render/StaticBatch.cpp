/*
 * Walks the renderers under a root once, sorting each suitable mesh into a group by layer, grid
 * cell and look, and appending it in root space with its colour. A second loop turns each group
 * into a child object with its own renderer. The sources are switched off at the very end, and the
 * list being walked was taken before the new batches exist.
 */
#include "engine/render/StaticBatch.h"

#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <map>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"

namespace engine::render {

namespace {

// Everything of a material except its colour.
auto LookKey(const Material& m, bool casts, bool receives) {
  // The texture is compared by address, so two equal textures held by different objects give two
  // looks.
  return std::make_tuple(static_cast<int>(m.shading), m.texture.get(), m.transparent, m.doubleSided, casts, receives,
                         m.fog, m.toonBands, m.emission.r, m.emission.g, m.emission.b, m.waveHeight, m.waveLength,
                         m.waveSpeed);
}
using Look = decltype(LookKey(std::declval<const Material&>(), false, false));

struct Group {
  Mesh mesh;
  MaterialPtr material;
  bool casts = true, receives = true;
  int count = 0;
};

}  // namespace

CombineResult CombineStatic(SceneObject& root, const CombineOptions& options) {
  CombineResult result;
  const float cell = options.cellSize > 0.f ? options.cellSize : 50.f;
  const glm::mat4 toRoot = glm::inverse(root.Node().LocalToWorld());
  std::vector<Look> looks;
  std::map<std::tuple<int, int, int, std::size_t>, Group> groups;
  std::vector<MeshRenderer*> merged;
  for (MeshRenderer* r : root.FindComponentsInChildren<MeshRenderer>()) {
    if (!r->IsActiveAndEnabled() || !r->mesh || !r->material) continue;
    if (options.onlyMarkedStatic && !r->isStatic) continue;
    if (r->Owner().Name().rfind("StaticBatch", 0) == 0) continue;  // already a batch
    const Mesh& m = *r->mesh;
    if (!m.bones.empty() || !m.blendShapes.empty() || m.indices.empty()) continue;
    // A shadow flag holds if both renderer and material allow it. The result is part of the look,
    // so a group does not mix casters with others.
    const bool casts = r->castShadows && r->material->castShadows;
    const bool receives = r->receiveShadows && r->material->receiveShadows;
    const Look look = LookKey(*r->material, casts, receives);
    // Looks are numbered in the order met, by a linear search that needs nothing but equality; the
    // number stands for the look in the map key.
    std::size_t lookIndex = 0;
    while (lookIndex < looks.size() && looks[lookIndex] != look) ++lookIndex;
    if (lookIndex == looks.size()) looks.push_back(look);
    const glm::vec3 c = r->WorldBounds().Center();
    // floor keeps the cells equal in size around zero: with 50 m cells, x = -10 gives -1 and x =
    // 10 gives 0, where a plain cast would put both into 0.
    const auto key = std::make_tuple(r->Owner().Layer(), static_cast<int>(std::floor(c.x / cell)),
                                     static_cast<int>(std::floor(c.z / cell)), lookIndex);
    Group& g = groups[key];
    if (!g.material) {
      // A copy, so that whitening it leaves the source material as it was. White, because the
      // colours go into the vertices.
      g.material = std::make_shared<Material>(*r->material);
      g.material->name = "StaticBatch";
      g.material->color = glm::vec4(1.f);
      g.casts = casts;
      g.receives = receives;
    }
    shapes::Append(g.mesh, m, toRoot * r->Node().LocalToWorld(), r->material->color);
    ++g.count;
    merged.push_back(r);
  }
  for (auto& [key, g] : groups) {
    g.mesh.name = "StaticBatch";
    g.mesh.MarkChanged();
    SceneObject& o = root.CreateChild("StaticBatch " + std::to_string(result.batches));
    o.SetLayer(std::get<0>(key));
    auto& mr = o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(std::move(g.mesh)), g.material);
    mr.castShadows = g.casts;
    mr.receiveShadows = g.receives;
    mr.isStatic = true;
    result.triangles += mr.mesh->TriangleCount();
    ++result.batches;
  }
  for (MeshRenderer* r : merged) r->SetEnabled(false);
  result.mergedRenderers = static_cast<int>(merged.size());
  Log::Info("static batching: {} renderers merged into {} batches ({} triangles)", result.mergedRenderers,
            result.batches, result.triangles);
  return result;
}

}  // namespace engine::render
