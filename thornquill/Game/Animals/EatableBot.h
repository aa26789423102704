#pragma once
// EatableBot: sits on an animal bot (with a trigger around its body) and makes the body
// food once the animal has died: offered to the food controller while the player stands
// inside, taken back when the player leaves or the bot goes away.
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Food/IEatable.h"

namespace Thornquill::Game {

class Bot;

class EatableBot : public engine::SceneComponent, public IEatable {
 public:
  // The bot this belongs to: the aggressive, the coward or the peaceful kind; exactly one is
  // set. Eating the body calls that bot's Eaten().
  engine::Ref<Bot> anBot, cowBot, peBot;
  bool dead = false;
  bool playerInTrigger = false;

  // Called by the bot when it dies.
  void Dead();
  void Eaten() override;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
};

// Marks the object that carries an animal's EatableBot.
class EatableFinder : public engine::SceneComponent {};

}  // namespace Thornquill::Game
