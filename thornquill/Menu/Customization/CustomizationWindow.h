#pragma once
// The customization window: two pages, the shop (breeds and skins, tried on the player's own
// model, bought with gold, and a rewarded video that pays gold) and the body shape (the 21
// phenotype sliders). It opens from the HUD; closing it puts the worn breed and skin back on
// the model and saves.
#include <functional>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace Thornquill::Menu::Customization {

class CustomizationBreedController;
class CustomizationSkinController;
class CustomizationPhenotype;

class CustomizationWindow : public engine::SceneComponent {
 public:
  enum class Page { Shop, Body };

  engine::Ref<engine::SceneObject> window;
  engine::Ref<engine::SceneObject> shopPage, bodyPage;
  engine::Ref<CustomizationBreedController> breeds;
  engine::Ref<CustomizationSkinController> skins;
  engine::Ref<CustomizationPhenotype> phenotype;
  engine::Ref<engine::ui::Text> breedName, skinName, wornText, rewardText, goldText;
  engine::Ref<engine::ui::Button> shopTab, bodyTab;

  void Open();
  void Close();
  bool IsOpen() const;
  void ShowPage(Page page);
  Page CurrentPage() const { return page_; }
  // Writes the names, the worn / preview line and the video's payout as they are now.
  void Redraw();

 protected:
  void OnFrame() override;

 private:
  Page page_ = Page::Shop;
};

// What the window needs of the game around it.
struct CustomizationHooks {
  engine::SceneObject* player = nullptr;  // the player (its model shows the looks)
  std::function<void()> breedBought, skinBought;
  std::function<void(bool)> pauseGame;
};

// Builds the window (hidden) on `canvas` and its components on `host`.
CustomizationWindow& BuildCustomizationWindow(engine::SceneObject& canvas, engine::SceneObject& host,
                                              const CustomizationHooks& hooks);

}  // namespace Thornquill::Menu::Customization
