/*
 * Turns a target, either a scene object or a fixed point, into movement commands in an animal's
 * input, one physics step at a time. The setters store the target and reopen arrival; Steer then
 * measures the horizontal distance and either halts the animal or writes a direction, a pace and
 * perhaps a jump. The flag wroteInput_ records that the input holds commands from here, so losing
 * the target or being disabled brings it to rest once.
 */
#include "engine/locomotion/AnimalAIControl.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/AnimalLocomotion.h"

namespace engine {

void AnimalAIControl::SetTarget(SceneObject* target) {
  target_ = Ref<SceneObject>(target);
  hasPoint_ = false;
  arrived_ = false;
}

void AnimalAIControl::SetTargetPoint(const glm::vec3& point) {
  // A NaN or infinity in one coordinate makes the sum non-finite, so this one test refuses the
  // point and the previous target stays.
  if (!std::isfinite(point.x + point.y + point.z)) return;
  target_.Reset();
  point_ = point;
  hasPoint_ = true;
  arrived_ = false;
}

void AnimalAIControl::ClearTarget() {
  target_.Reset();
  hasPoint_ = false;
  arrived_ = false;
}

bool AnimalAIControl::HasTarget() const { return TargetPosition().has_value(); }

std::optional<glm::vec3> AnimalAIControl::TargetPosition() const {
  if (hasPoint_) return point_;
  if (SceneObject* t = target_.Get()) return t->Node().Position();
  return std::nullopt;
}

namespace {
void Halt(AnimalInput& in) {
  in.horizontal = in.vertical = 0.f;
  in.shift = false;
  in.jump = false;
}
}  // namespace

void AnimalAIControl::Steer(AnimalLocomotion& animal, AnimalInput& in) {
  lastInput_ = Ref<AnimalInput>(&in);
  const std::optional<glm::vec3> target = TargetPosition();
  if (!target) {
    // The target is gone (or was never given): stand, once, and leave the input alone after.
    if (wroteInput_) Halt(in);
    wroteInput_ = false;
    arrived_ = false;
    blockedTime_ = 0.f;
    return;
  }
  wroteInput_ = true;
  const glm::vec3 pos = animal.FeetPosition();
  const glm::vec2 toTarget(target->x - pos.x, target->z - pos.z);
  distance_ = glm::length(toTarget);
  // Once there it stays until the target moves clearly away (no shuffling at the edge).
  const float stop = std::max(stoppingDistance, 0.05f);
  // With a stop of 0.6 the animal arrives at 0.6 and counts as arrived out to 0.9; only past that
  // does it set off again.
  if (distance_ <= stop || (arrived_ && distance_ <= stop * 1.5f)) {
    Halt(in);
    blockedTime_ = 0.f;
    if (!arrived_) {
      arrived_ = true;
      OnArrived.Invoke();
    }
    return;
  }
  arrived_ = false;

  glm::vec2 dir = toTarget / distance_;
  if (pathSource_) {
    if (std::optional<glm::vec3> next = pathSource_()) {
      const glm::vec2 d(next->x - pos.x, next->z - pos.z);
      // A path point right under the feet gives no usable direction, so the straight heading
      // stays.
      if (glm::length(d) > 1e-3f) dir = glm::normalize(d);
    }
  }
  const float magnitude = distance_ < walkDistance ? 0.3f : distance_ < trotDistance ? 0.6f : 1.f;
  in.space = InputSpace::Camera;
  in.cameraYaw = 0.f;
  in.horizontal = dir.x * magnitude;
  in.vertical = dir.y * magnitude;
  in.shift = sprintWhenFar && distance_ > sprintDistance;

  // Pushing on the ground but not getting anywhere: something is in the way.
  in.jump = false;
  if (jumpWhenBlocked && animal.IsGrounded() && animal.CurrentState() == LocomotionState::Move &&
      animal.PlanarSpeed() < 0.15f * animal.GaitSpeed(animal.CurrentGait())) {
    blockedTime_ += Time::FixedDeltaTime();
    // The count must run unbroken for half a second, because a step that is not blocked sets it
    // back to zero.
    if (blockedTime_ > 0.5f) {
      in.jump = true;
      blockedTime_ = 0.f;
    }
  } else {
    blockedTime_ = 0.f;
  }
}

void AnimalAIControl::OnDisabled() {
  if (wroteInput_)
    if (AnimalInput* in = lastInput_.Get()) Halt(*in);
  wroteInput_ = false;
  arrived_ = false;
}

}  // namespace engine
