#pragma once
// AnimalAIControl: steers an animal toward a target by writing its AnimalInput, for animals
// that game code sends somewhere (race contestants, the leader of a follow run, the
// family). Put it next to the AnimalLocomotion and AnimalInput; while it is enabled and has a
// target it owns the input's movement commands. The target is a scene object (followed as
// it moves) or a fixed point. A path source, when given, supplies the point to head for
// next (the next corner of a navigation path); without one the animal heads straight at
// the target.
#include <functional>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {

class AnimalLocomotion;
class AnimalInput;
class SceneObject;

class AnimalAIControl : public SceneComponent {
 public:
  // Within this horizontal distance of the target the animal stops (arrived).
  float stoppingDistance = 0.6f;
  // Closer than this it walks, closer than `trotDistance` it trots, farther it runs.
  float walkDistance = 2.f;
  float trotDistance = 5.f;
  // Sprint instead of run when far away.
  bool sprintWhenFar = false;
  float sprintDistance = 12.f;
  // Jump when blocked by something the animal cannot step over.
  bool jumpWhenBlocked = true;

  void SetTarget(SceneObject* target);
  void SetTargetPoint(const glm::vec3& point);
  void ClearTarget();
  bool HasTarget() const;
  // The target's position now (empty without a target, or once the target object is gone).
  std::optional<glm::vec3> TargetPosition() const;
  // Returns the point to head for next, or nothing to head straight at the target.
  void SetPathSource(std::function<std::optional<glm::vec3>()> source) { pathSource_ = std::move(source); }

  bool Arrived() const { return arrived_; }
  float DistanceToTarget() const { return distance_; }
  // Raised once each time the animal comes within the stopping distance of its target.
  EventList<> OnArrived;

  // Writes the movement commands for this physics step; the locomotion controller calls it
  // before it reads its input.
  void Steer(AnimalLocomotion& animal, AnimalInput& input);

 protected:
  void OnDisabled() override;

 private:
  Ref<SceneObject> target_;
  bool hasPoint_ = false;
  glm::vec3 point_{0.f};
  std::function<std::optional<glm::vec3>()> pathSource_;
  bool arrived_ = false;
  float distance_ = 0.f;
  float blockedTime_ = 0.f;
  bool wroteInput_ = false;
  Ref<AnimalInput> lastInput_;
};

}  // namespace engine
