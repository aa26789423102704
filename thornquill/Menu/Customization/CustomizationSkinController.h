#pragma once
// The skins of the breed the shop shows, and the opening and closing of the customization
// window. Each step puts the skin's material on the player's model; an owned skin of an owned
// breed is worn at once, one not owned shows its price and a buy button. The window's
// rewarded video pays 40 gold per level of the economy upgrade (at least one) and saves.
#include <functional>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class RectNode;
class Text;
}  // namespace engine::ui
namespace Thornquill::Ad {
class RewardVideoButton;
}
namespace Thornquill::Data {
class CustomizationData;
class MoneyData;
class SaveData;
}  // namespace Thornquill::Data

namespace Thornquill::Menu::Customization {

class CustomizationBreedController;

class CustomizationSkinController : public engine::SceneComponent {
 public:
  static constexpr int kRewardGoldPerLevel = 40;
  static constexpr const char* kEconomyUpgrade = "economyUpgrName";

  // Popped in (scale 0 to 1) when the window closes.
  engine::Ref<engine::ui::RectNode> customizationRect;
  // The player: the model shows the skins.
  engine::Ref<engine::SceneObject> charInfo;
  engine::Ref<engine::SceneObject> customizationMenu;
  engine::Ref<engine::ui::Button> rightButtonChangeSkin, leftButtonChangeSkin;
  engine::Ref<engine::ui::Button> buySkinButton;
  engine::Ref<engine::ui::Text> priceText;
  engine::Ref<Ad::RewardVideoButton> reward;
  engine::Ref<CustomizationBreedController> breedController;
  Data::CustomizationData* data = nullptr;
  Data::MoneyData* moneyData = nullptr;
  Data::SaveData* saveData = nullptr;
  int currentIndexSkin = 0;
  int currentAnimalIndex = 0;
  engine::EventList<> Bought;
  // Tells the game a skin was bought (its SkinBought event).
  std::function<void()> skinBeenBought;
  // Pauses the game while the window is open (true) and lets it run again (false).
  std::function<void(bool)> pauseGame;

  void Open() { EnableMenu(true); }
  // Closes the window, puts the worn skin back and saves.
  void Close();
  void EnableMenu(bool v);
  bool IsOpen() const;
  int ChangeSkin(int n);
  void BuySkin();
  bool CheckIfPlayerHasMoneyForBuying() const;
  // `currentIndexSkin` wrapped over the shown breed's skins.
  int CurrentDressIndex() const;
  void RedrawItems() { ChangeSkin(currentIndexSkin); }
  void OnItemChangedSkinUpdate(int breed);
  // The gold a rewarded video pays now.
  int RewardGold() const;
  // Runs the start-up once; later calls do nothing.
  void Begin();

 protected:
  void OnFirstFrame() override { Begin(); }
  void OnDestroyed() override;

 private:
  int SkinCount() const;
  void Save();
  bool begun_ = false;
  bool paused_ = false;
  engine::EventToken moneyToken_, itemToken_;
  Data::MoneyData* subscribedWallet_ = nullptr;
  engine::Ref<CustomizationBreedController> subscribedBreeds_;
};

}  // namespace Thornquill::Menu::Customization
