#pragma once
// The missions' pieces in the game scene: the quest givers about the town (from
// content/questgivers.json) and the quest arrow that hangs above the player's animal.
#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Data::Levels {

class QuestArrow;
class QuestController;
class QuestGiver;

// One local who offers missions, as authored.
struct QuestGiverPlace {
  std::string id;
  glm::vec2 position{0.f};  // on the ground (x, z)
  float yaw = 0.f;          // degrees
  float height = 1.75f;
  glm::vec4 skin{0.88f, 0.72f, 0.58f, 1.f}, shirt{0.8f, 0.3f, 0.2f, 1.f}, trousers{0.2f, 0.2f, 0.25f, 1.f};
  glm::vec4 hat{0.f};  // alpha 0: no hat
};

// Reads content/questgivers.json; throws Utils::ContentError naming the file and field.
std::vector<QuestGiverPlace> LoadQuestGivers(const std::filesystem::path& file);

// The giver's object under `parent`: the figure, its portrait camera, a trigger the player
// walks into, a marker high over its head and a glow at its feet.
QuestGiver& PlaceQuestGiver(engine::SceneObject& parent, const QuestGiverPlace& place, QuestController& controller);

// The arrow that floats above `follow` (the player's model); hidden until a mission has a target.
QuestArrow& BuildQuestArrow(engine::Scene& scene, engine::SceneObject* follow);

}  // namespace Thornquill::Data::Levels
