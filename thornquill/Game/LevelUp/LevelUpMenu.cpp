/*
 * Runs the level-up panel from the event to the close button. The record's LevelChanged leads to
 * OnLevelUpOpenMenu, which saves, shows the panel, pauses the game, starts the star animation and
 * fills in the texts; Close hides the panel and resumes. Because the game is paused meanwhile, the
 * waits and tweens here run on real time. canClose links the two ends: opening clears it and
 * AllowClose sets it again.
 */
#include "thornquill/Game/LevelUp/LevelUpMenu.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateLinks.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

// Levels without a headline of their own, such as 6 or 8, get the general congratulation.
const char* LevelUpMenu::HeadlineKey(int level) {
  switch (level) {
    case 2:
      return "playerGotLevel2";
    case 3:
      return "playerGotLevel3";
    case 4:
      return "playerGotLevel4";
    case 5:
      return "playerGotLevel5";
    case 7:
      return "playerGotLevel7";
    case 9:
      return "playerGotLevel9";
    case 16:
      return "playerGotLeve16";
    default:
      return "congratulations";
  }
}

// Lists the same levels as HeadlineKey's own cases, so special headlines are green and the general
// one white; a level added there belongs here too.
bool LevelUpMenu::GreenHeadline(int level) {
  switch (level) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 9:
    case 16:
      return true;
    default:
      return false;
  }
}

void LevelUpMenu::OnFirstFrame() {
  character = Links::FindPlayerSkills();
  if (engine::ui::Text* t = levelUpMessage.Get()) t->SetFont({engine::Localization::Get().Font()});
  // The handler captures this and the record is shared, so it may outlive the menu; OnDestroyed
  // has to unsubscribe with this token.
  if (character) levelToken_ = character->LevelChanged.Subscribe([this](int level) { OnLevelUpOpenMenu(level); });
  if (engine::ui::Button* b = close.Get()) b->Clicked().AddListener([this] { Close(); });
}

void LevelUpMenu::OnDestroyed() {
  if (character) character->LevelChanged.Unsubscribe(levelToken_);
}

void LevelUpMenu::Close() {
  if (!canClose) return;
  if (engine::SceneObject* m = lvlUpMenu.Get()) m->SetActive(false);
  // The win screen under the panel keeps the game paused until it is left.
  const engine::SceneObject* win = winmenu.Get();
  if (win && win->ActiveInHierarchy()) return;
  if (GameTimeController* t = gameTime.Get()) t->Resume();
}

void LevelUpMenu::OnLevelUpOpenMenu(int /*level*/) {
  if (engine::SceneObject* m = levelUpMark.Get()) m->SetActive(true);
  if (engine::SceneObject* m = levelUpMarkTab.Get()) m->SetActive(true);
  Links::SaveGame();
  engine::SceneObject* win = winmenu.Get();
  if (!win || !win->ActiveInHierarchy()) {
    if (Sound::SoundController* snd = Sound::SoundController::Instance()) snd->Play("win", 1.f, 1.f);
    StartRoutine(InterstitialLater());
  }
  // Cleared before the panel shows, so a press in the first second does nothing.
  canClose = false;
  if (engine::SceneObject* m = lvlUpMenu.Get()) m->SetActive(true);
  if (GameTimeController* t = gameTime.Get()) t->Pause();
  Animate();

  // The level is the record's (the event's may be stale by now).
  const int level = character ? character->Level() : 1;
  auto& loc = engine::Localization::Get();
  if (engine::ui::Text* t = headerText.Get()) {
    t->SetFont({loc.Font()});
    t->SetColor(GreenHeadline(level) ? glm::vec4(0.f, 0.83f, 0.f, 1.f) : glm::vec4(1.f));
    t->SetText(loc.Text(HeadlineKey(level)));
  }
  if (engine::ui::Text* t = levelUpMessage.Get())
    t->SetText((character ? character->Name() : std::string()) + " " + loc.Text("getLvl") + " " +
               std::to_string(level));
  // Without a record the texts fall back to level 1, an empty name and 0 experience.
  if (engine::ui::Text* t = nextLevelTextValue.Get())
    t->SetText(std::to_string(character ? character->NeedXpForLevelUp() : 0));
  StartRoutine(AllowClose());
}

void LevelUpMenu::Animate() {
  auto& tw = engine::Tweens::Get();
  // Each star takes 0.8 s, so the next one starts as the last ends: 1.2 to 2.0, 2.0 to 2.8, 2.8 to
  // 3.6.
  const float delays[3] = {1.2f, 2.0f, 2.8f};
  engine::ui::Image* stars[3] = {star1.Get(), star2.Get(), star3.Get()};
  for (int i = 0; i < 3; ++i) {
    engine::ui::Image* star = stars[i];
    if (!star) continue;
    // Tweens left from an earlier opening would pull against the new ones, so those on the image
    // and on its object are both stopped.
    tw.KillTweensOf(*star);
    tw.KillTweensOf(star->Owner());
    // As the win screen's: transparent, growing in from three times its size, fading in
    // in its own colour.
    glm::vec4 shown = star->Color();
    // The target alpha is set outright, because a star stopped halfway may still be partly
    // transparent.
    shown.a = 1.f;
    star->SetColor({shown.r, shown.g, shown.b, 0.f});
    star->Node().SetLocalScale(glm::vec3(3.f));
    tw.ColorOf(*star, shown, 0.8f).SetDelay(delays[i]).SetRealTime();
    tw.Scale(star->Node(), 1.f, 0.8f).SetDelay(delays[i]).SetRealTime();
  }
  if (engine::SceneObject* c = closeRectTr.Get()) {
    tw.KillTweensOf(*c);
    c->Node().SetLocalScale(glm::vec3(0.f));
    // Overlaps the last star: the button grows from 3.1 to 4.1 s.
    tw.Scale(c->Node(), 1.f, 1.f).SetDelay(3.1f).SetRealTime();
  }
}

engine::Routine LevelUpMenu::InterstitialLater() {
  co_await engine::WaitRealSeconds(kInterstitialDelay);
  // Looked up after the wait, so a hub that has gone by then is simply skipped.
  if (GameState* hub = GameState::instance.Get()) hub->ShowInterstitialMobileAd();
}

engine::Routine LevelUpMenu::AllowClose() {
  co_await engine::WaitRealSeconds(kCloseAfter);
  canClose = true;
}

}  // namespace Thornquill::Game
