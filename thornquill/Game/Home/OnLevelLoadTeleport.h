#pragma once
// Sits in an area scene (the player's home): when the area has just been loaded it takes
// the player's model (and the main camera) to its own place, remembering where the player
// stood; TeleportBack puts the player back there and unloads the area a frame later. In
// between, the player counts as away from the town (AreaVisits).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
}
namespace Thornquill::Game {
class LocomotionComponentInfo;
}

namespace Thornquill::Game {

class OnLevelLoadTeleport : public engine::SceneComponent {
 public:
  // The area scene this component belongs to (unloaded by TeleportBack).
  std::string sceneName;
  glm::vec3 initialPlayerPos{0.f};
  glm::quat initialPlayerRot{1.f, 0.f, 0.f, 0.f};
  engine::Ref<Game::LocomotionComponentInfo> charInfo;

  // Returns the player and unloads the area.
  void TeleportBack();

  // Puts an object at a pose at once: a body in the physics world is teleported (and
  // stopped), anything else just has its node moved.
  static void PlaceAt(engine::SceneObject& object, const glm::vec3& position, const glm::quat& rotation);

 protected:
  void OnFirstFrame() override;
  void OnDisabled() override;

 private:
  engine::Routine UnloadNextFrame();
  static void PlaceMainCamera(const glm::vec3& position);
};

}  // namespace Thornquill::Game
