/*
 * Builds the level-up panel's widgets, hides the panel and hands references to them to a new
 * LevelUpMenu. The menu sits on the hub's object and not on the panel, so hiding the panel leaves
 * the menu active to hear the next level. The marker on the HUD is optional: it is made if the
 * upgrades button is found, and the menu checks the reference before using it.
 */
#include "thornquill/Game/LevelUp/LevelUpScreen.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Flow/GameScreens.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/LevelUp/LevelUpMenu.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Game {

namespace ub = Utils;

LevelUpMenu& BuildLevelUpPanel(const GameScreenParts& parts, GameStateFinish& win) {
  auto& loc = engine::Localization::Get();
  auto& panel =
      ub::MakePanel(parts.canvas, "LevelUpPanel", {{0.5f, 0.5f}, {0, 0}, {1000, 700}}, {0.06f, 0.12f, 0.2f, 0.98f});
  auto& header = ub::MakeText(panel.Owner(), "Header", {{0.5f, 1.f}, {0, -85}, {960, 110}}, "", 52.f);
  engine::ui::Image* stars[3];
  // The stars stand side by side, centred at x -160, 0 and 160.
  for (int i = 0; i < 3; ++i)
    stars[i] = &ub::MakePanel(panel.Owner(), "Star" + std::to_string(i + 1),
                              {{0.5f, 1.f}, {-160.f + 160.f * i, -230}, {110, 110}}, {1.f, 0.84f, 0.2f, 1.f});
  auto& message = ub::MakeText(panel.Owner(), "Message", {{0.5f, 0.5f}, {0, -20}, {940, 70}}, "", 48.f);
  ub::MakeText(panel.Owner(), "NextLevelLabel", {{0.5f, 0.5f}, {-120, -100}, {520, 50}}, loc.Text("uiNextLevelXp"),
               36.f);
  auto& next = ub::MakeText(panel.Owner(), "NextLevel", {{0.5f, 0.5f}, {240, -100}, {220, 50}}, "", 40.f,
                            {0.35f, 0.7f, 1.f, 1.f});
  auto& close = ub::MakeButton(panel.Owner(), "Close", {{0.5f, 0.f}, {0, 80}, {300, 90}}, loc.Text("uiClose"));
  panel.Owner().SetActive(false);

  auto& menu = parts.hubObject.AddComponent<LevelUpMenu>();
  menu.headerText = &header;
  // The win screen's own panel, which the menu checks to learn whether that screen is open.
  menu.winmenu = win.winMenu;
  menu.gameTime = &parts.time;
  menu.close = &close;
  // The menu scales this object, so the whole button grows in, label included.
  menu.closeRectTr = &close.Owner();
  menu.levelUpMessage = &message;
  menu.nextLevelTextValue = &next;
  menu.lvlUpMenu = &panel.Owner();
  menu.star1 = stars[0];
  menu.star2 = stars[1];
  menu.star3 = stars[2];

  // A gold dot on the upgrades button.
  engine::SceneNode* shopNode = parts.hud.Node().Find("UpgradesButton");
  if (engine::SceneObject* shop = shopNode ? &shopNode->Owner() : nullptr) {
    auto& mark = ub::MakePanel(*shop, "LevelUpMark", {{1.f, 1.f}, {-6, -6}, {30, 30}}, {1.f, 0.84f, 0.2f, 1.f});
    // The dot covers a corner of the button and must let presses through to it.
    mark.SetRaycastTarget(false);
    mark.Owner().SetActive(false);
    menu.levelUpMark = &mark.Owner();
    if (auto* button = shop->FindComponent<engine::ui::Button>()) {
      // The listener holds a Ref and checks it at each press, so it does nothing once the marker
      // is gone.
      engine::Ref<engine::SceneObject> markRef(&mark.Owner());
      button->Clicked().AddListener([markRef] {
        if (engine::SceneObject* m = markRef.Get()) m->SetActive(false);
      });
    }
  }
  return menu;
}

}  // namespace Thornquill::Game
