#pragma once
// The town as designers author it (content/world.json): streets, houses with gardens, the
// park, water, props and the places gameplay starts from. The world builder turns it into
// meshes, colliders, the water volume and the navigation surface.
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Thornquill::Game {

struct WorldLayout {
  // Ground plane from -size/2 to +size/2 in X and Z; Y is up.
  glm::vec2 size{300.f, 300.f};
  glm::vec4 grassColor{0.36f, 0.6f, 0.28f, 1.f};
  glm::vec3 spawnPosition{0.f};
  float spawnYaw = 0.f;

  struct Road {
    glm::vec2 from, to;   // centre line
    float width = 8.f;    // carriageway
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
    glm::vec2 min, max;  // axis-aligned
    float fenceHeight = 1.f;  // 0: no fence
    glm::vec2 gate{0.f};      // where the fence has its gap
    glm::vec4 color{0.4f, 0.66f, 0.3f, 1.f};
  };
  struct Tree {
    glm::vec2 position;
    float height = 6.f;
    float crown = 2.5f;  // crown radius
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
  struct Prop {
    std::string type;  // "bin", "crate", "cone", "bottle"…: templates of the prop catalogue
    glm::vec2 position;
    float yaw = 0.f;
  };
  struct Entrance {
    std::string scene;  // the area it leads to
    glm::vec2 position;
    float yaw = 0.f;
  };

  std::vector<Road> roads;
  std::vector<Crossing> crossings;
  std::vector<House> houses;
  std::vector<Garden> gardens;
  std::vector<Tree> trees;
  std::vector<Bench> benches;
  std::vector<Path> paths;
  std::vector<Water> water;
  std::vector<Prop> props;
  std::vector<Entrance> entrances;

  // Throws Utils::ContentError naming the file and the field of the first bad value.
  static WorldLayout Load(const std::filesystem::path& file);
};

}  // namespace Thornquill::Game
