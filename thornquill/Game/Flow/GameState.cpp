/*
 * Turns what happens in play into events, and passes timers, experience, saving and ads on to the
 * parts that handle them. OnCreate publishes the hub as the instance, and OnFirstFrame then starts
 * the achievements and the delayed interstitial. StartTimer stores the countdown's outcome in
 * whenTimeIsUpWin, and TimeIsUp reads that flag to choose between Win and Lose. The HUD, the ad
 * screen and the links may each be absent, and the call is then skipped.
 */
#include "thornquill/Game/Flow/GameState.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "thornquill/Ad/AdBreakScreen.h"
#include "thornquill/Ad/AdController.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Flow/GameStateLinks.h"
#include "thornquill/Game/Interface/HUDController.h"

namespace Thornquill::Game {

void GameState::OnCreate() {
  instance = SelfRef<GameState>();
  SetScores(0);
}

void GameState::OnFirstFrame() {
  // Every scene start tries an interstitial one frame later, except the very first launch
  // while the tutorial is still to come.
  if (!Links::FirstLaunchWithTutorialPending()) StartRoutine(ShowAdAfterSomeTime());
  if (IAchievementLink* achievements = links.achievements.Get()) {
    achievements->StartListen(*this);
    listening_ = achievements;
  }
}

// Stops the link that was started, even if links.achievements has been set to another since. The
// reference is cleared before the call, so a second disable finds nothing to stop.
void GameState::OnDisabled() {
  IAchievementLink* achievements = listening_.Get();
  listening_.Reset();
  if (achievements) achievements->StopListen();
}

void GameState::SetScores(int value) {
  scores = value;
  LevelScoresChanged.Invoke(value);
}

Skills::SkillData::CharacterSkills* GameState::PlayerSkills() {
  if (!playerSkill) playerSkill = Links::FindPlayerSkills();
  return playerSkill.get();
}

bool GameState::HasCurrentMission() const {
  const IMissionLink* missions = links.missions.Get();
  return missions && missions->HasCurrentMission();
}

void GameState::TimeIsUp() {
  if (!HasCurrentMission()) return;
  if (!whenTimeIsUpWin) {
    // With nobody subscribed to Lose, a losing countdown ends here with no event.
    if (Lose.Empty()) return;
    Lose.Invoke();
  }
  // Read again: a Lose subscriber may have turned the outcome round.
  if (whenTimeIsUpWin) Win.Invoke();
}

void GameState::CharDied() {
  Dead.Invoke();
  Links::SaveGame();
}

void GameState::AddScores(int points) {
  // Truncated toward zero: 1.5 x 5 gives 7, 1.5 x -5 gives -7.
  ScoresChanged.Invoke(static_cast<int>(scoresMultiplier * static_cast<float>(points)));
}

void GameState::AddXpToPlayer(int xp) {
  if (Skills::SkillData::CharacterSkills* skills = PlayerSkills()) Links::AddXp(*skills, xp);
}

void GameState::StartTimer(float time, bool winWhenTimeIsUp) {
  whenTimeIsUpWin = winWhenTimeIsUp;
  if (hud) hud->StartTimer(time);
}

void GameState::StopTimer() {
  if (hud) hud->StopTimer();
}

void GameState::ShowInterstitialMobileAd() {
  if (!Ad::AdController::InterstitialLoaded() && !engine::Application::IsDevelopmentBuild()) return;
  if (!adBreak) {
    engine::Log::Warning("GameState: no ad-break screen in this scene, the interstitial is skipped");
    return;
  }
  // The ad controller is looked up when the countdown ends, so the callback holds no pointer
  // across the wait.
  adBreak->Show([] {
    if (Ad::AdController* ads = Ad::AdController::Instance()) ads->ShowInterstitial();
  });
}

engine::Routine GameState::ShowAdAfterSomeTime() {
  co_await engine::NextFrame();
  ShowInterstitialMobileAd();
}

}  // namespace Thornquill::Game
