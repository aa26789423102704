#include "engine/camera/CameraRig.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"

namespace engine::camera {

namespace {
float YawOf(const glm::vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }
}  // namespace

glm::vec3 LookDirection(float yawDegrees, float pitchDegrees) {
  const float y = glm::radians(yawDegrees), p = glm::radians(pitchDegrees);
  return {std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
}

float CollideBoom(const RayCastFn& rayCast, const glm::vec3& pivot, const glm::vec3& back, float distance,
                  float margin) {
  distance = std::max(distance, 0.f);
  if (!rayCast) return distance;
  float hit = 0.f;
  if (rayCast(pivot, back, distance + margin, hit) && std::isfinite(hit)) {
    // However close the wall, the camera stays on this side of it.
    return std::min(distance, std::max(0.f, hit - margin));
  }
  return distance;
}

float CollideBoom(const SphereCastFn& sphereCast, float radius, const RayCastFn& rayCast, const glm::vec3& origin,
                  const glm::vec3& direction, float distance, float margin) {
  if (!sphereCast || !std::isfinite(radius) || !(radius > 0.f))
    return CollideBoom(rayCast, origin, direction, distance, margin);
  distance = std::isfinite(distance) ? std::max(distance, 0.f) : 0.f;
  float hit = 0.f;
  if (distance > 0.f && sphereCast(origin, radius, direction, distance, hit) && std::isfinite(hit))
    return std::clamp(hit, 0.f, distance);
  return distance;
}

// --- FollowCamera ---------------------------------------------------------------------------

void FollowCamera::ResetSmoothing() {
  currentDistance_ = -1.f;
  currentPitch_ = -1000.f;
  hasLastWant_ = false;
}

void FollowCamera::OnEnabled() {
  // Carry on from where the camera is now, so switching rigs does not jump.
  ResetSmoothing();
  if (SceneObject* t = target.Get()) {
    const glm::vec3 fromTarget = t->Node().Position() - Node().Position();
    const float flat = glm::length(glm::vec2(fromTarget.x, fromTarget.z));
    if (flat > 1e-3f) {
      // The camera stands `side` to the right of the line it looks along.
      yaw_ = math::WrapDegrees(YawOf(fromTarget) + glm::degrees(std::atan2(side, flat)));
      const glm::vec3 toPivot = fromTarget + glm::vec3(0, height, 0);
      currentPitch_ = std::clamp(glm::degrees(std::atan2(-toPivot.y, flat)), -85.f, 85.f);
    } else {
      yaw_ = YawOf(t->Node().Forward());
    }
  }
}

void FollowCamera::Snap() {
  if (SceneObject* t = target.Get()) yaw_ = YawOf(t->Node().Forward());
  ResetSmoothing();
  Step(0.f);
}

void FollowCamera::Step(float dt) {
  SceneObject* t = target.Get();
  if (!t) return;
  dt = std::isfinite(dt) ? std::max(dt, 0.f) : 0.f;
  const bool jump = dt <= 0.f;
  const glm::vec3 f = t->Node().Forward();
  if (glm::length(glm::vec2(f.x, f.z)) > 1e-4f) {
    const float want = YawOf(f);
    // The target's own turning is followed at once (up to turnCarry), so a turn leaves no lag
    // behind; what is left (a sudden turn, a switch from free look) is closed smoothly.
    if (hasLastWant_ && !jump) {
      const float carry = std::max(0.f, turnCarry) * dt;
      yaw_ += std::clamp(math::WrapDegrees(want - lastWant_), -carry, carry);
    }
    lastWant_ = want;
    hasLastWant_ = true;
    const float k = jump ? 1.f : 1.f - std::exp(-std::max(0.f, followSharpness) * dt);
    yaw_ = math::WrapDegrees(yaw_ + math::WrapDegrees(want - yaw_) * k);
  }
  const glm::vec3 origin = t->Node().Position();
  const glm::vec3 pivot = origin + glm::vec3(0, height, 0);

  // Swimming, the camera looks down from high enough above the water to see the head at its surface.
  float wantPitch = pitch;
  float surface = 0.f;
  if (isSwimming && isSwimming(*t, surface) && std::isfinite(surface)) {
    wantPitch = std::max(pitch, swimPitch);
    if (distance > 1e-3f) {
      const float need = (surface + swimAboveWater - pivot.y) / distance;
      if (need >= 1.f)
        wantPitch = 85.f;
      else if (need > -1.f)
        wantPitch = std::max(wantPitch, glm::degrees(std::asin(need)));
    }
  }
  wantPitch = std::clamp(wantPitch, -85.f, 85.f);
  if (currentPitch_ < -90.f || jump)
    currentPitch_ = wantPitch;
  else
    currentPitch_ += (wantPitch - currentPitch_) * (1.f - std::exp(-std::max(0.f, pitchSharpness) * dt));

  const glm::vec3 look = LookDirection(yaw_, currentPitch_);
  const glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), LookDirection(yaw_, 0.f));  // the node's right
  const glm::vec3 wanted = pivot - look * std::max(distance, 0.f) + right * side;
  // The boom runs from the head, so whatever stands between the camera and the animal is seen.
  const glm::vec3 head = origin + glm::vec3(0, headHeight, 0);
  const glm::vec3 boom = wanted - head;
  fullDistance_ = glm::length(boom);
  const glm::vec3 dir = fullDistance_ > 1e-4f ? boom / fullDistance_ : -look;
  const float allowed = CollideBoom(sphereCast, castRadius, rayCast, head, dir, fullDistance_, wallMargin);
  // In front of a wall at once; back out again smoothly.
  if (currentDistance_ < 0.f || allowed < currentDistance_ || jump)
    currentDistance_ = allowed;
  else
    currentDistance_ = std::min(allowed, currentDistance_ + returnSpeed * dt);
  const glm::vec3 pos = head + dir * currentDistance_;
  if (!math::Finite(pos) || !math::Finite(look)) return;
  Node().SetPosition(pos);
  // Looking the way the boom looks, however far it is pulled in: the animal stays where it was on screen.
  Node().LookAt(pos + look);
}

