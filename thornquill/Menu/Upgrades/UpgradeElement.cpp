/*
 * Fills a menu row from one upgrade and turns a click into a purchase. SetupUpgrade writes the
 * texts, price and pips and hooks the button; the click runs ApplyUpgrade, which raises the level,
 * pays and saves, and then the controller is asked to build the rows anew, so the row does not
 * refresh itself. The row keeps a plain pointer to the upgrade record, which must stay in place as
 * long as the row can be clicked.
 */
#include "thornquill/Menu/Upgrades/UpgradeElement.h"

#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"

namespace Thornquill::Menu::Upgrades {

void UpgradeElement::SetupUpgrade(Data::UpgradeData::UpgradeInfo& info) {
  element = &info;
  auto& locale = engine::Localization::Get();
  const engine::ui::Font font{locale.Font()};
  if (nameText) {
    nameText->SetText(locale.Text(info.Name()));
    nameText->SetFont(font);
  }
  if (descriptionText) {
    descriptionText->SetText(locale.Text(info.Description()));
    descriptionText->SetFont(font);
  }
  if (priceText) priceText->SetText(std::to_string(info.Price()));
  if (engine::ui::Button* button = buyButton.Get()) {
    button->SetInteractable(UpgradeController::CanPlayerBuyUpgrade(info));
    // Setup can run again on the same row; without clearing, one click would try to buy once per
    // setup.
    button->Clicked().RemoveAllListeners();
    engine::Ref<UpgradeElement> self = SelfRef<UpgradeElement>();
    button->Clicked().AddListener([self] {
      UpgradeElement* row = self.Get();
      if (!row || !row->element) return;
      // The controller rebuilds the rows, this one included: keep what is needed first.
      engine::Ref<UpgradeController> owner = row->upgradeControllerRef;
      row->ApplyUpgrade(*row->element);
      if (UpgradeController* c = owner.Get()) c->FillContainerWithData();
    });
  }
  if (avatar) {
    avatar->SetSprite(engine::ui::Sprite{info.Sprite()});
    avatar->SetPreserveAspect(true);
  }
  SetIndicator(info.CurrentUpgradeLevel(), info.MaxUpgradeLevel());
}

void UpgradeElement::ApplyUpgrade(Data::UpgradeData::UpgradeInfo& info) {
  if (info.CurrentUpgradeLevel() >= info.MaxUpgradeLevel()) return;
  if (!UpgradeController::CanPlayerBuyUpgrade(info)) return;
  // The price is that of the next level, so it is read before the level goes up. Buy raises
  // Upgraded, so its listeners already find the new level; saving comes last so that it follows
  // both the level change and the payment.
  const int price = info.Price();
  info.SetCurrentUpgradeLevel(info.CurrentUpgradeLevel() + 1);
  UpgradeController::Buy(price);
  UpgradeController::Save();
}

void UpgradeElement::SetIndicator(int activated, int all) {
  for (auto& pip : indicatorElements)
    if (engine::SceneObject* o = pip.Get()) engine::DestroyImmediate(*o);
  indicatorElements.clear();
  engine::SceneObject* parent = indicatorContainer.Get();
  if (!parent) return;
  engine::Runtime& rt = engine::Runtime::Current();
  // With activated 2 and all 5, five pips are made and those at index 0 and 1 are lit.
  for (int i = 0; i < all; ++i) {
    engine::SceneObject* pip = rt.Instantiate(indicatorTemplate, {}, {1, 0, 0, 0}, &parent->Node());
    if (!pip) return;  // the unknown template is already in the log
    indicatorElements.emplace_back(pip);
    for (engine::SceneNode* child : pip->Node().Children())
      if (child->Owner().Name() == "Enabled") child->Owner().SetActive(i < activated);
  }
  if (IsActiveAndEnabled()) StartRoutine(Relayout());
}

engine::Routine UpgradeElement::Relayout() {
  // The pips are laid out anew once they have all had their first frame.
  co_await engine::NextFrame();
  if (engine::SceneObject* parent = indicatorContainer.Get())
    if (auto* layout = parent->FindComponent<engine::ui::LayoutGroup>()) layout->Apply();
}

}  // namespace Thornquill::Menu::Upgrades
