/*
 * Offers a body to the food controller only when dead and playerInTrigger are both true. Whichever
 * turns true second makes the FoodFound call, so the death and the player's arrival may come in
 * either order.
 */
#include "thornquill/Game/Animals/EatableBot.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "thornquill/Game/Animals/Bot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {

namespace {
FoodController* HubFood() {
  GameState* hub = GameState::instance.Get();
  return hub ? hub->foodController.Get() : nullptr;
}
}  // namespace

void EatableBot::OnEnabled() {
  dead = false;
  playerInTrigger = false;
}

void EatableBot::OnDisabled() {
  // Withdrawn whatever the flags say, so a body that goes away under the player does not wait for
  // a leave event.
  if (FoodController* food = HubFood()) food->FoodLost(this);
  playerInTrigger = false;
}

void EatableBot::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner().TagContains(Tags::kPlayer)) return;
  playerInTrigger = true;
  if (dead)
    if (FoodController* food = HubFood()) food->FoodFound(this);
}

void EatableBot::OnTriggerLeave(engine::Collider& other) {
  if (!other.Owner().TagContains(Tags::kPlayer)) return;
  playerInTrigger = false;
  if (dead)
    if (FoodController* food = HubFood()) food->FoodLost(this);
}

void EatableBot::Dead() {
  dead = true;
  // A player already inside causes no new enter event, so the offer has to be made here.
  if (playerInTrigger)
    if (FoodController* food = HubFood()) food->FoodFound(this);
}

void EatableBot::Eaten() {
  if (Bot* b = anBot.Get())
    b->Eaten();
  else if (Bot* c = cowBot.Get())
    c->Eaten();
  else if (Bot* p = peBot.Get())
    p->Eaten();
}

}  // namespace Thornquill::Game
