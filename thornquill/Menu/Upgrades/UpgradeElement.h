#pragma once
// One row of the upgrade tab: icon, title, description, price, a pip per level (lit up to
// the current level) and the buy button.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Data/UpgradeData.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace Thornquill::Menu::Upgrades {

class UpgradeController;

class UpgradeElement : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Image> avatar;
  engine::Ref<engine::ui::Text> priceText;
  engine::Ref<engine::ui::Button> buyButton;
  engine::Ref<engine::ui::Text> nameText;
  engine::Ref<engine::ui::Text> descriptionText;
  // Holds the pips (a horizontal layout).
  engine::Ref<engine::SceneObject> indicatorContainer;
  // Template name of one pip; its child "Enabled" is lit for the levels owned.
  std::string indicatorTemplate;
  std::vector<engine::Ref<engine::SceneObject>> indicatorElements;
  Data::UpgradeData::UpgradeInfo* element = nullptr;
  engine::Ref<UpgradeController> upgradeControllerRef;

  void SetupUpgrade(Data::UpgradeData::UpgradeInfo& info);
  // Buys the next level when it exists and the wallet holds its price; nothing otherwise.
  void ApplyUpgrade(Data::UpgradeData::UpgradeInfo& info);
  void SetIndicator(int activated, int all);

 private:
  engine::Routine Relayout();
};

}  // namespace Thornquill::Menu::Upgrades
