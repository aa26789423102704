#pragma once
// The head-up display of a gameplay scene: health and energy bars (pulsing when they fall
// low), the experience bar, the player's level badge and its "level up" banner, the gold
// and food counters and the mission countdown. It only
// listens to the player's stats, the wallet and the player's experience record, and only
// draws them (the stats themselves report the player's faint). Its countdown is the one
// place that tells the hub that time is up.
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "engine/tween/Ease.h"
#include "thornquill/Skills/SkillData.h"

namespace engine {
class SceneNode;
}
namespace engine::ui {
class Image;
class RectNode;
class Text;
}  // namespace engine::ui

namespace Thornquill::Data {
class MoneyData;
}
namespace Thornquill::Menu::Customization {
class CustomizationWindow;
}

namespace Thornquill::Game {

class CharacterStats;
class PauseState;
struct GameScreenParts;

// The HUD's "Customize" button (and the K key) that opens and closes the customization window
// (breeds, skins and the body shape, tried on the player's own animal), built with it; back
// closes the window first.
Menu::Customization::CustomizationWindow& BuildCustomizationButton(const GameScreenParts& parts, PauseState& pause);

class HUDController : public engine::SceneComponent {
 public:
  // How far a low bar swells, how long one swell lasts, and how often it swells.
  static constexpr float kPulseScale = 1.12f;
  static constexpr float kPulseSeconds = 1.f;
  static constexpr int kPulseLoops = 3;
  // A bar pulses when its fraction falls below this, at most once per kPulseBlockSeconds
  // of real time.
  static constexpr float kLowFraction = 0.1f;
  static constexpr float kPulseBlockSeconds = 5.f;
  static constexpr float kCounterFlashSeconds = 0.3f;
  // How long the "level up" banner stays up after the level rises (game time).
  static constexpr float kLevelUpBannerSeconds = 3.f;

  // The settings shared by the two tweens of a pulse.
  struct PulseSettings {
    int loops = kPulseLoops;
    engine::Ease ease = engine::Ease::OutElastic;
    bool realTime = true;
    bool built = false;
  };

  engine::Ref<engine::ui::RectNode> hpObject;
  engine::Ref<engine::ui::RectNode> energyObject;
  // The experience bar: a filled image whose fill is experience / requirement. A rect
  // given instead (or as well) is stretched to the same fraction.
  engine::Ref<engine::ui::Image> xpImage;
  engine::Ref<engine::ui::RectNode> xpBottomImageRect;
  // The player's level; the banner's object is shown for a few seconds on a level up.
  engine::Ref<engine::ui::Text> levelText;
  engine::Ref<engine::ui::Text> levelUpBanner;
  // The level countdown; its object is shown only while a countdown runs.
  engine::Ref<engine::ui::Text> levelTimerText;
  engine::Ref<engine::ui::Text> foodText;
  engine::Ref<engine::ui::Text> coinsText;
  engine::Ref<engine::ui::Image> healthImage;
  engine::Ref<engine::ui::Image> energyImage;
  engine::Ref<CharacterStats> player;
  // The countdown that runs now, or none.
  engine::RoutineId timerRoutine;
  PulseSettings hpTween, energyTween;
  float oldHealth = 0.f;
  bool healthBlock = false;
  float oldEnergy = 0.f;
  bool energyBlock = false;

  // Counts `time` seconds of game time down and then tells the hub that time is up.
  // Starting a countdown does not stop one that already runs; only the newest is kept.
  void StartTimer(float time);
  // Stops the countdown, if any, and hides the timer text.
  void StopTimer();
  // The player's experience record, looked up in the data hub on first use.
  Skills::SkillData::CharacterSkills* PlayerSkills();

 protected:
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnDisabled() override;

 private:
  void ChangeHealthBar();
  void ChangeEnergyBar();
  void ChangeXpBar();
  void ChangeLevelText();
  void ShowLevelUp();
  engine::Routine HideLevelUpBanner();
  void ChangeCoinsText();
  void ChangeFoodText();
  // Steps shared by both bars: fill, and a pulse when the fraction falls below a tenth.
  void ShowBar(float value, float maxValue, engine::ui::Image* image, float& oldFraction, bool& block,
               engine::ui::RectNode* group, const PulseSettings& settings, bool health);
  void Pulse(engine::ui::RectNode& group, const PulseSettings& settings);
  void Flash(engine::ui::Text& text, int value);
  engine::Routine TweenBlockHealth();
  engine::Routine TweenBlockEnergy();
  engine::Routine CountDown(float time);
  void ShowTimerText(bool shown);
  void Display(float time);
  void SubscribeSources();
  void Unsubscribe();

  std::shared_ptr<Skills::SkillData::CharacterSkills> playerSkill_;
  engine::EventToken moneyToken_, foodToken_, healthToken_, energyToken_, xpToken_, levelToken_;
  engine::RoutineId bannerRoutine_;
  // Where the subscriptions went (the wallet and stats may be swapped or destroyed).
  Data::MoneyData* moneySource_ = nullptr;
  engine::Ref<CharacterStats> statsSource_;
  std::weak_ptr<Skills::SkillData::CharacterSkills> xpSource_;
};

}  // namespace Thornquill::Game
