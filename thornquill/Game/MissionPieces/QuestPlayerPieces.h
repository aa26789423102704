#pragma once
// The mission pieces that change the player's animal for the length of a mission: where it
// starts, what it carries or pulls, how it jumps, where a portal sends it, an energy refill.
// Each one undoes on being disabled what it changed, except the moves and the refill.
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"
#include "thornquill/Game/Missions/ArrowTarget.h"

namespace engine {
class AnimalLocomotion;
class Joint;
class RigidBody;
}  // namespace engine

namespace Thornquill::Game {
class LocomotionComponentInfo;
class PopupController;
}  // namespace Thornquill::Game
namespace Thornquill::Data {
class UpgradeData;
}
namespace Thornquill::Skills {
class SkillData;
}

namespace Thornquill::Data::Levels {

// Puts the player's animal here when the mission starts.
class QuestComponentStartPosition : public engine::SceneComponent {
 protected:
  void OnEnabled() override;
};

// A piece that rides on the player's animal: it leaves its template for a node of the
// animal, and goes away with the mission's objects (it watches the template it came from).
class PlayerRider : public engine::SceneComponent {
 public:
  engine::Ref<engine::SceneObject> home;  // the template's root object

 protected:
  void Mount(engine::SceneNode& on, const glm::vec3& localPosition);
  void OnFrame() override;

 private:
  bool watchHome_ = false;
};

// Rides just before the player; its "Destroyer" trigger knocks the mission's items over.
class QuestDestroyer : public PlayerRider {
 public:
  static constexpr glm::vec3 kOffset{0.f, 0.f, 0.75f};

 protected:
  void OnEnabled() override;
};

// A bucket on the animal's back.
class QuestBucket : public PlayerRider {
 public:
  static constexpr glm::vec3 kOffset{0.f, -0.164f, 0.f};
  engine::Ref<engine::SceneObject> playerTr;

 protected:
  void OnEnabled() override;
  void OnFrame() override;
};

// A cart the animal pulls, hitched at its hips.
class QuestCart : public engine::SceneComponent {
 public:
  engine::Ref<engine::Joint> joint;  // on the cart
  glm::vec3 connectedAnchor{0.f, 0.7f, 0.32f};
  bool hitchToPelvis = true;  // the pelvis node, when the animal has one, instead of connectedAnchor
  float hitchLength = 1.1f;   // the cart starts this far behind the animal
  engine::Ref<engine::RigidBody> playerRb;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  engine::Routine Release();
  bool madeKinematic_ = false;
};

// A balloon whose string the animal holds in its mouth: the animal turns nearly weightless
// and floats a little above the ground (or the water) below it, where the stick still
// steers it; let go, it drifts to a stop. The balloon pulls upward on its string.
class QuestBalloon : public engine::SceneComponent {
 public:
  static constexpr float kFloatingMass = 0.05f;
  static constexpr float kFloatHeight = 1.f;  // the feet above what lies below, m
  static constexpr float kBob = 0.1f;         // and up and down by this, m
  static constexpr float kRiseSpeed = 1.5f;   // m/s at most, up or down
  static constexpr float kRiseAcceleration = 6.f;
  static constexpr float kAirAcceleration = 6.f;  // the stick's grip in the air while floating, m/s²
  static constexpr float kAirDrag = 0.6f;         // 1/s: a drifting animal slows down
  static constexpr float kBalloonLift = 6.f;      // m/s² upward on the balloon
  engine::Ref<engine::Joint> joint;               // on the balloon
  engine::Ref<engine::SceneObject> line;          // the string: a thin stretched mesh
  engine::Ref<engine::SceneObject> lineStart;     // the string's top end on the balloon
  std::array<glm::vec3, 2> linePoints{};
  engine::Ref<engine::RigidBody> playerRb;
  float playerInitialMass = 0.f;
  engine::Ref<engine::SceneObject> tongueTr;

 protected:
  void OnEnabled() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnDisabled() override;

 private:
  engine::Routine Release();
  // The height of what lies below the feet: the ground, or the water over it.
  float FloatBase(const glm::vec3& feet) const;
  bool madeKinematic_ = false;
  bool massChanged_ = false;
  engine::Ref<engine::AnimalLocomotion> locomotion_;
  float initialAirAcceleration_ = 0.f;
  bool airChanged_ = false;
  float floatTime_ = 0.f;
  float riseSpeed_ = 0.f;
};

// Keeps its object at an offset from the player (on the player's own axes) that depends on
// the animal's size, turned as the player is turned.
class QuestObjectPlayerFollower : public engine::SceneComponent {
 public:
  glm::vec3 offset{0.f, 1.f, 1.f};      // size below 0.81
  glm::vec3 offset09{0.f, 1.1f, 1.1f};  // below 0.91
  glm::vec3 offset10{0.f, 1.2f, 1.2f};  // below 1.01
  engine::Ref<Game::LocomotionComponentInfo> playerInfo;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
};

// Very high jumps and a slow fall for the mission.
class QuestSuperJump : public engine::SceneComponent {
 public:
  static constexpr float kJump = 13.f;
  static constexpr float kMaxFall = 6.f;
  Data::UpgradeData* upgrades = nullptr;
  Skills::SkillData* skillData = nullptr;
  engine::Ref<Game::LocomotionComponentInfo> componentInfo;
  float initialJump = 1.f;
  engine::Ref<engine::RigidBody> rb;

  void SetSuperJump();

 protected:
  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void OnDisabled() override;

 private:
  bool subscribed_ = false;
  engine::EventToken upgradedToken_, addedToken_, removedToken_, infoToken_;
  Skills::SkillData* listSource_ = nullptr;
};

// A portal: entering it sends the animal to `placeToTeleportTo`; winning the mission sends it
// back here.
class QuestTeleportTo : public engine::SceneComponent, public IArrowTarget {
 public:
  engine::Ref<engine::SceneObject> placeToTeleportTo;
  float distanceDrawArrow = 7.f;
  bool isActive = true;

  void TeleportationTo(engine::SceneNode& place);
  void TeleportBack();

  engine::SceneNode& GetTransform() override { return Node(); }
  bool IsActive() const override { return isActive; }
  void SetActive(bool active) override { isActive = active; }
  float DistDrawArrow() const override { return distanceDrawArrow; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;

 private:
  engine::EventToken winToken_;
  bool subscribed_ = false;
  // Sent back onto the portal: it sends nobody away again until the animal has stepped off.
  bool returned_ = false;
  PlayerPresence presence_;
};

// Fills the player's energy once.
class RestoreEnergy : public engine::SceneComponent {
 public:
  static constexpr const char* PLAYER_TAG = "Player";
  engine::Ref<Game::PopupController> popup;

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Moves the player's animal (its body when it has one) and its navigation agent.
void MovePlayer(const glm::vec3& position, const glm::quat& rotation);

}  // namespace Thornquill::Data::Levels
