#pragma once
// LocomotionComponentInfo: the component adapter of a character moved by the animal
// locomotion controller (the player's animal). Besides the model's parts it finds the
// character's body, points the follow and free-look cameras at it, passes on the hits of
// the model's attack trigger, and plays the bite and jump sounds on the controller's
// events. An exchanged model takes the place where the old one stood.
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "thornquill/Game/Character/CharacterComponentInfo.h"

namespace engine {
class RigidBody;
class AnimalLocomotion;
namespace camera {
class FollowCamera;
class OrbitCamera;
}  // namespace camera
}  // namespace engine

namespace Thornquill::Game {

class AttackTrigger;
class IDamageable;

class LocomotionComponentInfo : public CharacterComponentInfo {
 public:
  static constexpr const char* kJumpSound = "jump";
  static constexpr std::array<const char*, 3> kAttackSounds = {"hit1", "hit2", "hit3"};

  engine::Ref<engine::RigidBody> rigidBody;
  engine::Ref<engine::camera::FollowCamera> playerCamera;
  // Taken from the follow camera's object when not set.
  engine::Ref<engine::camera::OrbitCamera> freeCam;
  engine::Ref<AttackTrigger> damagerTrigger;
  glm::vec3 cachedPos{0.f};
  glm::quat cachedRot{1.f, 0.f, 0.f, 0.f};
  // Each thing the model's attack trigger hit.
  engine::EventList<IDamageable*> Attacked;
  // A bite turns the animal toward the nearest thing that can be hurt (living ones first) whose collider
  // comes within `biteReach` metres of the animal's body, inside ±`biteConeHalfAngle`
  // degrees of its facing; nothing outside that cone draws it round.
  float biteReach = 1.5f;
  float biteConeHalfAngle = 30.f;
  // What a bite now would turn to (nullptr: nothing in reach and in the cone).
  IDamageable* BiteTarget() const;

  void GetCharComponents(engine::SceneNode& tr) override;
  void ChangeCharacter(std::string_view character, int instantiateOnLayer, const std::string& tag) override;
  void ChangeLayer(int instantiateOnLayer) override;
  void ChangeCharacter(std::string_view character) override;
  void Initialize() override;
  void DeleteOldCharacter() override;

 protected:
  // This adapter does not take the water level.
  void OnCreate() override {}
  void OnDestroyed() override;
  void BeforeOldModelDeleted() override;
  void PlaceNewModel(engine::SceneNode& model) override;

 private:
  void Unsubscribe();
  void AimBite();
  IDamageable* FindBiteTarget(glm::vec3& at) const;
  engine::EventToken triggerToken_;
  engine::EventToken attackToken_;
  engine::EventToken jumpToken_;
  engine::Ref<engine::AnimalLocomotion> animal_;
};

}  // namespace Thornquill::Game
