#pragma once
// The shop of the customization window: a cyclic list of buyable items with left, right and
// buy buttons (CustomizationDressController), and its breed shop (CustomizationBreedController):
// each step shows the breed on the player's own model; an owned breed is worn at once, together
// with an owned skin of it, and one not owned shows its price and a buy button usable only
// while the wallet holds the price.
#include <functional>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui
namespace Thornquill::Data {
class CustomizationData;
class MoneyData;
class SaveData;
}  // namespace Thornquill::Data

namespace Thornquill::Menu::Customization {

class CustomizationSkinController;

class CustomizationDressController : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Button> rightButtonChangeDress;
  engine::Ref<engine::ui::Button> leftButtonChangeDress;
  engine::Ref<engine::ui::Button> buyDressButton;
  engine::Ref<engine::ui::Text> dressPriceText;
  Data::CustomizationData* data = nullptr;
  Data::MoneyData* moneyData = nullptr;
  Data::SaveData* saveData = nullptr;
  // Raised with the shown item's index after each change of the shown item.
  engine::EventList<int> ItemChanged;
  // Raised after a purchase.
  engine::EventList<> Bought;
  int currentItemIndex = 0;
  // True while the window is open (previews run on unscaled time).
  bool updateDress = false;

  int CurrentDressIndex() const;
  void SetCurrentDressIndex(int value) { currentItemIndex = value; }
  // Wraps `n` into the list, shows it, redraws the buy controls, raises ItemChanged and
  // returns the wrapped index.
  int ChangeItem(int n);
  void SetBuyButtons(int n);
  // true: previews on, the shown item again; false: the worn item back, previews off.
  void Refresh(bool v);
  void RedrawItems();
  // Runs the start-up once (it needs the data hub's assets); later calls do nothing.
  void Begin();

  virtual bool IsBought(int dressNumber) = 0;
  virtual void InstantiateDress(int dressNumber) = 0;
  virtual void SetInitialDress() = 0;
  virtual void BuyDress() = 0;
  virtual bool CheckIfPlayerHasMoneyForBuying() = 0;
  virtual int GetDressPrice() = 0;
  virtual void SetDressAsCurrent(int dressNumber, bool dressBought) = 0;
  virtual int GetDressArrayLength() = 0;

 protected:
  // The start-up: the hub's assets, the arrows, the worn item, the wallet's redraws.
  virtual void Start();
  void OnFirstFrame() override { Begin(); }
  void OnDestroyed() override;
  void Save();

 private:
  bool begun_ = false;
  engine::EventToken moneyToken_;
  Data::MoneyData* subscribedWallet_ = nullptr;
};

class CustomizationBreedController : public CustomizationDressController {
 public:
  // The player, whose model shows the breeds.
  engine::Ref<engine::SceneObject> charInfo;
  engine::Ref<CustomizationSkinController> skinCont;
  // Tells the game a breed was bought (its BreedBought event).
  std::function<void()> breedBeenBought;

  bool IsBought(int dressNumber) override;
  void InstantiateDress(int dressNumber) override;
  void SetInitialDress() override;
  void BuyDress() override;
  bool CheckIfPlayerHasMoneyForBuying() override;
  int GetDressPrice() override;
  void SetDressAsCurrent(int dressNumber, bool dressBought) override;
  int GetDressArrayLength() override;

 protected:
  void Start() override;
};

}  // namespace Thornquill::Menu::Customization
