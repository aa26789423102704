/*
 * Builds the customization window out of UI nodes and keeps its texts current while it is shown.
 * BuildCustomizationWindow makes the panel on the canvas, then the controllers on the host, points
 * them at the widgets and at each other, and returns with the panel switched off. Open and Close
 * go through the skin controller as well as the panel, and OnFrame rewrites the texts from the
 * controllers' state for as long as the panel is active. The window keeps no copy of that state;
 * it remembers only the page last shown.
 */
#include "thornquill/Menu/Customization/CustomizationWindow.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "thornquill/Ad/RewardVideoButton.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Menu/Customization/CustomizationDressController.h"
#include "thornquill/Menu/Customization/CustomizationPhenotype.h"
#include "thornquill/Menu/Customization/CustomizationSkinController.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Menu::Customization {

namespace ub = Utils;

namespace {

// The label of the slider of phenotype field `i`.
std::string SliderLabel(std::size_t i) {
  // The cases must follow the order of CustomizationPhenotype::Sliders() and Phenotype::Names(),
  // because the builder uses one index for all three. An entry added to one list has to be added
  // at the same place in the others, or a slider gets the wrong label. Index 20 is the default
  // case.
  auto& L = engine::Localization::Get();
  switch (i) {
    case 0:
      return L.Text("phenoNeckThick");
    case 1:
      return L.Text("phenoNeckSmall");
    case 2:
      return L.Text("phenoBellyThin");
    case 3:
      return L.Text("phenoBellyFat");
    case 4:
      return L.Text("phenoTailThin");
    case 5:
      return L.Text("phenoTailFat");
    case 6:
      return L.Text("phenoCheekHairLong");
    case 7:
      return L.Text("phenoCheekHairShort");
    case 8:
      return L.Text("phenoEarsRound");
    case 9:
      return L.Text("phenoEarsPointy");
    case 10:
      return L.Text("phenoNoseBig");
    case 11:
      return L.Text("phenoNoseSmall");
    case 12:
      return L.Text("phenoBigEyes");
    case 13:
      return L.Text("phenoCheekSmall");
    case 14:
      return L.Text("phenoHead1");
    case 15:
      return L.Text("phenoHead2");
    case 16:
      return L.Text("phenoArmsThick");
    case 17:
      return L.Text("phenoArmsThin");
    case 18:
      return L.Text("phenoHandsBig");
    case 19:
      return L.Text("phenoLegsThick");
    default:
      return L.Text("phenoLegsThin");
  }
}

}  // namespace

// The panel's own active flag is the open state, so there is no second flag to keep in step. A
// window without a panel counts as closed.
bool CustomizationWindow::IsOpen() const {
  const engine::SceneObject* w = window.Get();
  return w && w->ActiveSelf();
}

void CustomizationWindow::Open() {
  // Without this guard a second Open would run the skin controller's opening again.
  if (IsOpen()) return;
  if (CustomizationSkinController* s = skins.Get()) s->Open();
  if (engine::SceneObject* w = window.Get()) w->SetActive(true);
  // Comes back to the page that was showing at the last close; the first time that is the shop.
  ShowPage(page_);
  // Fills the texts at once instead of leaving the old ones up until the next OnFrame.
  Redraw();
}

void CustomizationWindow::Close() {
  // Closing a window that is already shut must not put the worn look back and save a second time.
  if (!IsOpen()) return;
  if (CustomizationSkinController* s = skins.Get()) s->Close();
  if (engine::SceneObject* w = window.Get()) w->SetActive(false);
}

void CustomizationWindow::ShowPage(Page page) {
  // Stored even while the window is closed, so a call made then decides which page the next Open
  // shows.
  page_ = page;
  if (engine::SceneObject* p = shopPage.Get()) p->SetActive(page == Page::Shop);
  if (engine::SceneObject* p = bodyPage.Get()) p->SetActive(page == Page::Body);
  // The tab of the page shown is the one not pressable.
  if (engine::ui::Button* b = shopTab.Get()) b->SetInteractable(page != Page::Shop);
  if (engine::ui::Button* b = bodyTab.Get()) b->SetInteractable(page != Page::Body);
}

