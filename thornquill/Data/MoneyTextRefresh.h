#pragma once
// Shows the wallet's gold count in a text and keeps it current.
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/ui/Text.h"

namespace Thornquill::Data {

class MoneyData;

class MoneyTextRefresh : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> moneyText;

  void ChangeMoneyText();

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  MoneyData* wallet_ = nullptr;  // the wallet subscribed to (assets outlive components)
  engine::EventToken subscription_;
};

}  // namespace Thornquill::Data
