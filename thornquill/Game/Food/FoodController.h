#pragma once
// FoodController: the scene's list of food within the player's reach and the two buttons
// that act on it. "Pick up" stores the food in the wallet (sometimes more than one, with
// the hunter upgrade); "eat" restores health and gives experience. Both act on the food
// that came into reach first and are shown only while there is some.
#include <functional>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine::ui {
class Button;
}
namespace Thornquill::Data {
class MoneyData;
}

namespace Thornquill::Game {

class CharacterStats;
class IEatable;

class FoodController : public engine::SceneComponent {
 public:
  static constexpr float kEatHealth = 10.f;
  static constexpr int kEatXp = 2;

  engine::Ref<engine::ui::Button> pickUpFoodBtn;
  engine::Ref<engine::ui::Button> eatFoodBtn;
  engine::Ref<CharacterStats> player;
  // The player-upgrades component's current hunter chance (its extra-food chance). Until
  // the player-upgrades component installs it, there is no extra food.
  std::function<float()> hunterChance;
  std::vector<engine::Ref<IEatable>> eatables;
  // Raised after each meal eaten.
  engine::EventList<> Eaten;
  Data::MoneyData* moneyData = nullptr;

  void FoodFound(IEatable* e);
  void FoodLost(IEatable* e);
  // Shows both buttons exactly while there is food within reach.
  void SetButtons();

  // What the two buttons do.
  void PickUpFood();
  void EatFood();

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  // Takes the first food off the list after eating it; false when there is none.
  bool EatFirst();
  void BindButtons();
  engine::EventToken pickUpListener_;
  engine::EventToken eatListener_;
};

}  // namespace Thornquill::Game
