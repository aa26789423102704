#pragma once
// The player's stat calculator: the one place where the player's maximum health and
// energy, damage, speeds, jump and extra-food chance are worked out, from the character
// level and skill points, the upgrade levels, the home improvements and the family's
// skill points. It recomputes on the player's first frame and whenever an upgrade is
// bought, a record joins or leaves the family list, the player's record changes level, or
// the player's model is exchanged.
#include <memory>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Data {
class UpgradeData;
}
namespace Thornquill::Data::Home {
class HomeData;
}

namespace Thornquill::Game {

class CharacterStats;
class LocomotionComponentInfo;

class PlayerUpgrades : public engine::SceneComponent {
 public:
  static constexpr const char* kLifeUpgrade = "lifeUpgradeName";
  static constexpr const char* kPowerUpgrade = "powerUpgrName";
  static constexpr const char* kRunnerUpgrade = "runnerUpgrName";
  static constexpr const char* kJumpUpgrade = "jumpUpgrName";
  static constexpr const char* kHunterUpgrade = "hunterUpgrName";

  float startSpeed = 1.f;
  float startLife = 20.f;
  float startAttackStrength = 1.f;
  float startHunterChanceToGetMoreFood = 0.05f;
  float startSwim = 1.f;
  float startJetpackTime = 15.f;  // not read by any rule
  float scoreMultiplier = 1.f;    // not read by any rule
  engine::Ref<Game::LocomotionComponentInfo> componentInfo;
  // What the food pickup reads: the chance of an extra food per item eaten.
  float currentHunterChanceToGetMoreFood = 0.05f;
  Data::UpgradeData* upgrades = nullptr;
  Skills::SkillData* skillData = nullptr;
  Data::Home::HomeData* homeData = nullptr;
  engine::Ref<Game::CharacterStats> playerStats;

  Skills::SkillData* SkillData() const { return skillData; }
  void CalculatePlayerStats();

 protected:
  void OnCreate() override;
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnDisabled() override;

 private:
  void Subscribe();
  void Unsubscribe();
  // Follows the player's record (it may be replaced when the family list changes).
  void WatchPlayerRecord();

  bool subscribed_ = false;
  engine::EventToken upgradedToken_, addedToken_, removedToken_, levelToken_, infoToken_;
  Skills::SkillData* listSource_ = nullptr;
  std::weak_ptr<Skills::SkillData::CharacterSkills> recordSource_;
  engine::Ref<Game::LocomotionComponentInfo> infoSource_;
};

}  // namespace Thornquill::Game
