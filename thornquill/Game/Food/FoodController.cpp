/*
 * Keeps the list of food in reach, in order of arrival, and turns button clicks into rewards. Food
 * reports itself through FoodFound and FoodLost; both buttons go through EatFirst, which calls
 * Eaten on the oldest entry and drops it, and only then is food banked or health and experience
 * given. Each change of the list ends in SetButtons, which matches the buttons to it.
 */
#include "thornquill/Game/Food/FoodController.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Food/IEatable.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

void FoodController::OnFirstFrame() {
  eatables.clear();
  if (Data::GameData* data = Data::GameData::Instance()) moneyData = data->moneyData;
  BindButtons();
  SetButtons();
}

void FoodController::OnDestroyed() {
  if (pickUpFoodBtn) pickUpFoodBtn->Clicked().RemoveListener(pickUpListener_);
  if (eatFoodBtn) eatFoodBtn->Clicked().RemoveListener(eatListener_);
}

void FoodController::BindButtons() {
  if (pickUpFoodBtn) pickUpListener_ = pickUpFoodBtn->Clicked().AddListener([this] { PickUpFood(); });
  if (eatFoodBtn) eatListener_ = eatFoodBtn->Clicked().AddListener([this] { EatFood(); });
}

void FoodController::FoodFound(IEatable* e) {
  if (!e) return;
  // An item is listed once however often it is reported, so a single FoodLost clears it.
  if (std::any_of(eatables.begin(), eatables.end(), [&](const engine::Ref<IEatable>& x) { return x.Raw() == e; }))
    return;
  eatables.emplace_back(e);
  SetButtons();
}

void FoodController::FoodLost(IEatable* e) {
  auto it =
      std::find_if(eatables.begin(), eatables.end(), [&](const engine::Ref<IEatable>& x) { return x.Raw() == e; });
  // Normal for food that was just eaten: EatFirst has dropped it before it reports itself lost.
  if (it == eatables.end()) return;
  eatables.erase(it);
  SetButtons();
}

void FoodController::SetButtons() {
  // Food destroyed with the scene around it is no longer within reach.
  std::erase_if(eatables, [](const engine::Ref<IEatable>& x) { return !x; });
  const bool show = !eatables.empty();
  if (pickUpFoodBtn) pickUpFoodBtn->Owner().SetActive(show);
  if (eatFoodBtn) eatFoodBtn->Owner().SetActive(show);
}

bool FoodController::EatFirst() {
  std::erase_if(eatables, [](const engine::Ref<IEatable>& x) { return !x; });
  if (eatables.empty()) return false;
  // Eaten can change the list, so the entry is copied first and looked up again by address
  // afterwards; an iterator or reference into the vector might no longer be valid.
  engine::Ref<IEatable> first = eatables.front();
  IEatable* raw = first.Raw();
  first->Eaten();
  // Eating may already have taken it off the list (a bot's body leaves with the bot).
  auto it =
      std::find_if(eatables.begin(), eatables.end(), [&](const engine::Ref<IEatable>& x) { return x.Raw() == raw; });
  if (it != eatables.end()) eatables.erase(it);
  return true;
}

void FoodController::PickUpFood() {
  if (!EatFirst()) return;
  const float chance = hunterChance ? hunterChance() : 0.f;
  int food = 1;
  if (chance > engine::Random::Value()) ++food;
  // The part of the chance above 1 can add a second extra. With a chance of 1.25 and rolls of 0.4
  // and 0.2, 1.25 beats 0.4 and then 1.2, so 3 food are stored.
  if (chance > engine::Random::Value() + 1.f) ++food;
  if (moneyData) moneyData->AddFood(food);
  SetButtons();
}

void FoodController::EatFood() {
  if (!EatFirst()) return;
  GameState* hub = GameState::instance.Get();
  // A player set on this component takes precedence over the hub's.
  CharacterStats* stats = player ? player.Get() : (hub ? hub->player.Get() : nullptr);
  if (stats) stats->SetHealth(stats->Health() + kEatHealth);
  if (hub) hub->AddXpToPlayer(kEatXp);
  Eaten.Invoke();
  SetButtons();
  if (auto* snd = Sound::SoundController::Instance())
    snd->Play("eat", engine::Random::Range(0.5f, 0.7f), engine::Random::Range(0.8f, 1.2f));
}

}  // namespace Thornquill::Game
