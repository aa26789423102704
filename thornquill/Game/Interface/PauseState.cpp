/*
 * Turns clicks, key presses and focus loss into opening or closing the pause screen, and stops or
 * resumes the clock with it. OnFrame asks in a fixed order: focus loss, typing, a change already
 * made this frame, then back ahead of the pause button. Open and Continue stamp the frame number
 * that the third check compares.
 */
#include "thornquill/Game/Interface/PauseState.h"

#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UISystem.h"
#include "thornquill/Game/Flow/GameStateLinks.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Menu/Settings/PlayerSettings.h"

namespace Thornquill::Game {

bool PauseState::PauseOnFocusLoss() { return Menu::Settings::PauseOnFocusLoss(); }

void PauseState::SetPauseOnFocusLoss(bool on) { Menu::Settings::SetPauseOnFocusLoss(on); }

void PauseState::OnCreate() {
  active = false;
  // Hidden directly rather than through Continue, which would also resume the clock.
  if (gamePauseScreen) gamePauseScreen->SetActive(false);
  if (openPauseMenuButton) openPauseMenuButton->Clicked().AddListener([this] { Open(); });
  if (continueButton) continueButton->Clicked().AddListener([this] { Continue(); });
  if (continueButton2) continueButton2->Clicked().AddListener([this] { Continue(); });
  if (controlsButton)
    controlsButton->Clicked().AddListener([this] {
      if (controlsCard) controlsCard->SetActive(true);
    });
  if (menuButton) menuButton->Clicked().AddListener([this] { Links::LoadScene(sceneLoader.Get(), "menu"); });
}

bool PauseState::EndScreenUp() const {
  for (const auto& screen : endScreens)
    if (screen && screen->ActiveInHierarchy()) return true;
  return false;
}

// With no screen assigned this is false, whatever `active` says.
bool PauseState::IsOpen() const { return gamePauseScreen && gamePauseScreen->ActiveSelf(); }

// Searches from the back because the topmost window is last. The pointer leads into
// `backClosables`, so it holds only until that vector changes.
PauseState::BackClosable* PauseState::OpenWindow() {
  for (auto it = backClosables.rbegin(); it != backClosables.rend(); ++it)
    if (it->window && it->window->ActiveInHierarchy()) return &*it;
  return nullptr;
}

void PauseState::OnFrame() {
  auto& rt = engine::Runtime::Current();
  auto* in = rt.FindService<engine::input::Input>();
  auto* ui = rt.FindService<engine::ui::UISystem>();
  if (!in) return;
  // A game in the background stands still.
  if (in->FocusLostThisFrame() && PauseOnFocusLoss()) {
    if (!IsOpen()) Open();
    // Returns even when the screen was open already, so keys pressed in this frame are ignored.
    return;
  }
  if (ui && ui->Focused()) return;  // the keys are typing
  // A click may have opened or closed the screen already this frame.
  if (changedFrame_ == engine::Time::FrameCount()) return;
  if (ui && ui->BackPressed()) {
    Back();
  } else if (in->ButtonPressed(kPauseButton)) {
    if (IsOpen())
      Continue();
    else if (!OpenWindow())
      Open();
  }
}

void PauseState::Back() {
  if (IsOpen()) {
    Continue();
    return;
  }
  if (BackClosable* w = OpenWindow()) {
    // A shown window without a close callback still uses up the press, so the game does not pause
    // beneath it.
    if (w->close) w->close();
    return;
  }
  Open();
}

void PauseState::Open() {
  // Leaves before the stamp, so a refused opening does not count as this frame's change.
  if (EndScreenUp()) return;
  if (gamePauseScreen) gamePauseScreen->SetActive(true);
  if (timeController) timeController->Pause();
  active = true;
  changedFrame_ = engine::Time::FrameCount();
}

void PauseState::Continue() {
  if (gamePauseScreen) gamePauseScreen->SetActive(false);
  active = false;
  // Stamped ahead of the end screen check, so closing over an end screen counts as a change too.
  changedFrame_ = engine::Time::FrameCount();
  // The end screen keeps the world stopped; only it lets play go on.
  if (EndScreenUp()) return;
  if (timeController) timeController->Resume();
}

}  // namespace Thornquill::Game
