/*
 * Turns trigger contacts into mission progress: an entering collider is tested for the player or
 * the destroyer tag, and one that counts is reported to the hub or shows a canvas. The picture of
 * the items works the other way round, listening to the hub's ItemCollected event while it is
 * enabled. The hub is checked for null at each use, so without one the pieces still react but
 * report nothing.
 */
#include "thornquill/Game/MissionPieces/QuestItems.h"

#include <glm/geometric.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/MissionPieces/QuestCanvasInstantiate.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"

namespace Thornquill::Data::Levels {

namespace {
constexpr const char* kDestroyerTag = "Destroyer";
Game::PopupController* ScenePopups() { return engine::Runtime::Current().FindFirst<Game::PopupController>(); }
}  // namespace

void SwitchOffArrowTarget(engine::SceneObject& object) {
  for (auto* t : object.FindComponents<IArrowTarget>()) t->SetActive(false);
}

void QuestCollectItem::OnFirstFrame() { popupController = engine::Ref<Game::PopupController>(ScenePopups()); }

void QuestCollectItem::OnTriggerEnter(engine::Collider& other) {
  // The player carries several colliders; once the first has put the object away below, the active
  // check drops the others, so the item counts once.
  if (!IsPlayer(other) || !Owner().ActiveInHierarchy()) return;
  SwitchOffArrowTarget(Owner());
  const std::string text = localized ? engine::Localization::Get().Text(popupString) : popupString;
  ShowPopup(popupController.Get(), Node().Position(), text, popupColor, 2.f);
  if (auto* hub = Hub()) hub->GotItem(itemName);
  PlaySound(soundOnCollect, 1.f, 1.f);
  Owner().SetActive(false);
}

void QuestPointReached::OnTriggerLeave(engine::Collider& other) { presence_.Leave(other); }

void QuestPointReached::OnTriggerEnter(engine::Collider& other) {
  // Only the first player collider in gets past this; the point is reported again if the player
  // leaves completely and returns.
  if (!presence_.Enter(other)) return;
  if (auto* hub = Hub()) hub->PlayerReachedPoint();
}

void QuestFinish::OnTriggerLeave(engine::Collider& other) { presence_.Leave(other); }

void QuestFinish::OnTriggerEnter(engine::Collider& other) {
  if (!presence_.Enter(other)) return;
  if (auto* hub = Hub()) hub->LevelFinished();
}

void QuestOnTriggerActivateObject::OnDestroyed() {
  if (ownsCanvas && canvas) engine::Destroy(canvas->Owner());
}

void QuestOnTriggerActivateObject::OnTriggerEnter(engine::Collider& other) {
  if (presence_.Enter(other) && canvas) canvas->ActivateCanvas(true);
}

void QuestOnTriggerActivateObject::OnTriggerLeave(engine::Collider& other) {
  if (presence_.Leave(other) && canvas) canvas->ActivateCanvas(false);
}

void QuestDestroyItem::OnFirstFrame() {
  popupController = engine::Ref<Game::PopupController>(ScenePopups());
  destroyed = false;
}

void QuestDestroyItem::OnTriggerEnter(engine::Collider& other) {
  // The item stays active while it flies, so this flag, not the active state, keeps a second hit
  // from counting.
  if (destroyed || !TagOf(other, kDestroyerTag)) return;
  SwitchOffArrowTarget(Owner());
  if (showPopup) ShowPopup(popupController.Get(), Node().Position(), "+1", popupColor, 2.f);
  if (auto* hub = Hub()) hub->GotItem(itemName);
  PlaySound(soundOnCollect, 1.f, 1.f);
  auto* body = FindComponent<engine::RigidBody>();
  if (!body) body = &Owner().AddComponent<engine::RigidBody>();
  // Aims at a point 2 above the destroyer: with it at (0,0,0) and the item at (0,0,2), this gives
  // (0,2,-2), an impulse of about (0,14.1,-14.1). The length check avoids normalising a zero
  // vector.
  const glm::vec3 towards = other.Node().Position() + glm::vec3(0.f, 2.f, 0.f) - Node().Position();
  if (glm::length(towards) > 1e-4f) body->AddForce(glm::normalize(towards) * kImpulse, engine::ForceMode::Impulse);
  destroyed = true;
  StartRoutine(Vanish(engine::Ref<engine::SceneComponent>(body)));
}

engine::Routine QuestDestroyItem::Vanish(engine::Ref<engine::SceneComponent> body) {
  co_await engine::WaitSeconds(kVanishDelay);
  if (body) Owner().SetActive(false);
}

// Drops a pending Vanish, so an old wait cannot hide the object after it is enabled again.
void QuestDestroyItem::OnDisabled() { StopAllRoutines(); }

}  // namespace Thornquill::Data::Levels

namespace Thornquill {

void QuestCollectItemDrawImage::OnEnabled() {
  for (auto& e : elements)
    if (e.image) e.image->SetColor({0.f, 0.f, 0.f, 1.f});
  if (auto* hub = Data::Levels::Hub()) {
    token_ = hub->ItemCollected.Subscribe([this](const std::string& item) { Collected(item); });
    subscribed_ = true;
  }
}

// Stops at the first matching key, so of two elements sharing a key only the earlier lights up; an
// unknown item changes nothing.
void QuestCollectItemDrawImage::Collected(const std::string& item) {
  for (auto& e : elements)
    if (e.key == item) {
      if (e.image) e.image->SetColor({1.f, 1.f, 1.f, 1.f});
      return;
    }
}

void QuestCollectItemDrawImage::OnDisabled() {
  // The flag is set only when a hub was there to subscribe to, so token_ is never used without a
  // subscription.
  if (!subscribed_) return;
  subscribed_ = false;
  if (auto* hub = Data::Levels::Hub()) hub->ItemCollected.Unsubscribe(token_);
}

}  // namespace Thornquill
