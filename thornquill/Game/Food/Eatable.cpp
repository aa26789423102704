/*
 * Offers a food item to the hub's FoodController while a collider tagged as the player is in its
 * trigger, and plays out the eating. Eaten starts the eating action on the player's animal and
 * leaves a routine waiting for the animal to enter it; the item then goes to its spawner or,
 * without one, straight to the pool.
 */
#include "thornquill/Game/Food/Eatable.h"

#include "engine/core/SceneObject.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/physics/Collider.h"
#include "engine/pool/Pool.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Spawning/Spawner.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {

namespace {
FoodController* HubFood() {
  GameState* hub = GameState::instance.Get();
  return hub ? hub->foodController.Get() : nullptr;
}

// Searches below the model's object first, then above it. Null when the hub, the player info or
// the model is missing.
engine::AnimalLocomotion* PlayerAnimal() {
  GameState* hub = GameState::instance.Get();
  if (!hub || !hub->playerInfo) return nullptr;
  engine::SceneNode* model = hub->playerInfo->ModelTransform();
  if (!model) return nullptr;
  if (auto* a = model->Owner().FindComponentInChildren<engine::AnimalLocomotion>()) return a;
  return model->Owner().FindComponentInParents<engine::AnimalLocomotion>();
}
}  // namespace

void Eatable::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner().TagContains(Tags::kPlayer)) return;
  if (FoodController* food = HubFood()) food->FoodFound(this);
}

void Eatable::OnTriggerLeave(engine::Collider& other) {
  if (!other.Owner().TagContains(Tags::kPlayer)) return;
  if (FoodController* food = HubFood()) food->FoodLost(this);
}

// A wait left running could return the item again after it had already gone back.
void Eatable::OnDisabled() { StopAllRoutines(); }

void Eatable::ReturnToSpawner() {
  if (Spawner* s = spawner.Get())
    s->ReturnToPool(*this);
  else
    engine::Pool::Get().Release(Owner());
}

void Eatable::Eaten() {
  engine::AnimalLocomotion* animal = PlayerAnimal();
  if (!animal) {
    // No animal to play the eating: the food is simply gone.
    ReturnToSpawner();
    return;
  }
  if (animal->InJumpState()) return;
  animal->SetActionId(kEatAction);
  animal->SetActionFlag(true);
  animal->PlayAction(kEatAction);
  if (IsActiveAndEnabled()) StartRoutine(WaitForEating(animal));
}

engine::Routine Eatable::WaitForEating(engine::Ref<engine::AnimalLocomotion> animal) {
  for (;;) {
    co_await engine::NextFrame();
    // An animal destroyed during the wait ends it too, so the item still goes back.
    if (!animal || animal->InActionState()) {
      if (animal) {
        animal->SetActionFlag(false);
        animal->SetActionId(-1);
      }
      ReturnToSpawner();
      co_return;
    }
    // Not in the action yet: the request is set again each frame until the animal takes it up.
    animal->SetActionFlag(true);
    animal->SetActionId(kEatAction);
  }
}

}  // namespace Thornquill::Game
