#pragma once
// SkillUpgrade: sits on a family member's animal in the world (the mate, a baby) and applies
// the member's experience record to it. Setup exchanges the model for the member's breed,
// gives it its look, and sets the member's stats (MemberStats, what the family follower
// fights and moves with) from the record's skill points and the player's upgrades; it scales
// the animal by type, sex and level (babies grow) and keeps the map icon's world size. From
// then on it follows the record's skill points and experience and every upgrade bought,
// until it is disabled.
#include <memory>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Skills/SkillData.h"

namespace engine {
class SceneObject;
}
namespace Thornquill::Data {
class CustomizationData;
class UpgradeData;
}  // namespace Thornquill::Data

namespace Thornquill::Game {

class CharacterComponentInfo;

// The stats a family member fights and moves with (the family follower reads them).
class MemberStats : public engine::SceneComponent {
 public:
  float maxHealth = 0.f;
  float health = 0.f;
  float damage = 0.f;
  float speed = 0.f;
};

class SkillUpgrade : public engine::SceneComponent {
 public:
  // The map icon keeps this world size.
  static constexpr float kIconSize = 20.f;

  engine::Ref<engine::SceneObject> mapIconSize;
  engine::Ref<CharacterComponentInfo> info;
  std::shared_ptr<Skills::SkillData::CharacterSkills> skills;
  bool setuped = false;
  // The data hub's assets unless set (tests set their own).
  Data::CustomizationData* customization = nullptr;
  Data::UpgradeData* upgrades = nullptr;

  void Setup(std::shared_ptr<Skills::SkillData::CharacterSkills> record);
  void SetupUpgrades();
  void SetSize();
  void SetIconSize(float multiplier);
  void SetBreed(int breedNum, int avatarNum);
  void SetPhenotype(float scale);

  // The rules, on plain numbers.
  static float MaxHealth(int lifePoints, int lifeUpgradeLevel) {
    return 30.f + 5.f * lifePoints + 2.f * lifeUpgradeLevel;
  }
  static float Damage(int attackPoints, int powerUpgradeLevel) {
    return 0.5f + 0.5f * attackPoints + 0.2f * powerUpgradeLevel;
  }
  static float Speed(int energyPoints, int runnerUpgradeLevel) {
    return 0.05f * runnerUpgradeLevel + 0.05f * energyPoints;
  }

 protected:
  void OnDisabled() override;

 private:
  Data::CustomizationData* Customization() const;
  Data::UpgradeData* Upgrades() const;
  void Unsubscribe();
  engine::EventToken pointsToken_, xpToken_, upgradedToken_;
  std::shared_ptr<Skills::SkillData::CharacterSkills> subscribed_;
  bool upgradedSubscribed_ = false;
};

}  // namespace Thornquill::Game
