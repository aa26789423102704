/*
 * Multiplies incoming score points by a combo count and shows the result. Each ScoresChanged event
 * reaches ChangeComboCounter, which updates the count from the time since the previous event,
 * writes the multiplied points to the hub, and restarts the ComboFade routine that dims and
 * finally hides the combo display. ChangeScores redraws the total separately, with its own colour
 * tween.
 */
#include "thornquill/Game/Interface/GUIComboCounter.h"

#include <algorithm>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Flow/GameState.h"

namespace Thornquill::Game {

void GUIComboCounter::OnFirstFrame() {
  comboCount = 0;
  newScoreAdding = false;
  // Must be read before ChangeScores, which starts tinting the text green and uses this colour as
  // the one to return to.
  if (totalScores) totalScoresStartColor = totalScores->Color();
  ChangeScores();
  if (comboText) comboText->SetText("");
  if (comboHitObject) comboHitObject->SetActive(false);
  lastTimeBotDied = engine::Time::GameTime();
  // Remembered so that OnDestroyed unsubscribes from the hub that issued the token, even if the
  // global instance has changed since.
  hub_ = GameState::instance;
  if (GameState* hub = hub_.Get())
    scoresToken_ = hub->ScoresChanged.Subscribe([this](int s) { ChangeComboCounter(s); });
}

void GUIComboCounter::OnDestroyed() {
  if (GameState* hub = hub_.Get()) hub->ScoresChanged.Unsubscribe(scoresToken_);
}

void GUIComboCounter::ChangeComboCounter(int scores) {
  newScoreAdding = true;
  const float now = engine::Time::GameTime();
  const float elapsed = now - lastTimeBotDied;
  lastTimeBotDied = now;
  // With a cooldown of 2, events at 10 s, 11.5 s and 14 s give counts 1, 2 and 1: the gaps are 1.5
  // and 2.5. An event of 100 points at count 2 adds 200.
  if (elapsed <= comboCooldown)
    ++comboCount;
  else
    comboCount = 1;
  if (GameState* hub = GameState::instance.Get()) hub->SetScores(hub->Scores() + scores * comboCount);
  ChangeScores();
  if (comboHitObject) comboHitObject->SetActive(true);
  if (comboText) comboText->SetText(std::to_string(comboCount));
  // A fade left over from the previous event would hide the display in the middle of the new
  // combo.
  StopAllRoutines();
  if (IsActiveAndEnabled()) StartRoutine(ComboFade());
}

void GUIComboCounter::ChangeScores() {
  engine::ui::Text* text = totalScores.Get();
  GameState* hub = GameState::instance.Get();
  if (!text || !hub) return;
  text->SetText(std::to_string(hub->Scores()));
  engine::Ref<engine::ui::Text> target(text);
  const glm::vec4 back = totalScoresStartColor;
  engine::Tweens::Get().ColorOf(*text, {0.f, 1.f, 0.f, 1.f}, 0.4f).OnComplete([target, back] {
    if (engine::ui::Text* t = target.Get()) engine::Tweens::Get().ColorOf(*t, back, 0.2f);
  });
}

void GUIComboCounter::SetAlpha(float a) {
  if (comboHitImage) comboHitImage->SetAlpha(a);
  if (comboText) comboText->SetAlpha(a);
  if (comboTextStatic) comboTextStatic->SetAlpha(a);
}

engine::Routine GUIComboCounter::ComboFade() {
  newScoreAdding = false;
  SetAlpha(1.f);
  // The alpha falls a step every step of game time, whatever the cooldown: the display
  // fades out over one second and goes away after the cooldown.
  for (float step = 0.f; step < comboCooldown; step += kFadeStep) {
    // A cooldown under one second cuts the fade short: at 0.5 the object is hidden while its alpha
    // is still about 0.55.
    SetAlpha(std::max(0.f, 1.f - step));
    if (newScoreAdding) break;
    co_await engine::WaitSeconds(kFadeStep);
  }
  if (comboHitObject) comboHitObject->SetActive(false);
}

}  // namespace Thornquill::Game
