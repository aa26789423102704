#pragma once
// Builds the town from its layout: ground with the pond dug into it, streets with raised
// pavements, houses, fenced gardens, the park, trees, benches and props, with render meshes
// merged by area, static colliders on named layers, the water volume and the sun.
#include <cstddef>
#include <string>

#include "engine/core/SceneComponent.h"
#include "engine/render/Mesh.h"
#include "thornquill/Game/World/WorldLayout.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Game {

// The layers the world's colliders and renderers are put on.
struct WorldLayers {
  static constexpr const char* kGround = "Ground";      // grass, streets, pavements, paths
  static constexpr const char* kBuilding = "Building";  // houses, fences, trunks, benches
  static constexpr const char* kWater = "Water";        // the water volumes (triggers)
  static constexpr const char* kProp = "Prop";          // things that can be knocked over
  static constexpr const char* kAnimal = "Animal";      // the player, the family, animals
  static constexpr const char* kBounds = "Bounds";      // the invisible walls round the town
  // Defines every world layer (idempotent); call before reading their numbers.
  static void Define();
};

struct WorldBuildStats {
  std::size_t objects = 0;
  std::size_t colliders = 0;
  std::size_t triangles = 0;  // drawn triangles after merging
  int batches = 0;
};

// Put last on the world's root: once everything before it has been created (scene builders
// hold creation back until the whole scene is built), it merges the static scenery into a
// few meshes and, if asked, builds the navigation surface.
class WorldFinisher : public engine::SceneComponent {
 public:
  bool buildNavigation = true;
  WorldBuildStats* stats = nullptr;  // filled in when set (must outlive the creation step)
  bool navigationBuilt = false;

 protected:
  void OnCreate() override;
};

// On the world's root: the town's extent. The ground runs from -size/2 to +size/2 in X and
// Z, and invisible walls (static boxes on the Bounds layer, which every body meets but no
// ray of the game looks for) stand just outside it.
class WorldBounds : public engine::SceneComponent {
 public:
  static constexpr float kWallThickness = 10.f;
  static constexpr float kWallBottom = -20.f;
  static constexpr float kWallTop = 80.f;

  // What the ground needs of the layout: its size, its water, where the player starts.
  WorldLayout ground;

  glm::vec2 HalfSize() const { return ground.size * 0.5f; }
  // Whether (x, z) lies within the edges, or within `margin` metres past them.
  bool Inside(const glm::vec3& p, float margin = 0.f) const;
  float GroundAt(float x, float z) const;
};

// One piece of furniture as the town builds it, a child of `parent` on the Building layer
// (its position and yaw are in the parent's space), standing at `groundY`: its static look and, for the solid kinds, a
// box collider.
engine::SceneObject& BuildFurniture(engine::SceneObject& parent, const WorldLayout::Furniture& f,
                                    const glm::vec4& grassColor, float groundY);
// A tree's look standing on its base at the origin; sets the height and radius of its trunk
// (what its collider covers).
engine::render::Mesh TreeLook(const WorldLayout::Tree& t, float& trunkHeight, float& trunkRadius);

// Template names of the props (registered by RegisterWorldPrefabs).
std::string PropPrefabName(const std::string& type);
// Registers the prop templates ("Prop/bin", "Prop/crate", …) with the current runtime.
void RegisterWorldPrefabs();

// Builds everything under a root object named "World" in `scene`. Returns the root.
engine::SceneObject& BuildWorld(engine::Scene& scene, const WorldLayout& layout, WorldBuildStats* stats = nullptr);

// Builds the navigation surface of a built world: the ground, streets and pavements are
// walkable; houses, fences, trees and benches are solid (nobody walks on a roof). Returns
// whether a surface was built.
bool BuildWorldNavigation(engine::SceneObject& worldRoot);

// The ground height of the built terrain at (x, z) (the pond's basin is below 0).
float GroundHeight(const WorldLayout& layout, float x, float z);

}  // namespace Thornquill::Game