void CustomizationWindow::Redraw() {
  CustomizationBreedController* b = breeds.Get();
  CustomizationSkinController* s = skins.Get();
  // With a controller or the breed data not set, the texts stay as they are.
  if (!b || !s || !b->data) return;
  const Data::CustomizationData& data = *b->data;
  auto& L = engine::Localization::Get();
  // Indices count from 0 and the player's numbers from 1: breed index 0 of 5 is written as 1 of 5.
  // The skin line below does the same.
  const int breed = b->CurrentDressIndex();
  if (engine::ui::Text* t = breedName.Get())
    t->SetText(L.Format("uiCustomizationBreedOf", {data.TitleOf(breed, L.Language()), std::to_string(breed + 1),
                                                   std::to_string(data.animal.size())}));
  const int skin = s->CurrentDressIndex();
  // HasBreed is asked before indexing, so a breed index outside the list gives a count of 0 rather
  // than a read past the end of animal.
  const std::size_t skinCount = data.HasBreed(s->currentAnimalIndex)
                                    ? data.animal[static_cast<std::size_t>(s->currentAnimalIndex)].skins.size()
                                    : 0;
  if (engine::ui::Text* t = skinName.Get())
    t->SetText(L.Format("uiCustomizationSkinOf", {std::to_string(skin + 1), std::to_string(skinCount)}));
  if (engine::ui::Text* t = wornText.Get()) {
    // Breed and skin must both match, since skin numbers repeat from breed to breed. If breed 1
    // with skin 2 is worn, breed 3 with skin 2 is still a preview.
    const bool worn = data.animalCurrentIndex == s->currentAnimalIndex && data.skinCurrentIndex == skin;
    t->SetText(worn ? L.Text("uiCustomizationWorn") : L.Text("uiCustomizationPreview"));
  }
  // The balance comes from the breed controller's wallet; with no wallet set the text is blank,
  // not 0.
  if (engine::ui::Text* t = goldText.Get()) t->SetText(b->moneyData ? std::to_string(b->moneyData->Money()) : "");
  if (engine::ui::Text* t = rewardText.Get())
    t->SetText(L.Format("uiCustomizationReward", {std::to_string(s->RewardGold())}));
}

void CustomizationWindow::OnFrame() {
  // Redrawing every frame while open means purchases, steps and payouts show up without the window
  // listening for any of them.
  if (IsOpen()) Redraw();
}

