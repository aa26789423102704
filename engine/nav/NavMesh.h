#pragma once
// NavMesh: the runtime's navigation service. It builds a walkable surface at run time (from
// the static colliders of chosen layers, or from given triangles), answers nearest-point and
// path questions, and moves the NavAgents of the scene as one crowd that avoids itself.
// Building again (a mission that adds walkable things) replaces the surface; agents are put
// back on the new one where they stand.
//
// Closed boxes (box colliders, or the solid volumes of a source) are solid: neither their
// inside nor their roof becomes walkable.
#include <cstdint>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Runtime.h"

namespace engine {

class NavAgent;
class SceneObject;
namespace nav_detail {
struct NavImpl;
}

struct NavBuildSettings {
  float cellSize = 0.3f;       // m, horizontal voxel size
  float cellHeight = 0.2f;     // m, vertical voxel size
  float agentHeight = 2.f;     // m of clearance an agent needs
  float agentRadius = 0.5f;    // m kept free from walls
  float agentMaxClimb = 0.4f;  // m of step an agent walks up
  float agentMaxSlope = 45.f;  // degrees
  float regionMinSize = 8.f;   // cells (side of the smallest island kept)
  float regionMergeSize = 20.f;
  float edgeMaxLength = 12.f;  // m
  float edgeMaxError = 1.3f;   // cells
  int vertsPerPoly = 6;
  float detailSampleDistance = 1.8f;  // m (0 = no detail sampling)
  float detailSampleMaxError = 0.2f;  // m
  bool solidBoxes = true;
  // Largest grid side accepted (a wrong setting must not eat the machine's memory).
  int maxGridSide = 4096;
};

// A solid box-shaped volume whose inside is never walkable: an axis-aligned box, or (when
// `footprint` has 3+ points, a convex outline in XZ) a prism from bmin.y to bmax.y. Marked
// from a metre below it to a metre above it (roof included), or, with roofWalkable, up to
// just under its roof so that agents may walk on top of it.
struct NavSolidVolume {
  glm::vec3 bmin{0.f}, bmax{0.f};
  std::vector<glm::vec3> footprint;
  bool roofWalkable = false;
};

struct NavSource {
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;  // three per triangle, counter-clockwise seen from above = walkable side up
  std::vector<NavSolidVolume> solids;
};

enum class NavPathStatus { Complete, Partial, Invalid };

class NavMesh : public RuntimeService {
 public:
  static constexpr std::uint32_t kAllAreas = 0xffffffffu;
  static constexpr int kWalkableArea = 0;

  NavMesh();
  ~NavMesh() override;
  // The current runtime's navigation service (created on first use).
  static NavMesh& Get();

  // Builds from triangles. False (with the reason in the log, the old surface kept) when the
  // input or the settings are unusable.
  bool Build(const NavSource& source, const NavBuildSettings& settings = {});
  // Builds from every active, enabled, non-trigger collider on the layers of `layerMask`
  // that does not move with a dynamic body. Box colliders count as solid volumes with a
  // walkable roof (a slab can be the ground, a crate a step to climb on).
  // With `under`, only colliders on that object and its descendants count.
  bool BuildFromColliders(std::uint32_t layerMask, const NavBuildSettings& settings = {},
                          const SceneObject* under = nullptr);
  void Clear();
  bool IsBuilt() const;

  struct BuildInfo {
    int polygons = 0;
    int vertices = 0;
    int detailTriangles = 0;
    int dataBytes = 0;
    int gridWidth = 0, gridHeight = 0;
    double milliseconds = 0.0;
    glm::vec3 boundsMin{0.f}, boundsMax{0.f};
  };
  const BuildInfo& LastBuild() const;

  // The nearest point of the surface within maxDistance of `point` on the areas of the
  // mask, or nothing (no surface, nothing that near, bad input).
  std::optional<glm::vec3> SamplePosition(const glm::vec3& point, float maxDistance,
                                          std::uint32_t areaMask = kAllAreas) const;

  // A path of corner points from `from` to `to` (both snapped within searchExtents).
  // Partial: the nearest reachable point was used as the end.
  struct PathStats {
    int polygons = 0;
    bool outOfNodes = false;
  };
  NavPathStatus CalculatePath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners,
                              PathStats* stats = nullptr) const;
  // Half size of the box in which path ends are snapped to the surface.
  void SetSearchExtents(const glm::vec3& halfExtents) { searchExtents_ = halfExtents; }

  // Moves the crowd by dt seconds and the agents' nodes with it. OnFrame calls it with the
  // frame's scaled time.
  void Update(float dt);
  void OnFrame() override;
  void OnShutdown() override;

  // Room for this many agents before the crowd has to grow (it grows by itself when full).
  void SetCrowdCapacity(int agents);

  // Velocity samples the crowd's avoidance took in the last update (for benchmarks).
  int LastVelocitySamples() const;
  int AgentsOnMesh() const;

 private:
  friend class NavAgent;
  friend struct nav_detail::NavImpl;
  std::unique_ptr<nav_detail::NavImpl> impl_;
  glm::vec3 searchExtents_{2.f, 4.f, 2.f};
};

// A component that builds the runtime's navigation surface from the scene's colliders (a
// mission that brings walkable objects builds again on its first frame).
class NavSurface : public SceneComponent {
 public:
  std::uint32_t layerMask = 0xffffffffu;
  // Only the colliders on this object and below it, instead of the whole scene.
  bool childrenOnly = false;
  bool buildOnEnable = false;
  NavBuildSettings settings;
  // False (logged) when nothing could be built; the previous surface is kept.
  bool Build();

 protected:
  void OnEnabled() override;
};

}  // namespace engine
