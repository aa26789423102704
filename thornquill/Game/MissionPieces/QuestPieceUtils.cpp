/*
 * Gives the mission pieces one way to reach the player, the sound player and the popups, with null
 * checks along the way. Player lookups start from the hub on each call and keep nothing, so
 * callers must expect null each time. Only PlayerPresence holds state, and its owner has to pass
 * it both enters and leaves.
 */
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Tags.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Data::Levels {

Game::GameState* Hub() { return Game::GameState::instance.Get(); }

engine::SceneNode* PlayerModel() {
  auto* hub = Hub();
  auto* info = hub ? hub->playerInfo.Get() : nullptr;
  return info ? info->ModelTransform() : nullptr;
}

engine::RigidBody* PlayerBody() {
  auto* hub = Hub();
  auto* info = hub ? hub->playerInfo.Get() : nullptr;
  if (!info) return nullptr;
  // The body set on the player info wins; the model's own object is searched only when that is
  // empty.
  if (auto* rb = info->rigidBody.Get()) return rb;
  auto* model = info->ModelTransform();
  return model ? model->Owner().FindComponent<engine::RigidBody>() : nullptr;
}

engine::SceneNode* PlayerBodyNode(engine::render::AnimalBodyNode node) {
  auto* model = PlayerModel();
  auto* look = model ? model->Owner().FindComponentInChildren<engine::render::AnimalModel>(true) : nullptr;
  return look ? look->BodyNode(node) : nullptr;
}

engine::SceneObject& ObjectOf(const engine::Collider& other) {
  if (auto* rb = other.AttachedRigidBody()) return rb->Owner();
  return other.Owner();
}

bool TagOf(const engine::Collider& other, const char* word) {
  // Both objects count, so a collider tagged "Destroyer" on a body tagged "Player" matches either
  // word.
  return other.Owner().TagContains(word) || ObjectOf(other).TagContains(word);
}

bool IsPlayer(const engine::Collider& other) { return TagOf(other, Game::Tags::kPlayer); }

bool PlayerPresence::Enter(engine::Collider& other) {
  if (!IsPlayer(other)) return false;
  // Colliders destroyed or disabled inside the trigger are dropped first; left in the list, they
  // would keep the size above 1 and hide the next arrival.
  std::erase_if(inside_, [](const engine::Ref<engine::Collider>& c) { return !c || !c->IsActiveAndEnabled(); });
  for (auto& c : inside_)
    if (c.Get() == &other) return false;
  inside_.emplace_back(&other);
  return inside_.size() == 1;
}

bool PlayerPresence::Leave(engine::Collider& other) {
  if (!IsPlayer(other)) return false;
  const std::size_t before = inside_.size();
  std::erase_if(inside_, [&](const engine::Ref<engine::Collider>& c) {
    return !c || c.Get() == &other || !c->IsActiveAndEnabled();
  });
  // With A and B inside, A leaving gives false and B leaving gives true. A leave on an already
  // empty list gives false, so no departure is reported twice.
  return before > 0 && inside_.empty();
}

void PlaySound(const std::string& sound, float volume, float pitch) {
  if (sound.empty()) return;
  if (auto* s = Sound::SoundController::Instance()) s->Play(sound, volume, pitch);
}

void ShowPopup(Game::PopupController* popups, const glm::vec3& at, const std::string& text, const glm::vec4& color,
               float time, float freeze) {
  if (popups) popups->Show(at, text, color, time, freeze);
}

std::uint32_t SolidLayers() {
  // Define runs before the mask is built on each call, so callers need not have run it themselves.
  Game::WorldLayers::Define();
  return engine::Layers::Mask(Game::WorldLayers::kGround, Game::WorldLayers::kBuilding, Game::WorldLayers::kProp,
                              Game::WorldLayers::kBounds);
}

}  // namespace Thornquill::Data::Levels