void FollowCamera::OnAfterFrame() { Step(Time::UnscaledDeltaTime()); }

// --- OrbitCamera ----------------------------------------------------------------------------

void OrbitCamera::OnEnabled() {
  if (SceneObject* t = target.Get()) {
    const glm::vec3 pivot = t->Node().Position() + glm::vec3(0, height, 0);
    const glm::vec3 d = pivot - Node().Position();
    const float len = glm::length(d);
    if (len > 1e-3f) {
      yaw_ = YawOf(d);
      pitch_ = std::clamp(glm::degrees(std::asin(std::clamp(-d.y / len, -1.f, 1.f))), minPitch, maxPitch);
      distance = std::clamp(len, minDistance, maxDistance);
    }
  }
  stick_ = {};
}

void LookSettings::SetSensitivity(float s) {
  if (std::isfinite(s)) sensitivity_ = std::clamp(s, kMinSensitivity, kMaxSensitivity);
}

namespace {
// Sensitivity, and the sign of vertical look, from the runtime's look settings.
glm::vec2 LookScale() {
  auto* rt = Runtime::TryCurrent();
  const auto* look = rt ? rt->FindService<LookSettings>() : nullptr;
  if (!look) return {1.f, 1.f};
  return {look->Sensitivity(), look->InvertY() ? -look->Sensitivity() : look->Sensitivity()};
}
}  // namespace

void OrbitCamera::AddDrag(const glm::vec2& pixels) {
  if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y)) return;
  const glm::vec2 k = LookScale();
  SetAngles(yaw_ + pixels.x * k.x * dragDegreesPerPixel, pitch_ + pixels.y * k.y * dragDegreesPerPixel);
}

void OrbitCamera::AddZoom(float steps) {
  if (!std::isfinite(steps)) return;
  distance = std::clamp(distance - steps * zoomStep, minDistance, maxDistance);
}

void OrbitCamera::SetAngles(float yawDegrees, float pitchDegrees) {
  if (std::isfinite(yawDegrees)) yaw_ = math::WrapDegrees(yawDegrees);
  if (std::isfinite(pitchDegrees)) pitch_ = std::clamp(pitchDegrees, minPitch, maxPitch);
}

void OrbitCamera::Step(float dt) {
  dt = std::isfinite(dt) ? std::max(dt, 0.f) : 0.f;
  const glm::vec2 s = glm::clamp(stick_, glm::vec2(-1.f), glm::vec2(1.f)) * LookScale();
  SetAngles(yaw_ + s.x * stickDegreesPerSecond * dt, pitch_ - s.y * stickDegreesPerSecond * dt);
  SceneObject* t = target.Get();
  if (!t) return;
  const glm::vec3 pivot = t->Node().Position() + glm::vec3(0, height, 0);
  const glm::vec3 back = -LookDirection(yaw_, pitch_);
  const float d = CollideBoom(sphereCast, castRadius, rayCast, pivot, back,
                              std::clamp(distance, minDistance, maxDistance), wallMargin);
  const glm::vec3 pos = pivot + back * d;
  if (!math::Finite(pos)) return;
  Node().SetPosition(pos);
  Node().LookAt(pivot);
}

void OrbitCamera::OnAfterFrame() { Step(Time::UnscaledDeltaTime()); }

// --- CameraRig ------------------------------------------------------------------------------

void CameraRig::OnCreate() {
  Follow();
  FreeLook();
  SetMode(mode_);
}

FollowCamera& CameraRig::Follow() {
  if (auto* f = FindComponent<FollowCamera>()) return *f;
  return Owner().AddComponent<FollowCamera>();
}

OrbitCamera& CameraRig::FreeLook() {
  if (auto* o = FindComponent<OrbitCamera>()) return *o;
  auto& o = Owner().AddComponent<OrbitCamera>();
  o.SetEnabled(mode_ == Mode::FreeLook);
  return o;
}

void CameraRig::SetTarget(SceneObject* t) {
  Follow().target = Ref<SceneObject>(t);
  FreeLook().target = Ref<SceneObject>(t);
}

void CameraRig::SetRayCast(RayCastFn rayCast) {
  Follow().rayCast = rayCast;
  FreeLook().rayCast = std::move(rayCast);
}

void CameraRig::SetSphereCast(SphereCastFn sphereCast) {
  Follow().sphereCast = sphereCast;
  FreeLook().sphereCast = std::move(sphereCast);
}

void CameraRig::SetMode(Mode mode) {
  mode_ = mode;
  // Disable first so the enabled one starts from the camera's current place.
  if (mode == Mode::Follow) {
    FreeLook().SetEnabled(false);
    Follow().SetEnabled(true);
  } else {
    Follow().SetEnabled(false);
    FreeLook().SetEnabled(true);
  }
}

}  // namespace engine::camera
