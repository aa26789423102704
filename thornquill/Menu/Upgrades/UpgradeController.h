#pragma once
// The upgrade tab of the character menu: one row per upgrade with its title, description,
// price, level pips and buy button, and a rewarded video that pays gold. Purchases take the
// gold through the wallet, raise Upgraded (every stat calculator listens) and save at once.
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Data/UpgradeData.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class RectNode;
}
namespace Thornquill::Ad {
class RewardVideoButton;
}
namespace Thornquill::Data {
class MoneyData;
class SaveData;
}  // namespace Thornquill::Data
namespace Thornquill::Game {
class GameTimeController;
}

namespace Thornquill::Menu::Upgrades {

class UpgradeController : public engine::SceneComponent {
 public:
  // Gold a rewarded video pays per level of the economy upgrade (at least one level).
  static constexpr int kRewardGoldPerLevel = 40;
  static constexpr const char* kEconomyUpgrade = "economyUpgrName";

  engine::Ref<engine::ui::RectNode> upgradeRect;
  // Template name of one row (an object with an UpgradeElement).
  std::string upgradeTemplate;
  engine::Ref<engine::SceneObject> container;
  Data::UpgradeData* data = nullptr;
  static inline Data::SaveData* saveData = nullptr;
  static inline Data::MoneyData* moneyData = nullptr;
  // Raised after every purchase and by ForceUpgrade.
  static inline engine::EventList<> Upgraded;
  engine::Ref<engine::SceneObject> upgradeObject;
  engine::Ref<Ad::RewardVideoButton> reward;
  engine::Ref<Game::GameTimeController> time;
  glm::vec4 moneyTextColor{1.f};
  std::vector<engine::Ref<engine::SceneObject>> upgradesElementList;

  void Open();
  void Close();
  // Rebuilds the rows (only while the container is shown).
  void FillContainerWithData();
  // Takes the price through the wallet, then raises Upgraded.
  static void Buy(int price);
  static void ForceUpgrade() { Upgraded.Invoke(); }
  // Writes the save file (through the data hub's save component).
  static void Save();
  // Whether the wallet holds the price of the upgrade's next level.
  static bool CanPlayerBuyUpgrade(const Data::UpgradeData::UpgradeInfo& info);

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  void SetRewardPayout();
  engine::EventToken moneyToken_, upgradedToken_;
  Data::MoneyData* subscribedWallet_ = nullptr;
};

}  // namespace Thornquill::Menu::Upgrades
