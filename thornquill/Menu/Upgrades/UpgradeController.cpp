/*
 * Fills the upgrade panel with one row per upgrade and handles paying, saving and the reward
 * button. A change of money or a purchase raises an event, and both events lead to
 * FillContainerWithData, which throws the rows away and builds them again from the upgrade data.
 * Payments, balance checks and saves look the hub up at the time of the call.
 */
#include "thornquill/Menu/Upgrades/UpgradeController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectNode.h"
#include "thornquill/Ad/RewardVideoButton.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Menu/Upgrades/UpgradeElement.h"

namespace Thornquill::Menu::Upgrades {

namespace {
// The wallet and save component of the data hub now: the shared fields are copies that a
// later scene (or a new hub) may have outlived.
Data::MoneyData* Wallet() {
  Data::GameData* hub = Data::GameData::Instance();
  return hub ? hub->moneyData : nullptr;
}
}  // namespace

void UpgradeController::OnFirstFrame() {
  if (Data::GameData* hub = Data::GameData::Instance()) {
    data = hub->upgradeData;
    moneyData = hub->moneyData;
    saveData = hub->saveData;
  }
  if (moneyData) {
    // Remembers which wallet issued the token, so OnDestroyed unsubscribes from that one even if
    // moneyData has changed since.
    subscribedWallet_ = moneyData;
    moneyToken_ = moneyData->MoneyChanged.Subscribe([this] { FillContainerWithData(); });
  }
  upgradedToken_ = Upgraded.Subscribe([this] { FillContainerWithData(); });
  SetRewardPayout();
}

void UpgradeController::OnDestroyed() {
  if (subscribedWallet_) subscribedWallet_->MoneyChanged.Unsubscribe(moneyToken_);
  Upgraded.Unsubscribe(upgradedToken_);
}

void UpgradeController::SetRewardPayout() {
  Ad::RewardVideoButton* button = reward.Get();
  if (!button) return;
  const int level = data ? data->LevelOf(kEconomyUpgrade) : 0;
  // Levels 0 and 1, and missing data, pay one kRewardGoldPerLevel; level 3 pays three. The
  // listener keeps this amount by value, so it has to be set again after an upgrade, which
  // FillContainerWithData does at its end.
  const int gold = kRewardGoldPerLevel * std::max(1, level);
  button->SetReward([gold] {
    Data::MoneyData* wallet = Wallet();
    if (!wallet) return;
    wallet->AddMoney(gold);
    Save();
  });
}

void UpgradeController::Open() {
  if (upgradeObject) upgradeObject->SetActive(true);
  // Must follow the activation above, because the rows are not built while the container is
  // inactive.
  FillContainerWithData();
  if (engine::ui::RectNode* rect = upgradeRect.Get()) {
    rect->Node().SetLocalScale(glm::vec3(0.f));
    engine::Tweens::Get().Scale(rect->Node(), 1.f, 0.5f).SetRealTime();
  }
}

void UpgradeController::Close() {
  if (upgradeObject) upgradeObject->SetActive(false);
}

void UpgradeController::FillContainerWithData() {
  engine::SceneObject* parent = container.Get();
  if (!parent || !parent->ActiveInHierarchy() || !data) return;
  // Deferred: a row's own buy button may be the one asking for the rebuild.
  for (auto& row : upgradesElementList)
    if (engine::SceneObject* o = row.Get()) {
      // Hidden at once, since the object itself goes away later and would otherwise show beside
      // the new rows.
      o->SetActive(false);
      engine::Destroy(*o);
    }
  upgradesElementList.clear();
  engine::Runtime& rt = engine::Runtime::Current();
  for (Data::UpgradeData::UpgradeInfo& info : *data) {
    engine::SceneObject* row = rt.Instantiate(upgradeTemplate, {}, {1, 0, 0, 0}, &parent->Node());
    if (!row) return;  // the unknown template is already in the log
    // Recorded before the check below, so that the next rebuild also removes a row without an
    // UpgradeElement.
    upgradesElementList.emplace_back(row);
    UpgradeElement* element = row->FindComponentInChildren<UpgradeElement>(true);
    if (!element) {
      engine::Log::Error("UpgradeController: the row template \"{}\" has no UpgradeElement", upgradeTemplate);
      return;
    }
    element->upgradeControllerRef = SelfRef<UpgradeController>();
    element->SetupUpgrade(info);
  }
  SetRewardPayout();
}

// Does not compare price and balance itself; CanPlayerBuyUpgrade is the test to make beforehand.
// Saving is a separate call.
void UpgradeController::Buy(int price) {
  if (Data::MoneyData* wallet = Wallet()) wallet->TakeMoney(price);
  Upgraded.Invoke();
}

void UpgradeController::Save() {
  Data::GameData* hub = Data::GameData::Instance();
  Data::SaveData* save = hub ? hub->saveData : nullptr;
  if (!save) {
    engine::Log::Warning("UpgradeController: no save component, the purchase is not saved");
    return;
  }
  save->Save();
}

bool UpgradeController::CanPlayerBuyUpgrade(const Data::UpgradeData::UpgradeInfo& info) {
  Data::MoneyData* wallet = Wallet();
  // Without a wallet nothing can be bought; a balance equal to the price is enough.
  return wallet && wallet->Money() >= info.Price();
}

}  // namespace Thornquill::Menu::Upgrades
