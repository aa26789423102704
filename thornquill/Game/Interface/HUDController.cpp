/*
 * Draws the player's stats, wallet and experience by listening to their change events and reading
 * the current values back from the source each time. Wallet and stats subscriptions are made in
 * SubscribeSources, the experience ones on the first frame, and Unsubscribe releases them all
 * through the remembered sources. Both bars share ShowBar, which compares the new fraction with
 * the last one to decide on a pulse. The countdown, the banner and the pulse blocks are routines,
 * so OnDisabled must clear the state they would have reset. BuildCustomizationButton stands apart
 * and wires the customization window to the hub, the clock and the pause screen.
 */
#include "thornquill/Game/Interface/HUDController.h"

#include <algorithm>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/GameScreens.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Interface/PauseState.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Menu/Customization/CustomizationSkinController.h"
#include "thornquill/Menu/Customization/CustomizationWindow.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Game {

namespace {
// Looked up afresh on each call; null while there is no game data, which callers must check.
Data::MoneyData* Wallet() {
  Data::GameData* data = Data::GameData::Instance();
  return data ? data->moneyData : nullptr;
}
const glm::vec4 kGreen{0.f, 1.f, 0.f, 1.f};
}  // namespace

void HUDController::OnEnabled() { SubscribeSources(); }

// May be called repeatedly: a source that is already set is skipped, so no handler is registered
// twice. Unsubscribe empties the sources, which lets the next OnEnabled subscribe again.
void HUDController::SubscribeSources() {
  if (Data::MoneyData* wallet = Wallet(); wallet && !moneySource_) {
    moneySource_ = wallet;
    moneyToken_ = wallet->MoneyChanged.Subscribe([this] { ChangeCoinsText(); });
    foodToken_ = wallet->FoodChanged.Subscribe([this] { ChangeFoodText(); });
  }
  if (CharacterStats* stats = player.Get(); stats && !statsSource_) {
    statsSource_ = stats;
    healthToken_ = stats->HealthChanged.Subscribe([this] { ChangeHealthBar(); });
    energyToken_ = stats->EnergyChanged.Subscribe([this] { ChangeEnergyBar(); });
  }
}

void HUDController::OnFirstFrame() {
  // A scene that set the player or the wallet after the HUD was enabled is caught up here.
  SubscribeSources();
  // The events report changes only, so the starting values have to be drawn by hand.
  ChangeCoinsText();
  ChangeFoodText();
  // While oldHealth is still 0 no fraction can be below it, so this first draw does not pulse even
  // when health is low.
  ChangeHealthBar();
  ShowTimerText(false);
  if (Skills::SkillData::CharacterSkills* skills = PlayerSkills()) {
    xpSource_ = playerSkill_;
    xpToken_ = skills->XpChanged.Subscribe([this] { ChangeXpBar(); });
    levelToken_ = skills->LevelChanged.Subscribe([this](int) { ShowLevelUp(); });
  }
  ChangeXpBar();
  ChangeLevelText();
  if (levelUpBanner) levelUpBanner->Owner().SetActive(false);
  hpTween = PulseSettings{};
  hpTween.built = true;
  energyTween = hpTween;
}

void HUDController::OnDisabled() {
  Unsubscribe();
  // Routines stop with the component; a running countdown ends without TimeIsUp.
  timerRoutine = {};
  bannerRoutine_ = {};
  // The routine that would hide the banner has stopped, so it is hidden here.
  if (levelUpBanner) levelUpBanner->Owner().SetActive(false);
  // The routines that lower these flags are stopped too; a flag left set would keep its bar from
  // ever pulsing again.
  healthBlock = false;
  energyBlock = false;
}

// Works from the remembered sources, not from the current player or wallet, because the tokens
// belong to the objects that issued them. Stats or an experience record that no longer exist are
// skipped.
void HUDController::Unsubscribe() {
  if (moneySource_) {
    moneySource_->MoneyChanged.Unsubscribe(moneyToken_);
    moneySource_->FoodChanged.Unsubscribe(foodToken_);
    moneySource_ = nullptr;
  }
  if (CharacterStats* stats = statsSource_.Get()) {
    stats->HealthChanged.Unsubscribe(healthToken_);
    stats->EnergyChanged.Unsubscribe(energyToken_);
  }
  statsSource_.Reset();
  if (auto skills = xpSource_.lock()) {
    skills->XpChanged.Unsubscribe(xpToken_);
    skills->LevelChanged.Unsubscribe(levelToken_);
  }
  xpSource_.reset();
}

