#pragma once
// CharacterStats: the player's vital and movement values (health, energy, speeds, damage,
// jump) that the HUD shows and the player-upgrades component recomputes from skills,
// upgrades and the home. It is what attackers hit when they hit the player, and it is the one
// that tells the game state hub the player fainted. It also keeps energy coming back and
// keeps the player's body from sinking deep under the water.
#include <string>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/IDamageable.h"

namespace engine {
class WaterVolume;
}
namespace Thornquill::Utils {
class ContentNode;
}

namespace Thornquill::Game {

class LocomotionComponentInfo;

class CharacterStats : public engine::SceneComponent, public IDamageable {
 public:
  static constexpr const char* kGetHitSnd = "getHit";
  // Energy comes back at this rate (per second) once the stats have lived this long.
  static constexpr float kRegenDelay = 2.f;
  static constexpr float kRegenPerSecond = 2.5f;
  // How far below the water surface the body may sink before it is put back on top.
  static constexpr float kMaxDepth = 1.f;

  engine::Ref<LocomotionComponentInfo> componentInfo;
  float health = 20.f;
  float maxHealth = 20.f;
  float energy = 20.f;
  float maxEnergy = 20.f;
  float speed = 1.f;
  float speedBoost = 1.5f;
  float speedSwim = 1.f;
  float speedSwimBoost = 1.5f;
  float rotationSpeed = 1.f;
  float damage = 1.f;
  float jumpForce = 5.f;

  engine::EventList<> HealthChanged, SpeedChanged, RotationSpeedChanged, DamageChanged, JumpForceChanged, EnergyChanged,
      SpeedBoostChanged, SpeedSwimBoostChanged, SpeedSwimChanged;

  engine::Ref<engine::WaterVolume> water;
  float lastTimeEnergyUsing = 0.f;

  float Health() const { return health; }
  // Capped at the maximum; no lower bound. Reaching 0 or below faints the player (see
  // Fainted). A write that lowers the health is a hit from something else (see LastHit).
  void SetHealth(float value);
  float MaxHealth() const { return maxHealth; }
  // The current health is not clamped until it is next written.
  void SetMaxHealth(float value) { maxHealth = value; }
  float Energy() const { return energy; }
  // Kept within 0 … maximum.
  void SetEnergy(float value);
  float MaxEnergy() const { return maxEnergy; }
  void SetMaxEnergy(float value) { maxEnergy = value; }
  float Speed() const { return speed; }
  void SetSpeed(float value);
  float SpeedBoost() const { return speedBoost; }
  void SetSpeedBoost(float value);
  float SpeedSwim() const { return speedSwim; }
  void SetSpeedSwim(float value);
  float SpeedSwimBoost() const { return speedSwimBoost; }
  void SetSpeedSwimBoost(float value);
  float RotationSpeed() const { return rotationSpeed; }
  void SetRotationSpeed(float value);
  float Damage() const { return damage; }
  void SetDamage(float value);
  float JumpForce() const { return jumpForce; }
  void SetJumpForce(float value);

  // The starting values from authored content (the "stats" object of content/character.json):
  // members left out keep their value; a bad one throws Utils::ContentError naming the file
  // and field, and then nothing is changed.
  void ApplyTuning(const Utils::ContentNode& stats);
  // Reads the file and applies its "stats" object.
  void LoadTuning(const std::string& file);

  // What the last damage came from: an animal (named as the locale names one of its
  // species, "a wolf"), a car, or something else (a fall, a person, a hit without a damager).
  struct HitSource {
    enum class Kind { Other, Animal, Car };
    Kind kind = Kind::Other;
    std::string animal;  // for Kind::Animal; empty when the locale has no name for it
  };
  const HitSource& LastHit() const { return lastHit_; }
  // The line that says what made the player faint, from the last damage: "Fainted: a wolf
  // bit you", "Fainted: a car hit you", or the plain "You fainted".
  std::string FaintLine() const;

  // IDamageable: a positive damage remembers its damager as the last hit's source (see
  // LastHit); a negative damage heals (never above the maximum).
  void GetHit(IDamageable* damager, float damage) override;
  // Where the player is: the node of the current model (the body that walks, swims and is
  // teleported), taken through the component adapter; nullptr while there is no model. The
  // stats' own object stays where the player was spawned, so distances to the player are
  // measured to this node.
  engine::SceneNode* Position() override;
  bool IsDead() const override { return health <= 0.f; }
  // Whether the faint has been reported: health reached 0 or below through SetHealth or
  // GetHit (or stood there on the first frame) and the game state hub was told (CharDied). It is
  // reported once; further damage adds nothing until health is back above 0.
  bool Fainted() const { return fainted_; }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // After every health write: report the faint once, or take it back once health is above 0.
  void CheckFaint();
  bool fainted_ = false;
  HitSource lastHit_;
};

}  // namespace Thornquill::Game
