#pragma once
// The missions' scene objects as content (content/missions.json): each template, named by
// its level's id, lists the pieces to place in the town, where, and with which fields. The
// quest controller builds a running mission's templates through Builder().
#include <filesystem>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "thornquill/Game/Missions/MissionTemplateBuilder.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Data::Levels {

class LevelData;
struct RaceSetup;

class MissionTemplates {
 public:
  // One piece: a scene object with the component of `type` and what it needs.
  struct Piece {
    std::string type;  // the component's name ("QuestCollectItem", "QuestTeleportTo"…)
    std::string name;
    glm::vec3 position{0.f};  // x and z in the town; y above what stands there
    float yaw = 0.f;
    float radius = 1.f;  // of its trigger
    bool arrow = false;  // the quest arrow points at it
    float arrowDistance = 7.f;
    bool onTop = true;  // stands on whatever is highest below it (a roof too)
    // The look of an item: a simple shape in a colour.
    std::string shape = "sphere";
    float size = 0.35f;
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    // Fields of the kinds that use them.
    std::string prefab;  // "Template": the game template placed
    std::string itemName, popupString = "+1", soundOnCollect, localizationText, instantiateObj;
    bool localized = false, showPopup = true, destroysProps = false;
    glm::vec4 popupColor{1.f, 1.f, 1.f, 1.f};
    std::vector<std::string> instantiateRandomObj, disableForMission;
    std::vector<glm::vec3> points;  // a trail's markers
    glm::vec3 to{0.f};              // where a portal sends the player
    float toYaw = 0.f;
    glm::vec3 offset{0.f, 1.f, 1.f}, offset09{0.f, 1.1f, 1.1f}, offset10{0.f, 1.2f, 1.2f};
    glm::vec3 connectedAnchor{0.f, 0.7f, 0.32f};
    float explosionForce = 400.f;
    glm::vec4 noLightAmbientColor{0.06f, 0.07f, 0.12f, 1.f};
    float noLightAtmosphereThickness = 0.15f;
    // The numeric fields of the kinds that list them as numbers (true and false read 1, 0).
    std::map<std::string, float> numbers;
    // A race or a follow run (Game/Races/RacePieces.h).
    std::shared_ptr<const RaceSetup> race;
  };
  struct Template {
    std::string id;
    std::vector<Piece> pieces;
  };

  std::vector<Template> templates;
  std::string file = "missions.json";

  // The component names a piece may have, in the order of the table in FromFile.
  static const std::vector<std::string>& PieceTypes();
  // Reads the file; throws Utils::ContentError naming the file, the mission and the field.
  static MissionTemplates FromFile(const std::filesystem::path& path);
  static MissionTemplates FromText(const std::string& text, const std::string& fileName);
  // Every template a level names exists (throws Utils::ContentError naming the level and
  // the field otherwise).
  void Validate(const LevelData& levels) const;
  const Template* Find(const std::string& id) const;

  // Builds the named template into `scene`; nullptr (logged) for an unknown name.
  engine::SceneObject* Build(const std::string& id, engine::Scene& scene) const;
  // A builder for the quest controller (holds its own copy of the templates).
  MissionTemplateBuilder Builder() const;
};

}  // namespace Thornquill::Data::Levels
