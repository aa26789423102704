#pragma once
// What the mission pieces share: the player as the scene's hub knows it, and its body nodes.
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/AnimalModel.h"

namespace engine {
class Collider;
class RigidBody;
class SceneNode;
class SceneObject;
}  // namespace engine

namespace Thornquill::Game {
class GameState;
class PopupController;
}  // namespace Thornquill::Game

namespace Thornquill::Data::Levels {

// The scene's hub, or nullptr.
Game::GameState* Hub();
// The player's model node (the animal that moves), or nullptr.
engine::SceneNode* PlayerModel();
// The body of the player's animal, or nullptr.
engine::RigidBody* PlayerBody();
// A named node of the player's animal model, or nullptr.
engine::SceneNode* PlayerBodyNode(engine::render::AnimalBodyNode node);
// Whether a collider belongs to the player (its object's tag, or its body's, says "Player").
bool IsPlayer(const engine::Collider& other);
// Whether the collider's object or its body's object has a tag containing `word`.
bool TagOf(const engine::Collider& other, const char* word);
// The object a collider stands for: its body's object when it has one, else its own.
engine::SceneObject& ObjectOf(const engine::Collider& other);
// The player's colliders inside a trigger: the animal carries several (its body, its bite,
// what rides on it), and a piece reacts to the animal, not to each of them.
class PlayerPresence {
 public:
  // True when this is the first of the player's colliders to come in.
  bool Enter(engine::Collider& other);
  // True when this was the last of them to go.
  bool Leave(engine::Collider& other);

 private:
  std::vector<engine::Ref<engine::Collider>> inside_;
};

// Plays a sound on the game's sound player, if there is one.
void PlaySound(const std::string& sound, float volume, float pitch);
// Shows a popup on the scene's popup service, if there is one.
void ShowPopup(Game::PopupController* popups, const glm::vec3& at, const std::string& text, const glm::vec4& color,
               float time, float freeze = 0.f);
// The layers items stand on and cannot pass: ground, buildings, props, the town's edges.
std::uint32_t SolidLayers();

}  // namespace Thornquill::Data::Levels
