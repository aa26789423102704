/*
 * Keeps a family member's object in step with its shared record. Setup runs once: it picks the
 * model, stores the record, subscribes to its changes and to bought upgrades, and applies stats
 * and size at once. Later events call SetupUpgrades or SetSize, which work everything out anew
 * from the record, so repeated calls do not add up. Disabling the object ends the subscriptions.
 */
#include "thornquill/Game/LevelUp/SkillUpgrade.h"

#include <algorithm>
#include <glm/vec3.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"
#include "thornquill/Game/Customization/CustomizationMate.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"

namespace Thornquill::Game {

using Skills::SkillData;

// A pointer set on the component wins over the hub's. The result may be null, and callers check
// for it.
Data::CustomizationData* SkillUpgrade::Customization() const {
  if (customization) return customization;
  Data::GameData* hub = Data::GameData::Instance();
  return hub ? hub->customizationData : nullptr;
}

Data::UpgradeData* SkillUpgrade::Upgrades() const {
  if (upgrades) return upgrades;
  Data::GameData* hub = Data::GameData::Instance();
  return hub ? hub->upgradeData : nullptr;
}

void SkillUpgrade::Setup(std::shared_ptr<SkillData::CharacterSkills> record) {
  engine::Log::Info("{} in Skill upgrade", Owner().Name());
  // A null record leaves setuped false, so a later call can still do the work.
  if (setuped || !record) return;
  Data::CustomizationData* data = Customization();
  const Data::Animal* breed = nullptr;
  // A breed number outside the table leaves breed null, and the model stays as it is.
  if (data && record->breedNum >= 0 && record->breedNum < static_cast<int>(data->animal.size()))
    breed = &data->animal[static_cast<std::size_t>(record->breedNum)];
  // The breed's own model, once the breed has one.
  if (CharacterComponentInfo* adapter = info.Get(); adapter && breed) {
    const std::string model = CustomizationMate::MateTemplateOf(breed->animalName);
    if (Owner().OwnerScene().OwnerRuntime().HasPrefab(model)) adapter->ChangeCharacter(model);
  }

  // The record is moved from here, so the code below must use skills.
  skills = std::move(record);
  // A second hold on the record, so Unsubscribe reaches the one subscribed to even if the public
  // skills is replaced.
  subscribed_ = skills;
  pointsToken_ = skills->SkillPointsChanged.Subscribe([this] { SetupUpgrades(); });
  xpToken_ = skills->XpChanged.Subscribe([this] { SetSize(); });
  SetupUpgrades();
  SetBreed(skills->breedNum, skills->avatarNum);
  SetPhenotype(Node().LocalScale().x);
  setuped = true;
  upgradedToken_ = Menu::Upgrades::UpgradeController::Upgraded.Subscribe([this] { SetupUpgrades(); });
  upgradedSubscribed_ = true;
  if (auto* look = FindComponent<CustomizationMate>()) look->Setup(skills);
  SetSize();
}

void SkillUpgrade::SetupUpgrades() {
  if (!skills) return;
  MemberStats* stats = FindComponent<MemberStats>();
  if (!stats) stats = &Owner().AddComponent<MemberStats>();
  const Data::UpgradeData* u = Upgrades();
  auto level = [u](const char* name) { return u ? u->LevelOf(name) : 0; };
  // With 4 life points and upgrade level 3 this gives 30 + 20 + 6 = 56. Missing upgrade data
  // counts as level 0.
  stats->maxHealth = MaxHealth(skills->LifeSkillPoints(), level(PlayerUpgrades::kLifeUpgrade));
  stats->health = stats->maxHealth;  // every update heals the member fully
  // With 2 attack points and upgrade level 3: 0.5 + 1.0 + 0.6 = 2.1.
  stats->damage = Damage(skills->AttackSkillPoints(), level(PlayerUpgrades::kPowerUpgrade));
  stats->speed = Speed(skills->EnergySkillPoints(), level(PlayerUpgrades::kRunnerUpgrade));
}

// Adults take the full scale for their sex. A baby with base 0.4, growth 0.05 and maximum 1.0 is
// 0.4 + 0.05 * 4 = 0.6 at level 5, and stops growing at 1.0. The inner max keeps the clamp's upper
// bound from going below zero when the base exceeds the maximum. The node is scaled before
// SetIconSize, which reads the resulting world scale.
void SkillUpgrade::SetSize() {
  if (!skills || skills->charType == SkillData::CharType::Player) return;
  Data::CustomizationData* data = Customization();
  if (!data || skills->breedNum < 0 || skills->breedNum >= static_cast<int>(data->animal.size())) return;
  const Data::Animal::AnimalSize& size = data->animal[static_cast<std::size_t>(skills->breedNum)].animalSize;
  const bool female = skills->gender == SkillData::Gender::Female;
  const float maxScale = female ? size.femaleMaxScale : size.maleMaxScale;
  float s = maxScale;
  if (skills->charType == SkillData::CharType::Baby)
    s = size.babyBaseScale + std::clamp(size.babyGrowthSpeed * static_cast<float>(skills->Level() - 1), 0.f,
                                        std::max(0.f, maxScale - size.babyBaseScale));
  Node().SetLocalScale(glm::vec3(s));
  if (CharacterComponentInfo* adapter = info.Get())
    if (engine::SceneNode* model = adapter->ModelTransform()) model->SetLocalScale(glm::vec3(1.f));
  // The icon keeps its world size however large the member grows.
  SetIconSize(kIconSize);
}

// Divides out the node's world scale: at scale 0.5 a multiplier of 20 becomes a local 40, which is
// 20 again in the world for an icon directly under this node. An axis of scale 0 takes the
// multiplier as it is, to avoid dividing by zero.
void SkillUpgrade::SetIconSize(float multiplier) {
  engine::SceneObject* icon = mapIconSize.Get();
  if (!icon) return;
  const glm::vec3 world = Node().LossyScale();
  auto axis = [multiplier](float w) { return w != 0.f ? multiplier / w : multiplier; };
  icon->Node().SetLocalScale({axis(world.x), axis(world.y), axis(world.z)});
}

// The breed comes with the model (Setup) and the look with CustomizationMate.
void SkillUpgrade::SetBreed(int, int) {}

void SkillUpgrade::SetPhenotype(float) {}

// Can be called repeatedly: each half runs only while its subscription is held and then clears its
// own mark. The upgrade event is static and outlives this object, so its handler must not stay
// behind.
void SkillUpgrade::Unsubscribe() {
  if (subscribed_) {
    subscribed_->SkillPointsChanged.Unsubscribe(pointsToken_);
    subscribed_->XpChanged.Unsubscribe(xpToken_);
    subscribed_.reset();
  }
  if (upgradedSubscribed_) {
    Menu::Upgrades::UpgradeController::Upgraded.Unsubscribe(upgradedToken_);
    upgradedSubscribed_ = false;
  }
}

// setuped stays: a later Setup on this object does nothing.
void SkillUpgrade::OnDisabled() { Unsubscribe(); }

}  // namespace Thornquill::Game
