#pragma once
// SceneComponent: the base of every behaviour in a scene. Override only the life points
// the component uses; the runtime calls them in this order:
//   OnCreate        once, when the object is first active (at once for an active object)
//   OnEnabled       each time the component becomes active and enabled (right after OnCreate)
//   OnFirstFrame    once, at the start of the first frame in which it is enabled,
//                   before its first OnPhysicsStep / OnFrame
//   OnPhysicsStep   each fixed physics step (0.02 s of game time)
//   OnFrame         each frame
//   OnAfterFrame    each frame, after every component's OnFrame
//   OnTriggerEnter / OnTriggerLeave / OnCollisionEnter   after the physics step
//   OnDisabled      each time it stops being active and enabled (its routines are stopped)
//   OnDestroyed     once, when destroyed (only if OnCreate ran)
//   OnApplicationQuit when the game quits
// Do not call SceneComponent::OnFrame / OnAfterFrame / OnPhysicsStep from an override: the
// base versions tell the runtime that the component does not need that call.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class SceneNode;
class Collider;
struct Collision;
class Runtime;

class SceneComponent : public Object {
 public:
  SceneComponent() = default;
  ~SceneComponent() override;

  SceneObject& Owner() const { return *owner_; }
  SceneNode& Node() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object that is active in the hierarchy, and not being destroyed.
  bool IsActiveAndEnabled() const { return running_; }
  bool HasStarted() const { return started_; }

  // Finds components on the same object / its children / its parents (see SceneObject).
  template <class T>
  T* FindComponent() const;
  template <class T>
  T* FindComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* FindComponentInParents() const;

  // Runs the routine at once until its first wait. Refused (with a warning) while the
  // component is not active and enabled.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId& id);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineId id) const;

  template <class T = SceneComponent>
  Ref<T> SelfRef() {
    return Ref<T>(static_cast<T*>(this));
  }

 protected:
  virtual void OnCreate() {}
  virtual void OnEnabled() {}
  virtual void OnFirstFrame() {}
  virtual void OnPhysicsStep();
  virtual void OnFrame();
  virtual void OnAfterFrame();
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerLeave(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  virtual void OnApplicationQuit() {}

 private:
  friend class Runtime;
  friend class SceneObject;
  friend class ComponentEvents;
  friend class RoutineScheduler;

  enum Wants : std::uint8_t { kWantsPhysics = 1, kWantsFrame = 2, kWantsAfterFrame = 4 };

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool running_ = false;  // OnEnabled called, OnDisabled not yet
  bool started_ = false;
  bool startQueued_ = false;
  bool destroying_ = false;
  bool destroyQueued_ = false;
  std::uint8_t wants_ = kWantsPhysics | kWantsFrame | kWantsAfterFrame;
  std::int32_t listIndex_[3] = {-1, -1, -1};
  std::vector<RoutineId> routines_;
};

// The physics layer delivers contacts through here (the life points are protected).
class ComponentEvents {
 public:
  static void TriggerEnter(SceneComponent& c, Collider& other) { c.OnTriggerEnter(other); }
  static void TriggerLeave(SceneComponent& c, Collider& other) { c.OnTriggerLeave(other); }
  static void CollisionEnter(SceneComponent& c, const Collision& col) { c.OnCollisionEnter(col); }
};

}  // namespace engine
