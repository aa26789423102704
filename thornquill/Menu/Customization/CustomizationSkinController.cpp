/*
 * Runs the skin shop for the breed currently on show, and opens and closes the whole customization
 * window. Breed changes arrive through the breed shop's ItemChanged, and wallet changes trigger a
 * redraw. ChangeSkin is the centre: arrows, breed changes and purchases go through it to show a
 * skin, set up the buy controls and wear the skin when both it and its breed are owned. Opening
 * pauses the game and puts previews on unscaled time; closing undoes both and saves.
 */
#include "thornquill/Menu/Customization/CustomizationSkinController.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Ad/RewardVideoButton.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Menu/Customization/CustomizationDressController.h"
#include "thornquill/Menu/Customization/CustomizationLook.h"

namespace Thornquill::Menu::Customization {

// Returns 0 without data or for a breed out of range, which the callers take as nothing to show.
int CustomizationSkinController::SkinCount() const {
  return data && data->HasBreed(currentAnimalIndex)
             ? static_cast<int>(data->animal[static_cast<std::size_t>(currentAnimalIndex)].skins.size())
             : 0;
}

// Wraps like the arrows but leaves the stored index alone: with 4 skins, 4 reads as 0 and -1 as 3.
int CustomizationSkinController::CurrentDressIndex() const {
  const int count = SkinCount();
  if (count <= 0) return 0;
  if (currentIndexSkin > count - 1) return 0;
  if (currentIndexSkin < 0) return count - 1;
  return currentIndexSkin;
}

bool CustomizationSkinController::IsOpen() const {
  const engine::SceneObject* menu = customizationMenu.Get();
  return menu && menu->ActiveSelf();
}

void CustomizationSkinController::Begin() {
  if (begun_) return;
  begun_ = true;
  // The breed shop first: its start-up puts the worn breed on the model.
  if (CustomizationBreedController* breeds = breedController.Get()) breeds->Begin();
  if (Data::GameData* hub = Data::GameData::Instance()) {
    data = hub->customizationData;
    moneyData = hub->moneyData;
    saveData = hub->saveData;
  }
  if (!data) return;
  // Has to be set before ChangeSkin, which takes its list of skins from this breed.
  currentAnimalIndex = data->animalCurrentIndex;
  if (moneyData) {
    subscribedWallet_ = moneyData;
    moneyToken_ = moneyData->MoneyChanged.Subscribe([this] { RedrawItems(); });
  }
  if (engine::ui::Button* right = rightButtonChangeSkin.Get())
    right->Clicked().AddListener([this] { currentIndexSkin = ChangeSkin(currentIndexSkin + 1); });
  if (engine::ui::Button* left = leftButtonChangeSkin.Get())
    left->Clicked().AddListener([this] { currentIndexSkin = ChangeSkin(currentIndexSkin - 1); });
  currentIndexSkin = data->skinCurrentIndex;
  ChangeSkin(currentIndexSkin);
  EnableMenu(false);
  if (Ad::RewardVideoButton* video = reward.Get())
    video->SetReward([this] {
      // The hub is fetched when the reward is paid, not captured when the button is set up.
      Data::GameData* hub = Data::GameData::Instance();
      if (!hub || !hub->moneyData) return;
      hub->moneyData->AddMoney(RewardGold());
      Save();  // like every reward: at once
    });
  if (CustomizationBreedController* breeds = breedController.Get()) {
    subscribedBreeds_ = breeds;
    // Subscribed last, so the ItemChanged raised while EnableMenu(false) resets the breed shop
    // does not reach this handler during start-up.
    itemToken_ = breeds->ItemChanged.Subscribe([this](int breed) { OnItemChangedSkinUpdate(breed); });
  }
}

void CustomizationSkinController::OnDestroyed() {
  if (subscribedWallet_) subscribedWallet_->MoneyChanged.Unsubscribe(moneyToken_);
  // The breed shop is held through a Ref, so it is skipped if it has already gone.
  if (CustomizationBreedController* breeds = subscribedBreeds_.Get()) breeds->ItemChanged.Unsubscribe(itemToken_);
  subscribedWallet_ = nullptr;
}

int CustomizationSkinController::RewardGold() const {
  Data::GameData* hub = Data::GameData::Instance();
  const int level = hub && hub->upgradeData ? hub->upgradeData->LevelOf(kEconomyUpgrade) : 0;
  // A missing upgrade or level 0 pays the same as level 1; level 3 pays three times that amount.
  return kRewardGoldPerLevel * std::max(1, level);
}

void CustomizationSkinController::OnItemChangedSkinUpdate(int breed) {
  // The same breed comes again on redraws and after its purchase; the skin on show is kept then.
  if (breed == currentAnimalIndex) {
    ChangeSkin(currentIndexSkin);
    return;
  }
  currentAnimalIndex = breed;
  // A new breed starts at its first skin. If only skin 1 of an owned breed is owned, the breed
  // shop has just made skin 1 the worn one; skin 0 is then a preview and the worn index stays 1.
  currentIndexSkin = 0;
  ChangeSkin(0);
}

// With 4 skins, 4 becomes 0 and -1 becomes 3. Without skins it returns 0, and without a player it
// returns the wrapped index; in both cases nothing else changes, including currentIndexSkin.
int CustomizationSkinController::ChangeSkin(int n) {
  const int count = SkinCount();
  if (count <= 0 || !data) return 0;
  if (n > count - 1) n = 0;
  if (n < 0) n = count - 1;
  engine::SceneObject* player = charInfo.Get();
  if (!player) return n;
  ShowSkin(player, *data, currentAnimalIndex, n);
  Data::Animal& breed = data->animal[static_cast<std::size_t>(currentAnimalIndex)];
  const Data::Skin& skin = breed.skins[static_cast<std::size_t>(n)];
  if (engine::ui::Button* buy = buySkinButton.Get()) buy->Owner().SetActive(!skin.bought);
  // Must come before the money check below, which looks up the price through this index.
  currentIndexSkin = n;
  if (engine::ui::Text* price = priceText.Get())
    price->SetText(skin.bought ? std::string() : std::to_string(skin.price));
  if (engine::ui::Button* buy = buySkinButton.Get()) {
    buy->SetInteractable(CheckIfPlayerHasMoneyForBuying());
    // One listener replaces the last, so repeated redraws do not make a click buy several times.
    if (!skin.bought) buy->Clicked().SetOnlyListener([this] { BuySkin(); });
  }
  // An owned skin of an owned breed is worn; of a breed not owned, only shown.
  if (skin.bought && breed.bought) {
    // Written as a pair, because a skin index has meaning only within its breed.
    data->skinCurrentIndex = n;
    data->animalCurrentIndex = currentAnimalIndex;
  }
  return n;
}

bool CustomizationSkinController::CheckIfPlayerHasMoneyForBuying() const {
  // HasSkin guards the two lookups below; a failed check counts as not affordable.
  if (!moneyData || !data || !data->HasSkin(currentAnimalIndex, CurrentDressIndex())) return false;
  const auto& skin =
      data->animal[static_cast<std::size_t>(currentAnimalIndex)].skins[static_cast<std::size_t>(CurrentDressIndex())];
  return moneyData->Money() >= skin.price;
}

void CustomizationSkinController::BuySkin() {
  // Passing this check also proves that the data, the wallet and the skin exist, so they are used
  // below without further tests.
  if (!CheckIfPlayerHasMoneyForBuying()) return;
  Data::Skin& skin =
      data->animal[static_cast<std::size_t>(currentAnimalIndex)].skins[static_cast<std::size_t>(CurrentDressIndex())];
  moneyData->TakeMoney(skin.price);  // both shops redraw
  // The redraw set off by the payment still saw the skin as not owned, so ChangeSkin has to run
  // again after this.
  skin.bought = true;
  // Done here as well because ChangeSkin returns early without a player.
  if (engine::ui::Button* buy = buySkinButton.Get()) buy->Owner().SetActive(false);
  // Clears the price and wears the skin if its breed is owned. Otherwise the skin waits: buying
  // the breed while this skin is on show wears both.
  ChangeSkin(currentIndexSkin);
  Bought.Invoke();
  if (skinBeenBought) skinBeenBought();
  Save();
}

void CustomizationSkinController::EnableMenu(bool v) {
  if (engine::SceneObject* menu = customizationMenu.Get()) menu->SetActive(v);
  engine::SceneObject* player = charInfo.Get();
  CustomizationBreedController* breeds = breedController.Get();
  if (v) {
    if (breeds) {
      // Set first, because ChangeItem hands this flag to the model.
      breeds->updateDress = true;
      breeds->ChangeItem(breeds->currentItemIndex);
    }
    // Opening a window that is already open does not pause a second time.
    if (pauseGame && !paused_) pauseGame(true);
    paused_ = true;
    PreviewOnUnscaledTime(player, true);
    return;
  }
  if (breeds) {
    // Runs while updateDress is still true, so it leaves the model on unscaled time; the
    // PreviewOnUnscaledTime call further down is what turns that off.
    breeds->SetInitialDress();
    breeds->updateDress = false;
  }
  // The worn pair back on the model, whatever was previewed last.
  if (data) ShowWorn(player, *data);
  PreviewOnUnscaledTime(player, false);
  // Only a pause of its own is lifted (the start-up closes a window that never opened).
  if (pauseGame && paused_) pauseGame(false);
  paused_ = false;
}

void CustomizationSkinController::Close() {
  EnableMenu(false);
  // The arrows may have left the index on a skin that was only previewed; it goes back to the worn
  // one before the controls are redrawn.
  if (data) currentIndexSkin = data->skinCurrentIndex;
  if (engine::ui::RectNode* rect = customizationRect.Get()) {
    // Shrinks to nothing at once, waits 0.3 s and grows back over 0.5 s, so full size returns
    // after 0.8 s of real time.
    rect->Node().SetLocalScale(glm::vec3(0.f));
    engine::Tweens::Get().Scale(rect->Node(), 1.f, 0.5f).SetDelay(0.3f).SetRealTime();
  }
  if (data) ChangeSkin(data->skinCurrentIndex);
  // Browsing owned items changes what is worn only in memory; this writes the final choice.
  Save();
}

void CustomizationSkinController::Save() {
  if (saveData)
    saveData->Save();
  else
    engine::Log::Warning("{}: no save component, nothing is saved", Owner().Name());
}

}  // namespace Thornquill::Menu::Customization