// Tries again on each call until the skill data exists, then keeps a shared pointer. The raw
// pointer returned stays valid as long as that member holds the record.
Skills::SkillData::CharacterSkills* HUDController::PlayerSkills() {
  if (!playerSkill_) {
    Data::GameData* data = Data::GameData::Instance();
    if (data && data->skillData) playerSkill_ = data->skillData->GetPlayerStats();
  }
  return playerSkill_.get();
}

void HUDController::ChangeHealthBar() {
  CharacterStats* stats = player.Get();
  if (!stats) return;
  ShowBar(stats->Health(), stats->MaxHealth(), healthImage.Get(), oldHealth, healthBlock, hpObject.Get(), hpTween,
          true);
}

void HUDController::ChangeEnergyBar() {
  CharacterStats* stats = player.Get();
  if (!stats) return;
  ShowBar(stats->Energy(), stats->MaxEnergy(), energyImage.Get(), oldEnergy, energyBlock, energyObject.Get(),
          energyTween, false);
}

void HUDController::ShowBar(float value, float maxValue, engine::ui::Image* image, float& oldFraction, bool& block,
                            engine::ui::RectNode* group, const PulseSettings& settings, bool health) {
  const float fraction = value / maxValue;
  if (image) image->SetFillAmount(fraction);
  // Pulses only on a fall: going from 0.12 to 0.08 pulses, a further drop to 0.05 within the block
  // time does not, and healing from 0.05 to 0.09 does not either.
  if (fraction < kLowFraction && fraction < oldFraction && !block && IsActiveAndEnabled()) {
    StartRoutine(health ? TweenBlockHealth() : TweenBlockEnergy());
    if (group) Pulse(*group, settings);
  }
  // Stored whether or not a pulse ran, so the next change is compared with the latest value.
  oldFraction = fraction;
}

// Swells the group on x and y with one tween per axis. Three loops of one second end well inside
// the five-second block, both in real time, so pulses of the same bar do not overlap.
void HUDController::Pulse(engine::ui::RectNode& group, const PulseSettings& settings) {
  auto& tweens = engine::Tweens::Get();
  engine::SceneNode& node = group.Node();
  engine::Ref<engine::SceneObject> target(&group.Owner());
  // Both tweens carry the same completion: the group back at full size.
  auto reset = [target] {
    if (engine::SceneObject* o = target.Get()) o->Node().SetLocalScale(glm::vec3(1.f));
  };
  for (int axis = 0; axis < 2; ++axis)
    tweens.ScaleAxis(node, axis, kPulseScale, kPulseSeconds)
        .SetLoops(settings.loops, engine::LoopKind::Restart)
        .SetEase(settings.ease)
        .SetRealTime(settings.realTime)
        .OnComplete(reset);
}

engine::Routine HUDController::TweenBlockHealth() {
  healthBlock = true;
  co_await engine::WaitRealSeconds(kPulseBlockSeconds);
  healthBlock = false;
}

engine::Routine HUDController::TweenBlockEnergy() {
  energyBlock = true;
  co_await engine::WaitRealSeconds(kPulseBlockSeconds);
  energyBlock = false;
}

void HUDController::ChangeXpBar() {
  if (!xpBottomImageRect && !xpImage) return;
  Skills::SkillData::CharacterSkills* skills = PlayerSkills();
  if (!skills) return;
  // Never wider than full nor below empty: more experience than the level asks for (or a
  // level that asks for none) shows a full bar.
  const float need = static_cast<float>(skills->NeedXpForLevelUp());
  const float xp = static_cast<float>(skills->CurrentXp());
  // Having 30 of 120 gives 0.25 and 150 of 120 is clamped to 1. Testing the requirement first also
  // avoids a division by zero.
  const float fraction = need > 0.f ? std::clamp(xp / need, 0.f, 1.f) : 1.f;
  if (xpImage) xpImage->SetFillAmount(fraction);
  // Moving the right anchor makes the rect span that share of its parent's width.
  if (xpBottomImageRect) xpBottomImageRect->SetAnchorMax({fraction, 1.f});
}

void HUDController::ChangeLevelText() {
  Skills::SkillData::CharacterSkills* skills = PlayerSkills();
  if (levelText && skills) levelText->SetText(std::to_string(skills->Level()));
}

void HUDController::ShowLevelUp() {
  // The number is read from the experience record, so the level carried by the event is not
  // needed.
  ChangeLevelText();
  if (!levelUpBanner) return;
  levelUpBanner->SetText(engine::Localization::Get().Text("uiLevelUp"));
  levelUpBanner->Owner().SetActive(true);
  // A second level up while the banner is up shows it for the full time again.
  StopRoutine(bannerRoutine_);
  if (IsActiveAndEnabled()) bannerRoutine_ = StartRoutine(HideLevelUpBanner());
}

