#pragma once
// The player's camera rig: a follow camera that stays above and behind its target and a
// free-look orbit camera driven by mouse, right stick or touch drags. Both keep out of walls
// through a sphere-cast or ray-cast callback (the physics world's, usually), and the follow
// camera asks a callback whether its target swims, so this module depends on neither physics
// nor locomotion. Both move their own object's node in OnAfterFrame, after everything else moved.
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine::camera {

// True when the ray from `origin` along unit `direction` hits something within
// `maxDistance`; `hitDistance` then holds the distance to the hit.
using RayCastFn =
    std::function<bool(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, float& hitDistance)>;

// True when a ball of `radius` moved from `origin` along unit `direction` touches something
// within `maxDistance`; `hitDistance` then holds how far its centre got.
using SphereCastFn = std::function<bool(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                        float maxDistance, float& hitDistance)>;
// True while `target` swims; `surfaceY` then holds the height of the water's surface.
using SwimQueryFn = std::function<bool(SceneObject& target, float& surfaceY)>;

// How far from `origin` along unit `direction` a camera may stand: `distance`, or less so that
// a ball of `radius` round it stays clear of the first thing the sphere cast finds, however
// close. Without a sphere cast, the ray cast is used (the camera stays `margin` in front of
// the wall); without either, `distance`.
float CollideBoom(const SphereCastFn& sphereCast, float radius, const RayCastFn& rayCast, const glm::vec3& origin,
                  const glm::vec3& direction, float distance, float margin);
// How far from `pivot` along unit `back` a camera may stand: `distance`, or less so that it
// stays `margin` in front of the first wall the ray cast finds, however close that is.
float CollideBoom(const RayCastFn& rayCast, const glm::vec3& pivot, const glm::vec3& back, float distance,
                  float margin);
// The unit direction a camera with this yaw and pitch (degrees; positive pitch looks down) looks along.
glm::vec3 LookDirection(float yawDegrees, float pitchDegrees);

// The player's look settings for every free-look camera of the runtime: a sensitivity that
// scales drags and stick turns, and an inverted vertical look (dragging or pushing up looks
// down instead of up).
class LookSettings : public RuntimeService {
 public:
  static constexpr float kMinSensitivity = 0.1f;
  static constexpr float kMaxSensitivity = 5.f;
  // The current runtime's settings (created on first use).
  static LookSettings& Get() { return Runtime::Current().Service<LookSettings>(); }
  float Sensitivity() const { return sensitivity_; }
  // Clamped to kMinSensitivity…kMaxSensitivity; a value that is not a number is ignored.
  void SetSensitivity(float s);
  bool InvertY() const { return invertY_; }
  void SetInvertY(bool on) { invertY_ = on; }

 private:
  float sensitivity_ = 1.f;
  bool invertY_ = false;
};

// Stands `distance` behind and above the point `height` over its target, `side` metres to the
// right, looking the way the target faces (so the animal shows a little of its flank). The
// boom is cast from the target's head (`headHeight`) to that place; anything solid in between
// pulls the camera in front of it at once, and it backs out again smoothly.
class FollowCamera : public SceneComponent {
 public:
  Ref<SceneObject> target;
  float distance = 4.5f;        // behind the pivot
  float height = 1.f;           // of the pivot above the target's origin
  float side = 0.45f;           // to the right of the target, seen from behind
  float pitch = 22.f;           // degrees, looking down
  float headHeight = 0.6f;      // where the boom is cast from, above the target's origin
  float followSharpness = 8.f;  // how quickly the yaw swings behind the target (1/s)
  float turnCarry = 360.f;      // degrees per second of the target's own turning followed at once
  float wallMargin = 0.25f;     // kept between the camera and a wall (ray casts)
  float castRadius = 0.3f;      // of the ball cast along the boom (sphere casts)
  float returnSpeed = 4.f;      // metres per second the boom grows back after a wall
  float swimPitch = 38.f;       // degrees, looking down while the target swims…
  float swimAboveWater = 2.5f;  // …from at least this high above the water
  float pitchSharpness = 4.f;   // how quickly the pitch changes between the two (1/s)
  RayCastFn rayCast;
  SphereCastFn sphereCast;  // used instead of the ray cast when set
  SwimQueryFn isSwimming;

  float Yaw() const { return yaw_; }
  float Pitch() const { return currentPitch_ < -90.f ? pitch : currentPitch_; }
  // How far the camera stands from the target's head along the boom, and how long the boom
  // is without walls.
  float CurrentDistance() const { return currentDistance_; }
  float FullDistance() const { return fullDistance_; }
  // Jumps straight behind the target (after a teleport or a scene start).
  void Snap();
  void Step(float deltaTime);

 protected:
  void OnEnabled() override;
  void OnAfterFrame() override;

 private:
  float yaw_ = 0.f;
  float currentDistance_ = -1.f;
  float fullDistance_ = 0.f;
  float currentPitch_ = -1000.f;  // below -90: not set yet
  float lastWant_ = 0.f;
  bool hasLastWant_ = false;
  void ResetSmoothing();
};

class OrbitCamera : public SceneComponent {
 public:
  Ref<SceneObject> target;
  float distance = 5.f;
  float minDistance = 1.5f;
  float maxDistance = 12.f;
  float height = 1.2f;
  float minPitch = -25.f;
  float maxPitch = 80.f;
  float dragDegreesPerPixel = 0.25f;    // mouse and touch drags
  float stickDegreesPerSecond = 150.f;  // right stick at full deflection
  float zoomStep = 0.8f;                // metres per zoom step
  float wallMargin = 0.25f;
  float castRadius = 0.3f;
  RayCastFn rayCast;
  SphereCastFn sphereCast;  // used instead of the ray cast when set

  // Inputs: a drag in pixels (x right, y down), a stick deflection (-1 … 1, y up), zoom steps
  // (positive: closer). Drags and the stick follow the runtime's LookSettings.
  void AddDrag(const glm::vec2& pixels);
  void SetStick(const glm::vec2& deflection) { stick_ = deflection; }
  void AddZoom(float steps);

  float Yaw() const { return yaw_; }
  float Pitch() const { return pitch_; }
  void SetAngles(float yawDegrees, float pitchDegrees);
  void Step(float deltaTime);

 protected:
  void OnEnabled() override;
  void OnAfterFrame() override;

 private:
  float yaw_ = 0.f, pitch_ = 15.f;
  glm::vec2 stick_{0.f};
};

// Switches between the two rigs on the same object: exactly one is enabled.
class CameraRig : public SceneComponent {
 public:
  enum class Mode { Follow, FreeLook };
  // Finds (or adds) both rigs on this object.
  FollowCamera& Follow();
  OrbitCamera& FreeLook();
  void SetTarget(SceneObject* target);
  void SetRayCast(RayCastFn rayCast);
  void SetSphereCast(SphereCastFn sphereCast);
  void SetMode(Mode mode);
  Mode CurrentMode() const { return mode_; }
  void Toggle() { SetMode(mode_ == Mode::Follow ? Mode::FreeLook : Mode::Follow); }

 protected:
  void OnCreate() override;

 private:
  Mode mode_ = Mode::Follow;
};

}  // namespace engine::camera
