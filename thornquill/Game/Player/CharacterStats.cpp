/*
 * Holds the player's values, with setters that store a value and then raise its event. SetHealth
 * and GetHit both write health, raise HealthChanged and end in CheckFaint, which reports a faint
 * to the hub; lastHit_ carries the cause from the hit to FaintLine. Tuning writes the fields
 * directly, without events. Each frame also restores energy and lifts a body that has sunk too
 * deep.
 */
#include "thornquill/Game/Player/CharacterStats.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Sound/SoundController.h"
#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Game {

void CharacterStats::OnCreate() { water = engine::Runtime::Current().FindFirst<engine::WaterVolume>(); }

// A player whose health already stands at 0 or below when the scene starts faints at once.
void CharacterStats::OnFirstFrame() { CheckFaint(); }

void CharacterStats::SetHealth(float value) {
  // A drop through this setter has no known damager, so the old source is cleared; otherwise
  // FaintLine could blame an earlier animal or car. Healing keeps the source.
  if (value < health) lastHit_ = {};
  health = std::min(value, maxHealth);
  HealthChanged.Invoke();
  CheckFaint();
}

void CharacterStats::CheckFaint() {
  if (health > 0.f) {
    fainted_ = false;
    return;
  }
  if (fainted_) return;
  // Set before the hub is called, so a health write made during CharDied cannot report the same
  // faint again.
  fainted_ = true;
  if (GameState* hub = GameState::instance.Get()) hub->CharDied();
}

void CharacterStats::SetEnergy(float value) {
  // The inner max keeps the bounds in order, which std::clamp requires: a maxEnergy of -5 gives
  // the range 0 to 0.
  energy = std::clamp(value, 0.f, std::max(0.f, maxEnergy));
  EnergyChanged.Invoke();
}

void CharacterStats::SetSpeed(float value) {
  speed = value;
  SpeedChanged.Invoke();
}
void CharacterStats::SetSpeedBoost(float value) {
  speedBoost = value;
  SpeedBoostChanged.Invoke();
}
void CharacterStats::SetSpeedSwim(float value) {
  speedSwim = value;
  SpeedSwimChanged.Invoke();
}
void CharacterStats::SetSpeedSwimBoost(float value) {
  speedSwimBoost = value;
  SpeedSwimBoostChanged.Invoke();
}
void CharacterStats::SetRotationSpeed(float value) {
  rotationSpeed = value;
  RotationSpeedChanged.Invoke();
}
void CharacterStats::SetDamage(float value) {
  damage = value;
  DamageChanged.Invoke();
}
void CharacterStats::SetJumpForce(float value) {
  jumpForce = value;
  JumpForceChanged.Invoke();
}

std::string CharacterStats::FaintLine() const {
  auto& loc = engine::Localization::Get();
  switch (lastHit_.kind) {
    case HitSource::Kind::Animal:
      // An animal without a name leaves the switch and gets the plain line, as other sources do.
      if (!lastHit_.animal.empty()) return loc.Format("uiFaintedBitBy", {lastHit_.animal});
      break;
    case HitSource::Kind::Car:
      return loc.Text("uiFaintedCar");
    case HitSource::Kind::Other:
      break;
  }
  return loc.Text("uiFainted");
}

void CharacterStats::GetHit(IDamageable* damager, float hit) {
  // The source is recorded before CheckFaint, so it is current when the hub hears of the faint.
  // Zero damage and healing leave the earlier source in place.
  if (hit > 0.f) {
    lastHit_ = {};
    if (auto* animal = dynamic_cast<AnimalBotBase*>(damager)) {
      lastHit_.kind = HitSource::Kind::Animal;
      lastHit_.animal = animal->DisplayName();
    } else if (dynamic_cast<Car*>(damager)) {
      lastHit_.kind = HitSource::Kind::Car;
    }
  }
  // Written directly because SetHealth would clear the source just recorded. With health 18 of 20,
  // a hit of -5 gives 23, capped to 20.
  health = std::min(health - hit, maxHealth);
  HealthChanged.Invoke();
  CheckFaint();
  if (auto* snd = Sound::SoundController::Instance())
    snd->Play(kGetHitSnd, engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
}

void CharacterStats::ApplyTuning(const Utils::ContentNode& node) {
  constexpr float kMax = 1e6f;
  if (!node.Json().is_object()) node.Fail("expected an object");
  auto read = [&](const char* key, float current) {
    if (auto v = node.Optional(key)) return v->Float(0.f, kMax);
    return current;
  };
  // Read everything first: a bad value leaves the stats as they were.
  const float values[] = {read("health", health),
                          read("maxHealth", maxHealth),
                          read("energy", energy),
                          read("maxEnergy", maxEnergy),
                          read("speed", speed),
                          read("speedBoost", speedBoost),
                          read("speedSwim", speedSwim),
                          read("speedSwimBoost", speedSwimBoost),
                          read("rotationSpeed", rotationSpeed),
                          read("damage", damage),
                          read("jumpForce", jumpForce)};
  // Checked on the merged values: a file that sets only health to 30 fails while maxHealth is
  // still 20.
  if (values[0] > values[1]) node.Fail("health is above maxHealth");
  if (values[2] > values[3]) node.Fail("energy is above maxEnergy");
  // Nothing can fail from here on, so the stats change together or not at all. No event is raised
  // and no faint check runs.
  health = values[0];
  maxHealth = values[1];
  energy = values[2];
  maxEnergy = values[3];
  speed = values[4];
  speedBoost = values[5];
  speedSwim = values[6];
  speedSwimBoost = values[7];
  rotationSpeed = values[8];
  damage = values[9];
  jumpForce = values[10];
}

void CharacterStats::LoadTuning(const std::string& file) {
  const nlohmann::json doc = Utils::ContentNode::ParseFile(file);
  const std::string name = std::filesystem::path(file).filename().string();
  Utils::ContentNode root(doc, name, "");
  ApplyTuning(root["stats"]);
}

engine::SceneNode* CharacterStats::Position() { return componentInfo ? componentInfo->ModelTransform() : nullptr; }

void CharacterStats::OnFrame() {
  const float dt = engine::Time::DeltaTime();
  lastTimeEnergyUsing += dt;
  // Scaled by frame time: a frame of 0.02 seconds adds 0.05 energy. SetEnergy caps the sum and
  // raises EnergyChanged even when energy is already full.
  if (lastTimeEnergyUsing > kRegenDelay) SetEnergy(energy + kRegenPerSecond * dt);

  engine::SceneNode* model = Position();
  engine::WaterVolume* pond = water.Get();
  if (!model || !pond) return;
  const glm::vec3 p = model->Position();
  const float surface = pond->SurfaceHeight();
  // Only under the water itself: ground elsewhere may well lie lower than the pond.
  if (p.y < surface - kMaxDepth && pond->ContainsBelowSurface(p)) {
    // Only the height changes. With the surface at 10, a body at 8.5 is put back at 10, while one
    // at 9.5 is left to swim.
    const glm::vec3 up(p.x, surface, p.z);
    if (auto* body = model->Owner().FindComponent<engine::RigidBody>(); body && body->InWorld())
      body->MovePosition(up);
    else
      model->SetPosition(up);
  }
}

}  // namespace Thornquill::Game