CustomizationWindow& BuildCustomizationWindow(engine::SceneObject& canvas, engine::SceneObject& host,
                                              const CustomizationHooks& hooks) {
  auto& L = engine::Localization::Get();
  // On the right, so the player's animal (left of the middle of the picture) stays in sight
  // while it tries things on; under the pause button.
  auto& panel = ub::MakePanel(canvas, "Customization", {{1.f, 0.5f}, {-30, -40}, {860, 960}, {1.f, 0.5f}},
                              {0.08f, 0.1f, 0.12f, 0.94f});
  // The widgets hang under this object, so switching it off hides the whole window. They are built
  // before the controllers, which are given their addresses further down.
  auto& w = panel.Owner();
  ub::MakeText(w, "Heading", {{0.5f, 1.f}, {-110, -50}, {600, 70}}, L.Text("uiCustomization"), 56.f);
  auto& gold = ub::MakeText(w, "Gold", {{1.f, 1.f}, {-130, -50}, {220, 60}}, "", 40.f, {1.f, 0.86f, 0.3f, 1.f});
  auto& shopTab = ub::MakeButton(w, "ShopTab", {{0.5f, 1.f}, {-200, -130}, {360, 70}}, L.Text("uiCustomizationShop"));
  auto& bodyTab = ub::MakeButton(w, "BodyTab", {{0.5f, 1.f}, {200, -130}, {360, 70}}, L.Text("uiCustomizationBody"));

  // The shop page.
  auto& shop = ub::MakeFill(w, "Shop");
  ub::MakeText(shop, "BreedLabel", {{0.5f, 1.f}, {0, -215}, {700, 44}}, L.Text("uiCustomizationBreed"), 32.f,
               {1.f, 0.86f, 0.3f, 1.f});
  auto& breedLeft = ub::MakeButton(shop, "BreedLeft", {{0.5f, 1.f}, {-340, -285}, {100, 80}}, "<");
  // Made empty, like the skin name, the worn line and the gold text, because Redraw writes them.
  // The two price texts are also made empty but are handed to the controllers instead.
  auto& breedName = ub::MakeText(shop, "BreedName", {{0.5f, 1.f}, {0, -285}, {560, 70}}, "", 40.f);
  auto& breedRight = ub::MakeButton(shop, "BreedRight", {{0.5f, 1.f}, {340, -285}, {100, 80}}, ">");
  auto& breedPrice =
      ub::MakeText(shop, "BreedPrice", {{0.5f, 1.f}, {-140, -380}, {280, 60}}, "", 40.f, {1.f, 0.86f, 0.3f, 1.f});
  auto& breedBuy = ub::MakeButton(shop, "BreedBuy", {{0.5f, 1.f}, {160, -380}, {260, 80}}, L.Text("Buy"));
  ub::MakeText(shop, "SkinLabel", {{0.5f, 1.f}, {0, -475}, {700, 44}}, L.Text("uiCustomizationSkin"), 32.f,
               {1.f, 0.86f, 0.3f, 1.f});
  auto& skinLeft = ub::MakeButton(shop, "SkinLeft", {{0.5f, 1.f}, {-340, -545}, {100, 80}}, "<");
  auto& skinName = ub::MakeText(shop, "SkinName", {{0.5f, 1.f}, {0, -545}, {560, 70}}, "", 40.f);
  auto& skinRight = ub::MakeButton(shop, "SkinRight", {{0.5f, 1.f}, {340, -545}, {100, 80}}, ">");
  auto& skinPrice =
      ub::MakeText(shop, "SkinPrice", {{0.5f, 1.f}, {-140, -640}, {280, 60}}, "", 40.f, {1.f, 0.86f, 0.3f, 1.f});
  auto& skinBuy = ub::MakeButton(shop, "SkinBuy", {{0.5f, 1.f}, {160, -640}, {260, 80}}, L.Text("Buy"));
  auto& worn = ub::MakeText(shop, "Worn", {{0.5f, 1.f}, {0, -715}, {760, 56}}, "", 36.f);
  auto& video = ub::MakeButton(shop, "Reward", {{0.5f, 1.f}, {0, -800}, {640, 80}}, "");
  // Sits on the same object as the button it belongs to; the skin controller gets it below as its
  // reward.
  auto& videoButton = video.Owner().AddComponent<Ad::RewardVideoButton>();
  // The button's caption, looked up by name so that Redraw can write the payout into it. If there
  // is no such child, rewardText ends up null and Redraw skips it.
  auto* videoLabel = video.Owner().Node().Find("Label");

  // The body page: the 21 sliders in two columns, each with its label, in a row of its own.
  auto& body = ub::MakeFill(w, "Body");
  // Has to exist before the loop, which stores each slider it makes in this component.
  auto& phenotype = host.AddComponent<CustomizationPhenotype>();
  phenotype.charInfo = hooks.player;
  // These are pointers to the component's own slider fields, so the assignment at the end of the
  // loop body fills the component itself.
  const auto sliders = phenotype.Sliders();
  for (std::size_t i = 0; i < CustomizationPhenotype::kCount; ++i) {
    // The first 11 sliders go left and the remaining 10 right, each column starting again at the
    // top. Slider 10 lands at x -205, y -215 - 600 = -815; slider 11 at x 205, y -215; slider 20
    // at y -215 - 540 = -755.
    const float x = i < 11 ? -205.f : 205.f;
    const float y = -215.f - 60.f * static_cast<float>(i < 11 ? i : i - 11);
    auto& row = ub::MakeRect(body, std::string(Data::CustomizationData::Phenotype::Names()[i]),
                             {{0.5f, 1.f}, {x, y}, {400, 62}});
    auto& label = ub::MakeText(row, "Label", {{0.f, 1.f}, {0, 0}, {400, 28}, {0.f, 1.f}}, SliderLabel(i), 24.f);
    label.SetAlignment(engine::ui::TextAlign::MiddleLeft);
    auto& track = ub::MakeRect(row, "Slider", {{0.5f, 0.f}, {0, 16}, {380, 28}});
    auto& slider = track.AddComponent<engine::ui::Slider>();
    slider.SetRange(0.f, 100.f);
    *sliders[i] = &slider;
  }

  auto& close = ub::MakeButton(w, "Close", {{0.5f, 0.f}, {0, 60}, {300, 80}}, L.Text("uiClose"));

  auto& breeds = host.AddComponent<CustomizationBreedController>();
  breeds.rightButtonChangeDress = &breedRight;
  breeds.leftButtonChangeDress = &breedLeft;
  breeds.buyDressButton = &breedBuy;
  breeds.dressPriceText = &breedPrice;
  breeds.charInfo = hooks.player;
  breeds.breedBeenBought = hooks.breedBought;
  auto& skins = host.AddComponent<CustomizationSkinController>();
  skins.charInfo = hooks.player;
  // This is the very panel that CustomizationWindow switches, so a change made to it by either
  // side shows in IsOpen.
  skins.customizationMenu = &w;
  skins.rightButtonChangeSkin = &skinRight;
  skins.leftButtonChangeSkin = &skinLeft;
  skins.buySkinButton = &skinBuy;
  skins.priceText = &skinPrice;
  skins.reward = &videoButton;
  skins.breedController = &breeds;
  skins.skinBeenBought = hooks.skinBought;
  skins.pauseGame = hooks.pauseGame;
  // The two controllers refer to each other, so this link has to wait until the skin controller
  // exists.
  breeds.skinCont = &skins;

  auto& window = host.AddComponent<CustomizationWindow>();
  window.window = &w;
  window.shopPage = &shop;
  window.bodyPage = &body;
  window.breeds = &breeds;
  window.skins = &skins;
  window.phenotype = &phenotype;
  window.breedName = &breedName;
  window.skinName = &skinName;
  window.wornText = &worn;
  window.goldText = &gold;
  window.rewardText = videoLabel ? videoLabel->Owner().FindComponent<engine::ui::Text>() : nullptr;
  window.shopTab = &shopTab;
  window.bodyTab = &bodyTab;
  // The buttons live under the canvas and the window component on the host, so a click could come
  // after the component is gone. The listeners hold a Ref and test it instead of keeping a bare
  // pointer.
  engine::Ref<CustomizationWindow> ref(&window);
  shopTab.Clicked().AddListener([ref] {
    if (ref) ref->ShowPage(CustomizationWindow::Page::Shop);
  });
  bodyTab.Clicked().AddListener([ref] {
    if (ref) ref->ShowPage(CustomizationWindow::Page::Body);
  });
  close.Clicked().AddListener([ref] {
    if (ref) ref->Close();
  });
  // Matches the starting page, which is the shop.
  body.SetActive(false);
  // Leaves IsOpen false, which the first Open needs to get past its guard.
  w.SetActive(false);
  return window;
}

}  // namespace Thornquill::Menu::Customization
