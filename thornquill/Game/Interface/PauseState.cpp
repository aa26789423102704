#include "thornquill/Game/Interface/PauseState.h"

#include "engine/ui/Button.h"
#include "thornquill/Game/Flow/GameStateLinks.h"
#include "thornquill/Game/Flow/GameTimeController.h"

namespace Thornquill::Game {

void PauseState::OnCreate() {
  active = false;
  if (gamePauseScreen) gamePauseScreen->SetActive(false);
  if (openPauseMenuButton) openPauseMenuButton->Clicked().AddListener([this] { Open(); });
  if (continueButton) continueButton->Clicked().AddListener([this] { Continue(); });
  if (continueButton2) continueButton2->Clicked().AddListener([this] { Continue(); });
  if (menuButton) menuButton->Clicked().AddListener([this] { Links::LoadScene(sceneLoader.Get(), "menu"); });
}

bool PauseState::EndScreenUp() const {
  for (const auto& screen : endScreens)
    if (screen && screen->ActiveInHierarchy()) return true;
  return false;
}

void PauseState::Open() {
  if (EndScreenUp()) return;
  if (gamePauseScreen) gamePauseScreen->SetActive(true);
  if (timeController) timeController->Pause();
}

void PauseState::Continue() {
  if (gamePauseScreen) gamePauseScreen->SetActive(false);
  // The end screen keeps the world stopped; only it lets play go on.
  if (EndScreenUp()) return;
  if (timeController) timeController->Resume();
}

}  // namespace Thornquill::Game
