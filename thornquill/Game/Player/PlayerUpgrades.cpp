/*
 * Works out the player's stats from skill points, upgrades, home improvements and family, and
 * writes them to the stats component, the model's scale and the locomotion controller.
 * CalculatePlayerStats does this from scratch each time and keeps no running totals, so it can be
 * repeated freely. Subscribe makes it run again when an upgrade, the character list, the player's
 * level or the adapter's model information changes. The references filled in OnCreate must be in
 * place before that.
 */
#include "thornquill/Game/Player/PlayerUpgrades.h"

#include "engine/core/SceneObject.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Home/HomeData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"

namespace Thornquill::Game {

using Data::Home::HomeData;
using Skills::SkillData;

// Fills only the references that are still empty, so anything assigned beforehand is kept.
void PlayerUpgrades::OnCreate() {
  if (!componentInfo) componentInfo = FindComponent<Game::LocomotionComponentInfo>();
  if (!playerStats) playerStats = FindComponent<Game::CharacterStats>();
  if (Data::GameData* hub = Data::GameData::Instance()) {
    if (!upgrades) upgrades = hub->upgradeData;
    if (!skillData) skillData = hub->skillData;
    if (!homeData) homeData = hub->homeData;
  }
}

void PlayerUpgrades::OnEnabled() {
  // A re-enabled calculator listens again; the first time, the first frame does it.
  if (HasStarted()) {
    Subscribe();
    CalculatePlayerStats();
  }
}

// The first start also fills health and energy to their maximum. That has to follow the
// calculation, which sets the maxima but keeps current values that are above zero.
void PlayerUpgrades::OnFirstFrame() {
  Subscribe();
  CalculatePlayerStats();
  if (Game::CharacterStats* stats = playerStats.Get()) {
    stats->SetHealth(stats->MaxHealth());
    stats->SetEnergy(stats->MaxEnergy());
  }
  // The food pickup asks this calculator for the extra-food chance.
  if (Game::GameState* hub = Game::GameState::instance.Get())
    if (Game::FoodController* food = hub->foodController.Get(); food && !food->hunterChance) {
      // The callback holds a reference instead of a plain `this`, so it gives 0 once this
      // component is gone. It reads the chance at each call, so later upgrades count without
      // setting it again.
      engine::Ref<PlayerUpgrades> self = SelfRef<PlayerUpgrades>();
      food->hunterChance = [self] { return self ? self->currentHunterChanceToGetMoreFood : 0.f; };
    }
}

void PlayerUpgrades::OnDisabled() { Unsubscribe(); }

// The flag keeps a second call from doubling the handlers. The sources subscribed to are
// remembered separately, so Unsubscribe reaches the same objects even if the public references
// have been changed since.
void PlayerUpgrades::Subscribe() {
  if (subscribed_) return;
  subscribed_ = true;
  upgradedToken_ = Menu::Upgrades::UpgradeController::Upgraded.Subscribe([this] { CalculatePlayerStats(); });
  if (skillData) {
    listSource_ = skillData;
    auto changed = [this] {
      // A change in the list can change which record is the player's, so the level handler moves
      // to the right record before the stats are computed.
      WatchPlayerRecord();
      CalculatePlayerStats();
    };
    addedToken_ = skillData->characters.Added.Subscribe(changed);
    removedToken_ = skillData->characters.Removed.Subscribe(changed);
  }
  WatchPlayerRecord();
  if (Game::LocomotionComponentInfo* info = componentInfo.Get()) {
    infoSource_ = info;
    // The recalculation also gives the adapter's current model its scale, gait speed and jump
    // height.
    infoToken_ = info->InfoChanged.Subscribe([this] { CalculatePlayerStats(); });
  }
}

void PlayerUpgrades::WatchPlayerRecord() {
  std::shared_ptr<SkillData::CharacterSkills> record = skillData ? skillData->GetPlayerStats() : nullptr;
  // Nothing to do if the same record is already being listened to, or if there was none and still
  // is none. The old record is held weakly, so one that has been destroyed reads as null and is
  // not touched.
  if (record == recordSource_.lock() && (record == nullptr || levelToken_)) return;
  if (auto old = recordSource_.lock()) old->LevelChanged.Unsubscribe(levelToken_);
  levelToken_ = {};
  recordSource_ = record;
  if (record) levelToken_ = record->LevelChanged.Subscribe([this](int) { CalculatePlayerStats(); });
}

// The handlers capture `this`, and the upgrade event is static, so they must be removed when the
// component is disabled. Clearing the sources and the level token lets a later Subscribe start
// fresh.
void PlayerUpgrades::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  Menu::Upgrades::UpgradeController::Upgraded.Unsubscribe(upgradedToken_);
  if (listSource_) {
    listSource_->characters.Added.Unsubscribe(addedToken_);
    listSource_->characters.Removed.Unsubscribe(removedToken_);
    listSource_ = nullptr;
  }
  if (auto record = recordSource_.lock()) record->LevelChanged.Unsubscribe(levelToken_);
  levelToken_ = {};
  recordSource_.reset();
  if (Game::LocomotionComponentInfo* info = infoSource_.Get()) info->InfoChanged.Unsubscribe(infoToken_);
  infoSource_.Reset();
}