engine::Routine HUDController::HideLevelUpBanner() {
  co_await engine::WaitSeconds(kLevelUpBannerSeconds);
  if (levelUpBanner) levelUpBanner->Owner().SetActive(false);
}

void HUDController::ChangeCoinsText() {
  if (Data::MoneyData* wallet = Wallet(); wallet && coinsText) Flash(*coinsText, wallet->Money());
}

void HUDController::ChangeFoodText() {
  if (Data::MoneyData* wallet = Wallet(); wallet && foodText) Flash(*foodText, wallet->Food());
}

void HUDController::Flash(engine::ui::Text& text, int value) {
  text.SetText(std::to_string(value));
  const glm::vec4 before = text.Color();
  engine::Ref<engine::ui::Text> target(&text);
  engine::Tweens::Get().ColorOf(text, kGreen, kCounterFlashSeconds).OnComplete([target, before] {
    if (engine::ui::Text* t = target.Get()) engine::Tweens::Get().ColorOf(*t, before, kCounterFlashSeconds);
  });
}

void HUDController::StartTimer(float time) { timerRoutine = StartRoutine(CountDown(time)); }

void HUDController::StopTimer() {
  // Ending the routine also cancels its TimeIsUp call. Its own last step will not run, so the text
  // is hidden here.
  StopRoutine(timerRoutine);
  ShowTimerText(false);
}

// A time of 3 shows 3, 2, 1 and 0, then reports to the hub after three waits. Steps are whole
// seconds, so 2.5 also takes three waits. Zero or less skips the loop and reports right after the
// first frame.
engine::Routine HUDController::CountDown(float time) {
  co_await engine::NextFrame();
  ShowTimerText(true);
  Display(time);
  while (time > 0.f) {
    co_await engine::WaitSeconds(1.f);
    time -= 1.f;
    Display(time);
  }
  if (GameState* hub = GameState::instance.Get()) hub->TimeIsUp();
  // Keeps the final value on screen for one more frame.
  co_await engine::NextFrame();
  ShowTimerText(false);
}

void HUDController::ShowTimerText(bool shown) {
  if (levelTimerText) levelTimerText->Owner().SetActive(shown);
}

void HUDController::Display(float time) {
  if (levelTimerText) levelTimerText->SetText(GameTime(time).ToString());
}

Menu::Customization::CustomizationWindow& BuildCustomizationButton(const GameScreenParts& parts, PauseState& pause) {
  namespace mc = Menu::Customization;
  // The callbacks below outlive this call, so they hold references they can test instead of the
  // raw parts.
  engine::Ref<GameState> hub(&parts.hub);
  engine::Ref<GameTimeController> time(&parts.time);
  mc::CustomizationHooks hooks;
  // Stays null when the hub has no player info.
  hooks.player = parts.hub.playerInfo ? &parts.hub.playerInfo->Owner() : nullptr;
  hooks.breedBought = [hub] {
    if (hub) hub->BreedBeenBought();
  };
  hooks.skinBought = [hub] {
    if (hub) hub->SkinBeenBought();
  };
  hooks.pauseGame = [time](bool paused) {
    if (!time) return;
    if (paused)
      time->Pause();
    else
      time->Resume();
  };
  // The window comes first because the button's listener and the back action both refer to it; the
  // button's rect is handed to the window afterwards.
  auto& window = mc::BuildCustomizationWindow(parts.canvas, parts.hubObject, hooks);
  auto& button = Utils::MakeButton(parts.hud, "CustomizeButton", {{0.f, 1.f}, {170, -335}, {260, 70}},
                                   engine::Localization::Get().Text("uiCustomize"));
  // Closing the window pops the button back in.
  if (window.skins) window.skins->customizationRect = button.Rect();
  engine::Ref<mc::CustomizationWindow> ref(&window);
  button.Clicked().AddListener([ref] {
    if (!ref) return;
    if (ref->IsOpen())
      ref->Close();
    else
      ref->Open();
  });
  // The key clicks the button instead of the window, so the open-or-close choice is made in one
  // place.
  auto& key = parts.hubObject.AddComponent<KeyClicksButton>();
  key.key = engine::input::Key::K;
  key.button = &button;
  // Pairs the window object with its close action, for the pause screen to use on back.
  pause.backClosables.push_back({window.window, [ref] {
                                   if (ref) ref->Close();
                                 }});
  return window;
}

}  // namespace Thornquill::Game
