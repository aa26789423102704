/*
 * Pays a won mission and runs the win screen until the player resumes. Win stops the clock, works
 * out and pays the reward, starts the star animation, saves, and rewires the resume button to
 * finish that one mission. The amounts stay in currentReward and currentXpReward, from which
 * Reward pays them a second time. Because the clock stands still meanwhile, the tweens and the
 * interstitial's delay run on real time. The shown_ flag spans from the win to the resume and
 * keeps a second win from paying.
 */
#include "thornquill/Game/Flow/GameStateFinish.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Ad/AdBreakScreen.h"
#include "thornquill/Ad/AdController.h"
#include "thornquill/Ad/RewardVideoButton.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/GameLinks.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateLinks.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

// A base of 90 at level 3 gives 3 x 90 x 0.05 = 13.5, floored to 13, so 103 is paid.
int GameStateFinish::RewardWithEconomy(int reward, int economyLevel) {
  // At most about 2.3e17 for any two ints: exact enough in 64 bits, then held to the int range.
  const double bonus = std::floor(static_cast<double>(economyLevel) * reward * 0.05);
  return Data::MoneyData::SaturatingAdd(reward, static_cast<std::int64_t>(bonus));
}

void GameStateFinish::OnFirstFrame() {
  upgradeEconomy = nullptr;
  Data::GameData* data = Data::GameData::Instance();
  if (!data || !data->upgradeData) return;
  for (auto& u : data->upgradeData->elements)
    if (u.name == kEconomyUpgrade) {
      // This points into the shared upgrade list, so the element has to stay in place. Win reads
      // the level through it, so an upgrade bought during play counts.
      upgradeEconomy = &u;
      break;
    }
}

void GameStateFinish::OnFrame() {
  if (!shown_ || !resumeButton) return;
  GameState* hub = GameState::instance.Get();
  Ad::AdBreakScreen* adBreak = hub ? hub->adBreak.Get() : nullptr;
  const bool adUp = adBreak && adBreak->window && adBreak->window->ActiveInHierarchy();
  // The two are equal just when the button is in the wrong state: pressable under the notice, or
  // blocked without it. In other frames nothing is written.
  if (resumeButton->Interactable() == adUp) resumeButton->SetInteractable(!adUp);
}

void GameStateFinish::GiveXp(int xp) {
  GameState* hub = GameState::instance.Get();
  auto* skills = hub ? hub->PlayerSkills() : nullptr;
  // Holds the record alive until AddXp has returned when it did not come from the hub's cache.
  std::shared_ptr<Skills::SkillData::CharacterSkills> found;
  if (!skills) {
    found = Links::FindPlayerSkills();
    skills = found.get();
  }
  if (skills) Links::AddXp(*skills, xp);
}

void GameStateFinish::Win(engine::Ref<IMissionLink> mission, const Data::Levels::Level& currentQuest) {
  if (shown_) return;
  shown_ = true;
  if (time) time->Pause();
  if (winMenu) winMenu->SetActive(true);

  const int level = upgradeEconomy ? upgradeEconomy->CurrentUpgradeLevel() : 0;
  currentReward = RewardWithEconomy(currentQuest.reward, level);
  if (moneyText) moneyText->SetText(std::to_string(currentReward));
  currentXpReward = currentQuest.xpReward;
  if (xpText) xpText->SetText(std::to_string(currentXpReward));

  if (doubleRewardButton) {
    doubleRewardButton->SetReward([this] { Reward(); });
    doubleRewardButton->Owner().SetActive(true);
    doubleRewardButton->RefreshUsable();
  }

  Data::GameData* data = Data::GameData::Instance();
  if (data && data->moneyData) data->moneyData->AddMoney(currentReward);
  GiveXp(currentQuest.xpReward);

  StartWinAnimation();
  if (Sound::SoundController* snd = Sound::SoundController::Instance()) snd->Play("win", 1.f, 1.f);
  Links::SaveGame();

  if (resumeButton) {
    // Without this, one press would also run the listeners of earlier wins and finish their
    // missions again.
    resumeButton->Clicked().RemoveAllListeners();
    resumeButton->Clicked().AddListener([this, mission = std::move(mission)] {
      shown_ = false;
      if (time) time->Resume();
      if (winMenu) winMenu->SetActive(false);
      if (IMissionLink* m = mission.Get()) m->FinishMission();
    });
  }
  StartRoutine(InterstitialLater());
}

void GameStateFinish::Reward() {
  Data::GameData* data = Data::GameData::Instance();
  if (data && data->moneyData) data->moneyData->AddMoney(currentReward);
  GiveXp(currentXpReward);
  if (moneyText) moneyText->SetText(std::to_string(2 * currentReward));
  if (xpText) xpText->SetText(std::to_string(2 * currentXpReward));
  if (doubleRewardButton) doubleRewardButton->Owner().SetActive(false);
}

void GameStateFinish::StartWinAnimation() {
  auto& tw = engine::Tweens::Get();
  // Each tween lasts 0.8 s, so a star lands as the next one starts: 1.2 + 0.8 = 2.0, then 2.0 +
  // 0.8 = 2.8. The last lands at 3.6, while the button is already growing from 3.1.
  const float delays[3] = {1.2f, 2.0f, 2.8f};
  engine::ui::Image* stars[3] = {star1.Get(), star2.Get(), star3.Get()};
  for (int i = 0; i < 3; ++i) {
    engine::ui::Image* star = stars[i];
    if (!star) continue;
    tw.KillTweensOf(*star);
    tw.KillTweensOf(star->Owner());
    // Each star fades in in its own colour (the screen's gold), not in white.
    glm::vec4 shown = star->Color();
    shown.a = 1.f;
    star->SetColor({shown.r, shown.g, shown.b, 0.f});
    star->Node().SetLocalScale(glm::vec3(3.f));
    // Real time is needed here, since Win has set the time scale to 0 and a scaled tween would not
    // move.
    tw.ColorOf(*star, shown, 0.8f).SetDelay(delays[i]).SetRealTime();
    tw.Scale(star->Node(), 1.f, 0.8f).SetDelay(delays[i]).SetRealTime();
  }
  if (resumeButtonRectTr) {
    engine::SceneNode& node = resumeButtonRectTr->Node();
    tw.KillTweensOf(resumeButtonRectTr->Owner());
    node.SetLocalScale(glm::vec3(0.f));
    tw.Scale(node, 1.f, 1.f).SetDelay(3.1f).SetRealTime();
  }
}

engine::Routine GameStateFinish::InterstitialLater() {
  co_await engine::WaitRealSeconds(kInterstitialDelay);
  if (GameState* hub = GameState::instance.Get()) hub->ShowInterstitialMobileAd();
}

}  // namespace Thornquill::Game
