#pragma once
// The player's animal as it is put into the world: a physics body moved by the animal
// locomotion controller, the procedural model on a child object, and what drives it.
#include <glm/vec3.hpp>

#include "engine/core/SceneComponent.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Game {

// Poses the model from what the locomotion controller is doing (gait speed, jumps, swimming,
// bites, eating).
class AnimalModelLink : public engine::SceneComponent {
 protected:
  void OnFrame() override;
};

// Keys and stick straight into the animal's commands: the driver used until the player's
// full input (dead zones, turn softening, on-screen buttons) takes over.
class KeyboardAnimalDriver : public engine::SceneComponent {
 protected:
  void OnFrame() override;
};

// The root object "Player" (tag "Player", layer "Animal") at `position`, facing `yawDegrees`.
engine::SceneObject& SpawnPlayerAnimal(engine::Scene& scene, const glm::vec3& position, float yawDegrees);

}  // namespace Thornquill::Game
