#pragma once
// Eatable: a food item a spawner puts in the world. Walking into it offers it to the food
// controller's buttons; eating it makes the player's animal perform the eating action, after
// which the item goes back to its spawner.
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Animals/Bot.h"
#include "thornquill/Game/Food/IEatable.h"

namespace engine {
class AnimalLocomotion;
}

namespace Thornquill::Game {

class Eatable : public Bot, public IEatable {
 public:
  // The locomotion controller's eating action.
  static constexpr int kEatAction = 2;

  void Eaten() override;

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  void OnDisabled() override;

 private:
  engine::Routine WaitForEating(engine::Ref<engine::AnimalLocomotion> animal);
  void ReturnToSpawner();
};

}  // namespace Thornquill::Game
