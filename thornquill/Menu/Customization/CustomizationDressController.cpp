/*
 * Runs a cyclic shop list and, on top of it, the shop for breeds. An arrow click goes through
 * ChangeItem, which shows the item, redraws the buy controls and then tells listeners; the skin
 * shop follows the breed that way. SetBuyButtons is also the wallet's redraw, and it ends by
 * wearing the item if the subclass allows it. The price and money checks work on currentItemIndex,
 * so that index has to be set before they are called.
 */
#include "thornquill/Menu/Customization/CustomizationDressController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Menu/Customization/CustomizationLook.h"
#include "thornquill/Menu/Customization/CustomizationSkinController.h"

namespace Thornquill::Menu::Customization {

namespace {
// A step past either end lands on the opposite end; this is not a modulo. With 5 items, 5 and 7
// both give 0, and -1 gives 4. An empty list gives 0, which is then not a valid index.
int Wrap(int n, int count) {
  if (count <= 0) return 0;
  if (n > count - 1) return 0;
  if (n < 0) return count - 1;
  return n;
}
}  // namespace

// --- the cyclic list --------------------------------------------------------------------------

int CustomizationDressController::CurrentDressIndex() const {
  // The cast is needed only because GetDressArrayLength is not const.
  return Wrap(currentItemIndex, const_cast<CustomizationDressController*>(this)->GetDressArrayLength());
}

// The stored index is updated inside SetBuyButtons, so listeners already see the new item. With an
// empty list SetBuyButtons leaves at once: the event carries the old index and 0 is returned.
int CustomizationDressController::ChangeItem(int n) {
  n = Wrap(n, GetDressArrayLength());
  InstantiateDress(n);
  SetBuyButtons(n);
  ItemChanged.Invoke(currentItemIndex);
  return n;
}

void CustomizationDressController::SetBuyButtons(int n) {
  if (GetDressArrayLength() <= 0) return;
  n = Wrap(n, GetDressArrayLength());
  const bool bought = IsBought(n);
  if (engine::ui::Button* buy = buyDressButton.Get()) buy->Owner().SetActive(!bought);
  // Set before the price and money calls below, which read this field and would otherwise answer
  // for the previous item.
  currentItemIndex = n;
  if (engine::ui::Text* price = dressPriceText.Get())
    price->SetText(bought ? std::string() : std::to_string(GetDressPrice()));
  if (engine::ui::Button* buy = buyDressButton.Get()) {
    buy->SetInteractable(CheckIfPlayerHasMoneyForBuying());
    // Replaces the listener instead of adding one, since this runs on every redraw and one click
    // must buy once.
    if (!bought) buy->Clicked().SetOnlyListener([this] { BuyDress(); });
  }
  SetDressAsCurrent(n, bought);
}

void CustomizationDressController::Refresh(bool v) {
  if (v) {
    // Set before ChangeItem, because showing a breed passes this flag on to the model's unscaled
    // time.
    updateDress = true;
    ChangeItem(currentItemIndex);
  } else {
    SetInitialDress();
    updateDress = false;
  }
}

void CustomizationDressController::RedrawItems() {
  if (updateDress) ChangeItem(currentItemIndex);
}

// Called by the skin shop's start-up as well as on the first frame; the guard keeps the arrows and
// the wallet from being subscribed twice.
void CustomizationDressController::Begin() {
  if (begun_) return;
  begun_ = true;
  Start();
}

void CustomizationDressController::Start() {
  if (Data::GameData* hub = Data::GameData::Instance()) {
    data = hub->customizationData;
    moneyData = hub->moneyData;
    saveData = hub->saveData;
  }
  if (engine::ui::Button* right = rightButtonChangeDress.Get())
    right->Clicked().AddListener([this] { currentItemIndex = ChangeItem(currentItemIndex + 1); });
  if (engine::ui::Button* left = leftButtonChangeDress.Get())
    left->Clicked().AddListener([this] { currentItemIndex = ChangeItem(currentItemIndex - 1); });
  SetInitialDress();
  if (moneyData) {
    subscribedWallet_ = moneyData;
    // A change of money redraws only the buy controls: the model is not rebuilt and ItemChanged is
    // not raised.
    moneyToken_ = moneyData->MoneyChanged.Subscribe([this] { SetBuyButtons(currentItemIndex); });
  }
  updateDress = false;
}

void CustomizationDressController::OnDestroyed() {
  // Uses the wallet remembered at subscription, since moneyData is public and could have been
  // changed since.
  if (subscribedWallet_) subscribedWallet_->MoneyChanged.Unsubscribe(moneyToken_);
  subscribedWallet_ = nullptr;
}

void CustomizationDressController::Save() {
  if (saveData)
    saveData->Save();
  else
    engine::Log::Warning("{}: no save component, the purchase is not saved", Owner().Name());
}

// --- the breeds -------------------------------------------------------------------------------

void CustomizationBreedController::Start() { CustomizationDressController::Start(); }

int CustomizationBreedController::GetDressArrayLength() { return data ? static_cast<int>(data->animal.size()) : 0; }

bool CustomizationBreedController::IsBought(int n) { return data && data->HasBreed(n) && data->animal[n].bought; }

int CustomizationBreedController::GetDressPrice() {
  return data && data->HasBreed(currentItemIndex) ? data->animal[currentItemIndex].price : 0;
}

// A balance equal to the price is enough; without a wallet nothing can be bought.
bool CustomizationBreedController::CheckIfPlayerHasMoneyForBuying() {
  return moneyData && moneyData->Money() >= GetDressPrice();
}

void CustomizationBreedController::InstantiateDress(int n) {
  if (!data) return;
  engine::SceneObject* player = charInfo.Get();
  ShowBreed(player, *data, n);
  PreviewOnUnscaledTime(player, updateDress);
}

void CustomizationBreedController::SetInitialDress() {
  if (data) ChangeItem(data->animalCurrentIndex);
}

// The worn breed changes only together with an owned skin of it: the skin shown for it when
// that one is owned, else its first owned skin. With none owned, nothing changes.
void CustomizationBreedController::SetDressAsCurrent(int n, bool bought) {
  // The worn breed returns early, so redrawing it leaves the worn skin as it is.
  if (!bought || !data || !data->HasBreed(n) || n == data->animalCurrentIndex) return;
  const CustomizationSkinController* skins = skinCont.Get();
  // The skin shop's index counts only while that shop is on the same breed. After a step to
  // another breed it still holds the old one here, because ItemChanged comes later, so skin 0 is
  // tried first.
  const int shown = skins && skins->currentAnimalIndex == n ? skins->CurrentDressIndex() : 0;
  const int skin = data->HasSkin(n, shown) && data->animal[n].skins[shown].bought ? shown : data->FirstOwnedSkin(n);
  if (skin < 0) return;
  // Both indices change together, so the worn skin belongs to the worn breed.
  data->animalCurrentIndex = n;
  data->skinCurrentIndex = skin;
}

void CustomizationBreedController::BuyDress() {
  if (!data || !data->HasBreed(currentItemIndex) || !CheckIfPlayerHasMoneyForBuying()) return;
  // The wallet's event redraws both shops while the breed is still not owned.
  moneyData->TakeMoney(GetDressPrice());
  data->animal[currentItemIndex].bought = true;
  if (engine::ui::Button* buy = buyDressButton.Get()) buy->Owner().SetActive(false);
  if (const CustomizationSkinController* skins = skinCont.Get()) {
    const int shown = skins->CurrentDressIndex();
    // Selecting the breed again now finds it owned and wears it. If the skin on show is not owned,
    // the purchase stands but this step is skipped.
    if (skins->currentAnimalIndex == currentItemIndex && data->HasSkin(currentItemIndex, shown) &&
        data->animal[currentItemIndex].skins[shown].bought)
      ChangeItem(currentItemIndex);
  }
  Bought.Invoke();
  if (breedBeenBought) breedBeenBought();
  // Saved last, after the listeners have run.
  Save();
}

}  // namespace Thornquill::Menu::Customization
