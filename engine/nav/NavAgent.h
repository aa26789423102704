#pragma once
// NavAgent: walks its object over the navigation surface towards a destination, avoiding
// other agents. The agent moves the object's node (unless UpdatePosition is off) and turns it
// towards where it walks. An agent that is not on the surface ignores every request (each
// call is a harmless no-op that reports failure where it returns something); Warp puts it on.
#include <glm/vec3.hpp>
#include <limits>

#include "engine/core/SceneComponent.h"

namespace engine {

class NavMesh;
namespace nav_detail {
struct NavImpl;
}

enum class NavAgentPath { None, Pending, Complete, Partial, Failed };

class NavAgent : public SceneComponent {
 public:
  // False when off the surface or when no surface point is near `target`.
  bool SetDestination(const glm::vec3& target);
  // The destination as snapped to the surface (the agent's position when it has none).
  glm::vec3 Destination() const;
  void ResetPath();

  float Speed() const { return speed_; }
  void SetSpeed(float metresPerSecond);
  float AngularSpeed() const { return angularSpeed_; }  // degrees per second
  void SetAngularSpeed(float degreesPerSecond);
  float Acceleration() const { return acceleration_; }
  void SetAcceleration(float metresPerSecond2);
  float StoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float metres);
  float Radius() const { return radius_; }
  void SetRadius(float metres);
  float Height() const { return height_; }
  void SetHeight(float metres);
  // 0 (none) … 3 (best) obstacle avoidance.
  int AvoidanceQuality() const { return avoidance_; }
  void SetAvoidanceQuality(int quality);

  // Distance still to walk along the path; infinity while it is not known (pending, off the
  // surface), 0 without a destination.
  float RemainingDistance() const;
  bool PathPending() const;
  bool HasPath() const;
  NavAgentPath PathState() const;
  glm::vec3 Velocity() const;
  glm::vec3 DesiredVelocity() const;
  // Where the agent is on the surface (the node follows it while UpdatePosition is on).
  glm::vec3 NextPosition() const;
  // The next few corners of the path ahead, nearest first.
  int CornerCount() const;
  glm::vec3 Corner(int i) const;
  bool LastCornerIsEnd() const;
  glm::vec3 SteeringTarget() const;

  bool UpdatePosition() const { return updatePosition_; }
  void SetUpdatePosition(bool on);
  bool UpdateRotation() const { return updateRotation_; }
  void SetUpdateRotation(bool on) { updateRotation_ = on; }
  // A stopped agent keeps its path but stands; clearing the flag walks on.
  bool IsStopped() const { return stopped_; }
  void SetStopped(bool stopped);
  bool IsOnNavMesh() const { return crowdIndex_ >= 0; }
  // Places the agent at the surface point nearest `position` (within a few metres), keeping
  // nothing of its path. False when no surface is near.
  bool Warp(const glm::vec3& position);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  friend struct nav_detail::NavImpl;
  friend class NavMesh;
  void ParamsChanged();

  float speed_ = 3.5f;
  float angularSpeed_ = 120.f;
  float acceleration_ = 8.f;
  float stoppingDistance_ = 0.f;
  float radius_ = 0.5f;
  float height_ = 2.f;
  int avoidance_ = 3;
  bool updatePosition_ = true;
  bool updateRotation_ = true;
  bool stopped_ = false;
  bool hasDestination_ = false;
  bool arrived_ = false;
  glm::vec3 destination_{0.f};
  int crowdIndex_ = -1;
  unsigned nodeVersion_ = ~0u;
  nav_detail::NavImpl* nav_ = nullptr;
};

}  // namespace engine