void PlayerUpgrades::CalculatePlayerStats() {
  std::shared_ptr<SkillData::CharacterSkills> p = skillData ? skillData->GetPlayerStats() : nullptr;
  // Without a player record nothing is written, and the stats keep the values they had.
  if (!p) return;
  // A missing data source counts as level 0 here and as bonus 0 in `H`, so its terms drop out of
  // the sums below.
  auto U = [this](const char* name) { return static_cast<float>(upgrades ? upgrades->LevelOf(name) : 0); };
  auto H = [this](HomeData::ImprovementType type) {
    return static_cast<float>(homeData ? homeData->GetAllValueBonusesOfImprovement(type) : 0);
  };
  Game::LocomotionComponentInfo* info = componentInfo.Get();
  engine::SceneNode* model = info ? info->ModelTransform() : nullptr;

  // A young animal is drawn smaller.
  if (model) {
    const float scale = p->Level() == 1 ? 0.8f : p->Level() == 2 ? 0.9f : 1.f;
    model->SetLocalScale(glm::vec3(scale));
  }

  // The family lends its strength: every attack point of the consort and of each baby is
  // one more point of the player's maximum health.
  float familyAttack = 0.f;
  for (const auto& c : skillData->characters)
    if (c && (c->charType == SkillData::CharType::Baby || c->charType == SkillData::CharType::Consort))
      familyAttack += static_cast<float>(c->AttackSkillPoints());

  // Three energy points and a home bonus of 4 give 15 + 20 + 4 = 39.
  const float maxEnergy =
      5.f * static_cast<float>(p->EnergySkillPoints()) + 20.f + H(HomeData::ImprovementType::Energy);
  // Two upgrade levels, three life points, four family attack points and no home bonus add 4 + 15
  // + 4 = 23 to startLife.
  const float maxHealth = startLife + 2.f * U(kLifeUpgrade) + 5.f * static_cast<float>(p->LifeSkillPoints()) +
                          familyAttack + H(HomeData::ImprovementType::Life);
  currentHunterChanceToGetMoreFood = startHunterChanceToGetMoreFood + 0.2f * U(kHunterUpgrade);
  // Two upgrade levels, one attack point and a home bonus of 3 add 0.8 + 0.4 + 0.6 = 1.8 to the
  // starting strength.
  const float damage = startAttackStrength + 0.4f * U(kPowerUpgrade) +
                       0.4f * static_cast<float>(p->AttackSkillPoints()) + 0.2f * H(HomeData::ImprovementType::Attack);
  // Energy points count here as well as in maximum energy. Two upgrade levels, a home bonus of 1
  // and three energy points add 0.1 + 0.05 + 0.15 = 0.3.
  const float speed = 0.05f * U(kRunnerUpgrade) + 0.05f * H(HomeData::ImprovementType::Speed) + startSpeed +
                      0.05f * static_cast<float>(p->EnergySkillPoints());
  const float swim = startSwim + 0.04f * H(HomeData::ImprovementType::Swim);
  // A factor on the jump height, not a height: three upgrade levels give 1.3.
  const float jump = 1.f + 0.1f * U(kJumpUpgrade);

  if (Game::CharacterStats* stats = playerStats.Get()) {
    // Each maximum is written before its current value. A current value above zero is kept, so 12
    // of 20 becomes 12 of 25, while one at zero is set to the new maximum.
    stats->SetMaxEnergy(maxEnergy);
    // The bars are told too, so the HUD shows the new maximum at once.
    stats->SetEnergy(stats->Energy() > 0.f ? stats->Energy() : maxEnergy);
    stats->SetMaxHealth(maxHealth);
    stats->SetHealth(stats->Health() > 0.f ? stats->Health() : maxHealth);
    stats->SetDamage(damage);
    stats->SetSpeed(speed);
    stats->SetSpeedSwim(swim);
  }

  engine::AnimalLocomotion* locomotion = nullptr;
  // The controller is looked for on the body's object first, and under the model if that finds
  // none. With neither, the stats above are still updated and only the gait and jump settings are
  // left out.
  if (info && info->rigidBody) locomotion = info->rigidBody->Owner().FindComponent<engine::AnimalLocomotion>();
  if (!locomotion && model) locomotion = model->Owner().FindComponentInChildren<engine::AnimalLocomotion>();
  if (locomotion) {
    locomotion->SetGaitAnimationSpeed(speed);
    locomotion->SetJumpHeightMultiplier(jump);
  }
}

}  // namespace Thornquill::Game
