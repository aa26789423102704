#pragma once
// A trigger that knocks "Destructible" props flying and scores for each blow; what it knocked
// goes back where it stood when the trigger goes (the end of the mission).
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class RigidBody;
}

namespace Thornquill::Game {

class QuestDestroyerTrigger : public engine::SceneComponent {
 public:
  static constexpr const char* interractionTag = "Destructible";
  static constexpr float kAddedMass = 50.f;
  static constexpr float kRestDelay = 3.f;
  static constexpr int kScore = 3;
  static inline const std::array<const char*, 4> Sounds = {"boom1", "boom1", "boom3", "boom3"};

  struct GoEntry {
    engine::Ref<engine::SceneObject> go;
    glm::vec3 position{0.f};
    glm::quat quat{1.f, 0.f, 0.f, 0.f};
    engine::Ref<engine::RigidBody> addedBody;  // the body this trigger gave it, if any
    std::uint64_t lastStep = 0;                // the physics step of its last blow
  };

  float explosionForce = 400.f;
  std::vector<GoEntry> goEntries;

 protected:
  void OnPhysicsStep() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDisabled() override;
  // Puts every knocked prop back; `poseFirst` restores the pose before taking the body.
  void Restore(bool poseFirst);

 private:
  engine::Routine Rest(engine::Ref<engine::RigidBody> body, std::size_t entry);
  std::uint64_t step_ = 1;
};

// The same outside missions.
class Destroyer : public QuestDestroyerTrigger {
 protected:
  void OnDisabled() override;
};

}  // namespace Thornquill::Game
