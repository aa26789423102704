/*
 * Writes the wallet's gold into a text on the first frame and again after each MoneyChanged event.
 */
#include "thornquill/Data/MoneyTextRefresh.h"

#include <string>

#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"

namespace Thornquill::Data {

void MoneyTextRefresh::OnFirstFrame() {
  ChangeMoneyText();
  if (auto* hub = GameData::Instance(); hub && hub->moneyData) {
    // Remembered so that OnDestroyed unsubscribes from this same wallet; the callback captures
    // this and must not outlive the component.
    wallet_ = hub->moneyData;
    subscription_ = wallet_->MoneyChanged.Subscribe([this] { ChangeMoneyText(); });
  }
}

void MoneyTextRefresh::ChangeMoneyText() {
  auto* hub = GameData::Instance();
  if (!hub || !hub->moneyData || !moneyText) return;
  moneyText->SetText(std::to_string(hub->moneyData->Money()));
}

void MoneyTextRefresh::OnDestroyed() {
  if (wallet_) wallet_->MoneyChanged.Unsubscribe(subscription_);
  wallet_ = nullptr;
}

}  // namespace Thornquill::Data
