/*
 * Connects the main menu's buttons to their actions on the first frame; an unset button, settings
 * panel or loader is skipped.
 */
#include "thornquill/Menu/Menu.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace Thornquill::Menu {

void Menu::OnFirstFrame() {
  engine::Time::SetTimeScale(1.f);  // a paused game comes back to the menu unpaused
  if (playButton)
    playButton->Clicked().AddListener([this] {
      // Tested at the click, so a loader assigned after the first frame still works.
      if (loader) loader->Load("game");
    });
  if (settings)
    settings->Clicked().AddListener([this] {
      if (settingsObject) settingsObject->SetActive(true);
    });
  if (closeSettings)
    closeSettings->Clicked().AddListener([this] {
      if (settingsObject) settingsObject->SetActive(false);
    });
  if (quitButton) quitButton->Clicked().AddListener([] { engine::Runtime::Current().Quit(); });
}

}  // namespace Thornquill::Menu
