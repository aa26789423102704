#pragma once
// The race and follow pieces of content/missions.json: what a "RaceQuest", "RaceSwimQuest" or
// "FollowQuest" piece says (its start line is the piece's position and yaw), read and checked
// when the file loads, and built into a mission's objects.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine
namespace Thornquill::Utils {
class ContentNode;
}

namespace Thornquill::Data::Levels {

struct RaceSetup {
  struct Contestant {
    std::string name = "Contestant";
    float speed = 4.f;  // its running speed, metres per second
    glm::vec3 color{0.6f, 0.45f, 0.3f};
    // Its uniform size against a small, a middle and a full-grown player's animal.
    float scale08 = 0.8f, scale09 = 0.9f, scale10 = 1.f;
  };
  struct Obstacle {
    glm::vec3 position{0.f};
    glm::vec3 size{1.f, 0.6f, 1.f};
    glm::vec4 color{0.85f, 0.35f, 0.1f, 1.f};
    float damage = 1.f;
    bool destroyAfterEntering = false;
    std::string fxName;
  };
  // The checkpoints (a race) or the route (a follow run), x and z on the ground.
  std::vector<glm::vec3> points;
  std::vector<glm::vec3> contestantPos;
  std::vector<Contestant> contestants;
  std::vector<Obstacle> obstacles;
  float distanceWaitPlayer = 25.f;  // a follow run's leaders
  float radius = 2.5f;              // of a checkpoint
};

// The piece types built here.
bool IsRacePiece(const std::string& type);
// The fields such a piece takes beside the common ones.
const std::vector<std::string>& RacePieceFields();
// Reads a race or follow piece; throws Utils::ContentError naming the mission and the field
// (no checkpoints, fewer start places than contestants…).
std::shared_ptr<const RaceSetup> ReadRaceSetup(const Utils::ContentNode& piece, const std::string& type);
// Builds the piece on `o` (already standing on the start line) under the mission's `root`.
void BuildRacePiece(const std::string& type, const RaceSetup& setup, engine::SceneObject& o, engine::SceneObject& root,
                    engine::Scene& scene);

}  // namespace Thornquill::Data::Levels
