#pragma once
// The player's animal as it is put into the world: the root "Player" with its component
// adapter and stats, and under it the model template — a physics body moved by the animal
// locomotion controller, the player's input, the animator, the bite volume and the
// procedural animal itself.
#include <filesystem>
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/input/Keys.h"
#include "engine/ui/Button.h"

namespace engine {
class Scene;
class SceneObject;
class Runtime;
}  // namespace engine

namespace Thornquill::Game {

class CharacterStats;
class LocomotionComponentInfo;

// Poses the procedural model from what the locomotion controller is doing (gait speed,
// jumps, swimming, bites, eating).
class AnimalModelLink : public engine::SceneComponent {
 protected:
  void OnFrame() override;
};

// Clicks a button when a key, or one of the keys of a named input button, goes down (the
// keyboard's way to the on-screen buttons).
class KeyClicksButton : public engine::SceneComponent {
 public:
  engine::input::Key key = engine::input::Key::None;
  std::string inputButton;  // "Eat": rebindable; empty: `key`
  engine::Ref<engine::ui::Button> button;

 protected:
  void OnFrame() override;
};

// The player's hands on the camera rig: the "CameraMode" button (C) switches between the
// follow camera and free look;
// in free look, a right-button mouse drag, the right stick and the wheel orbit and zoom.
class CameraControls : public engine::SceneComponent {
 protected:
  void OnCreate() override;
  void OnFrame() override;
};

// The name of the player's model template.
inline constexpr const char* kPlayerModelTemplate = "PlayerAnimal/Dog";
// Registers the model template with the runtime (once; later calls do nothing).
void RegisterPlayerModel(engine::Runtime& runtime, const std::filesystem::path& contentDir);

struct SpawnedPlayer {
  engine::SceneObject* root = nullptr;
  LocomotionComponentInfo* info = nullptr;
  CharacterStats* stats = nullptr;
};
// The root object "Player" at `position`, facing `yawDegrees`, with its model and the rescue
// that brings it back into the town.
SpawnedPlayer SpawnPlayerAnimal(engine::Scene& scene, const std::filesystem::path& contentDir,
                                const glm::vec3& position, float yawDegrees);

}  // namespace Thornquill::Game
