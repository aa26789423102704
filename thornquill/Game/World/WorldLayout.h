#pragma once
// The town as designers author it (content/world.json): streets, houses with gardens, the
// park, water, props and the places gameplay starts from. The world builder turns it into
// meshes, colliders, the water volume and the navigation surface.
#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Thornquill::Game {

struct WorldLayout {
  // Ground plane from -size/2 to +size/2 in X and Z; Y is up.
  glm::vec2 size{300.f, 300.f};
  glm::vec4 grassColor{0.36f, 0.6f, 0.28f, 1.f};
  glm::vec3 spawnPosition{0.f};
  float spawnYaw = 0.f;

  struct Road {
    glm::vec2 from, to;     // centre line
    float width = 8.f;      // carriageway
    float pavement = 2.5f;  // each side
  };
  struct Crossing {
    glm::vec2 position;
    float yaw = 0.f;  // degrees; stripes run across the road
    float length = 8.f;
  };
  struct House {
    std::string id;
    glm::vec2 position;
    glm::vec3 size;  // width (X), height (Y), depth (Z) before the yaw
    float yaw = 0.f;
    glm::vec4 wallColor{0.9f, 0.85f, 0.75f, 1.f};
    glm::vec4 roofColor{0.6f, 0.25f, 0.2f, 1.f};
  };
  struct Garden {
    static constexpr float kGateHalfWidth = 0.9f;  // the gap is twice this wide
    glm::vec2 min, max;                            // axis-aligned
    float fenceHeight = 1.f;                       // 0: no fence
    bool hedge = false;                            // a clipped hedge of that height instead of a picket fence
    // Where the fence has its gap. Not given: in the side toward the street, where the way
    // out to the pavement is open (see WorldLayout.cpp).
    glm::vec2 gate{0.f};
    glm::vec4 color{0.4f, 0.66f, 0.3f, 1.f};
  };
  enum class TreeKind { Broadleaf, Conifer, Birch };
  struct Tree {
    glm::vec2 position;
    float height = 6.f;
    float crown = 2.5f;  // crown radius
    TreeKind kind = TreeKind::Broadleaf;
  };
  struct Bench {
    glm::vec2 position;
    float yaw = 0.f;
  };
  struct Path {
    std::vector<glm::vec2> points;
    float width = 2.f;
  };
  struct Water {
    std::vector<glm::vec2> outline;  // a convex or simple polygon, counter-clockwise seen from above
    float surfaceY = -0.3f;
    float depth = 2.f;
  };
  // Street and garden furniture: static scenery. Lamps, benches, bicycles and bushes are
  // solid (on the Building layer); flower beds and grass tufts are only looked at.
  enum class FurnitureKind { Lamp, Bench, Bicycle, Bush, FlowerBed, Grass };
  struct Furniture {
    FurnitureKind kind = FurnitureKind::Lamp;
    glm::vec2 position;
    float yaw = 0.f;
    glm::vec2 size{1.f, 1.f};  // a bed's or a patch's extent (X, Z before the yaw); a bush's width
  };
  // The authored name of a kind ("lamp", "bench", "bicycle", "bush", "flowerBed", "grass").
  static const char* FurnitureName(FurnitureKind kind);
  // The prop templates a layout may name (the prop catalogue of RegisterWorldPrefabs).
  static constexpr const char* kPropTypes[] = {"bin", "crate", "cone", "bottle"};

  struct Prop {
    std::string type;  // one of kPropTypes: templates of the prop catalogue
    glm::vec2 position;
    float yaw = 0.f;
  };
  struct Entrance {
    std::string scene;  // the area it leads to
    glm::vec2 position;
    float yaw = 0.f;
  };

  // A node of a walker network: people walk a footpath either way, cars follow `next`.
  // Ids are unique over both networks; every node links both ways, and B is A's `next`
  // exactly when A is B's `previous`.
  struct PathNode {
    std::string id;
    glm::vec2 position;
    std::string next, previous;
  };
  // Nodes grouped as authored (each chain of the shipped town is one closed loop).
  struct PathChain {
    std::string id;
    std::vector<PathNode> nodes;
  };
  enum class WalkerKind { People, Cars };
  // A spawn zone: the player standing inside the box lets its controllers start walkers on
  // its nodes (footpath nodes for people, road nodes for cars), all inside the box.
  struct PathZone {
    std::string id;
    WalkerKind kind = WalkerKind::People;
    glm::vec2 min, max;   // X and Z
    float height = 60.f;  // the box reaches height/2 above and below the ground
    std::vector<std::string> nodes;
  };
  // An animal spawner around the player. Its table is a spawn table of
  // content/population.json (PopulationCatalog::CheckPlacements checks the pair).
  struct SpawnerPlacement {
    enum class Kind { Animals, Mate };
    std::string id;
    Kind kind = Kind::Animals;
    std::string table;
    int maxObjectCount = 0;
    float spawnTime = 3.f;
    float spawnMinRadius = 25.f, spawnMaxRadius = 60.f, spawnDestroyRadius = 90.f;
    std::vector<std::string> allowLayers;  // a spawn point must be on one of these
    // Not empty: spawn only where a second ray down from that point meets one of these.
    std::vector<std::string> onLayers;
    // The player's character level from which the spawner hands anything out (0: always).
    int minPlayerLevel = 0;
  };
  struct PathControllerPlacement {
    std::string id;
    WalkerKind kind = WalkerKind::People;
    std::string table;
    int maxObjectCount = 0;
    float spawnTime = 3.f;
    float spawnMinRadius = 25.f, spawnMaxRadius = 60.f, spawnDestroyRadius = 90.f;
    float dontSpawnIfCloserThen = 20.f;
  };

  std::vector<Road> roads;
  std::vector<Crossing> crossings;
  std::vector<House> houses;
  std::vector<Garden> gardens;
  std::vector<Tree> trees;
  std::vector<Bench> benches;
  std::vector<Path> paths;
  std::vector<Water> water;
  std::vector<Furniture> furniture;
  std::vector<Prop> props;
  std::vector<Entrance> entrances;
  std::vector<PathChain> footpaths;
  std::vector<PathChain> roadLoops;
  std::vector<PathZone> pathZones;
  std::vector<SpawnerPlacement> spawners;
  std::vector<PathControllerPlacement> pathControllers;

  // The node with that id in the footpaths or the road loops; nullptr when there is none.
  const PathNode* FindFootpathNode(std::string_view id) const;
  const PathNode* FindRoadNode(std::string_view id) const;

  // Throws Utils::ContentError naming the file and the field of the first bad value; the
  // values that size geometry must lie in the ranges listed in WorldLayout.cpp.
  static WorldLayout Load(const std::filesystem::path& file);
};

}  // namespace Thornquill::Game
