#include "engine/locomotion/AnimalLocomotion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include "engine/anim/AnimatorDefinition.h"
#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locomotion/AnimalAIControl.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

namespace {

constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
// How often (in physics steps) the controller looks again for its parts and its size.
constexpr int kRefreshSteps = 25;

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float d = math::WrapDegrees(target - current);
  if (std::abs(d) <= maxDelta) return math::WrapDegrees(target);
  return math::WrapDegrees(current + (d > 0.f ? maxDelta : -maxDelta));
}

glm::vec2 MoveTowards(const glm::vec2& current, const glm::vec2& target, float maxDelta) {
  const glm::vec2 d = target - current;
  const float len = glm::length(d);
  if (len <= maxDelta || len < 1e-6f) return target;
  return current + d / len * maxDelta;
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Animator parameters the controller feeds, when the animator's definition has them with
// the kind given here.
struct AnimParam {
  const char* name;
  AnimParamKind kind;
};
enum AnimParamIndex {
  kSpeed, kGait, kTurn, kGrounded, kInAir, kSwim, kJumpTrigger, kAttackTrigger, kAttackIndex, kAction, kActionId,
  kState, kGaitSpeed, kParamCount
};
constexpr AnimParam kParams[kParamCount] = {
    {"Speed", AnimParamKind::Float},     {"Gait", AnimParamKind::Int},
    {"Turn", AnimParamKind::Float},      {"Grounded", AnimParamKind::Bool},
    {"InAir", AnimParamKind::Bool},      {"Swim", AnimParamKind::Bool},
    {"Jump", AnimParamKind::Trigger},    {"Attack", AnimParamKind::Trigger},
    {"AttackIndex", AnimParamKind::Int}, {"Action", AnimParamKind::Bool},
    {"ActionId", AnimParamKind::Int},    {"State", AnimParamKind::Int},
    {"GaitSpeed", AnimParamKind::Float},
};
const int* ParamIds() {
  static const auto ids = [] {
    std::array<int, kParamCount> a{};
    for (int i = 0; i < kParamCount; ++i) a[static_cast<std::size_t>(i)] = AnimNameId(kParams[i].name);
    return a;
  }();
  return ids.data();
}

}  // namespace

const char* LocomotionStateName(LocomotionState s) {
  switch (s) {
    case LocomotionState::Idle: return "Idle";
    case LocomotionState::Move: return "Move";
    case LocomotionState::Jump: return "Jump";
    case LocomotionState::Fall: return "Fall";
    case LocomotionState::Swim: return "Swim";
    case LocomotionState::Attack: return "Attack";
    case LocomotionState::Action: return "Action";
  }
  return "?";
}

const char* GaitName(Gait g) {
  switch (g) {
    case Gait::Stand: return "Stand";
    case Gait::Walk: return "Walk";
    case Gait::Trot: return "Trot";
    case Gait::Run: return "Run";
    case Gait::Sprint: return "Sprint";
  }
  return "?";
}

AnimalLocomotion::AnimalLocomotion() = default;

AnimalLocomotion::~AnimalLocomotion() = default;

// ---- set-up -------------------------------------------------------------------------------

void AnimalLocomotion::OnCreate() {
  const glm::vec3 f = Node().Forward();
  if (std::abs(f.x) + std::abs(f.z) > 1e-4f) yaw_ = glm::degrees(std::atan2(f.x, f.z));
}

void AnimalLocomotion::OnFirstFrame() {
  Setup();
  attackVolumesOn_ = false;
  RefreshAttackVolumes();
}

bool AnimalLocomotion::Setup() {
  if (!body_) {
    body_ = Ref<RigidBody>(FindComponent<RigidBody>());
    if (!body_) {
      if (!warnedNoBody_) {
        Log::Error("\"{}\": the animal's locomotion needs a RigidBody on the same object", Owner().Name());
        warnedNoBody_ = true;
      }
      return false;
    }
    RigidBody& b = *body_;
    // The controller turns the body itself: the world must not tip or spin it. Friction is
    // off so walls and kerb edges do not grab it; the controller brakes the body instead.
    b.SetConstraints(b.Constraints() | BodyConstraints::FreezeRotation);
    b.SetFriction(0.f);
    b.SetAngularVelocity(glm::vec3(0.f));
    setupDone_ = false;
  }
  if (!setupDone_) {
    setupDone_ = true;
    RefreshShape();
    body_->MoveRotation(YawRotation());
  }
  if (!input_) input_ = Ref<AnimalInput>(FindComponent<AnimalInput>());
  if (!ai_) ai_ = Ref<AnimalAIControl>(FindComponent<AnimalAIControl>());
  return true;
}

void AnimalLocomotion::RefreshShape() {
  RigidBody* body = body_.Get();
  Collider* shape = nullptr;
  for (Collider* c : Owner().FindComponentsInChildren<Collider>()) {
    if (c->IsTrigger() || !c->Enabled()) continue;
    if (body && c->InWorld() && c->AttachedRigidBody() != body) continue;
    if (dynamic_cast<CapsuleCollider*>(c) || dynamic_cast<SphereCollider*>(c)) {
      shape = c;
      break;
    }
  }
  if (!shape) return;  // keep the last (or default) size
  const SceneNode& n = shape->Node();
  const glm::vec3 sc = glm::abs(n.LossyScale());
  if (auto* cap = dynamic_cast<CapsuleCollider*>(shape)) {
    radius_ = std::max(cap->Radius() * std::max(sc.x, sc.z), 1e-3f);
    halfHeight_ = std::max(0.5f * cap->Height() * sc.y, radius_);
  } else if (auto* sp = dynamic_cast<SphereCollider*>(shape)) {
    radius_ = std::max(sp->Radius() * std::max({sc.x, sc.y, sc.z}), 1e-3f);
    halfHeight_ = radius_;
  }
  const glm::vec3 worldCenter = n.TransformPoint(shape->Center());
  localCenter_ = glm::inverse(YawRotation()) * (worldCenter - Node().Position());
}

glm::quat AnimalLocomotion::YawRotation() const { return glm::angleAxis(glm::radians(yaw_), kUp); }

void AnimalLocomotion::SetYaw(float degrees) {
  if (!math::Finite(degrees)) return;
  yaw_ = math::WrapDegrees(degrees);
  if (body_ && body_->InWorld()) body_->MoveRotation(YawRotation());
  else Node().SetRotation(YawRotation());
}

glm::vec3 AnimalLocomotion::FeetPosition() const {
  const glm::vec3 pos = body_ && body_->InWorld() ? body_->Position() : Node().Position();
  return pos + YawRotation() * localCenter_ - kUp * halfHeight_;
}

float AnimalLocomotion::PlanarSpeed() const {
  if (!body_) return 0.f;
  const glm::vec3 v = body_->Velocity();
  return std::sqrt(v.x * v.x + v.z * v.z);
}

float AnimalLocomotion::GaitSpeed(Gait g) const {
  switch (g) {
    case Gait::Stand: return 0.f;
    case Gait::Walk: return settings.walkSpeed * gaitAnimSpeed_;
    case Gait::Trot: return settings.trotSpeed * gaitAnimSpeed_;
    case Gait::Run: return settings.runSpeed * gaitAnimSpeed_;
    case Gait::Sprint: return settings.runSpeed * gaitAnimSpeed_ * settings.sprintMultiplier;
  }
  return 0.f;
}

void AnimalLocomotion::SetJumpHeightMultiplier(float m) {
  if (!math::Finite(m)) return;
  jumpMultiplier_ = std::max(m, 0.f);
}

void AnimalLocomotion::SetGaitAnimationSpeed(float s) {
  if (!math::Finite(s)) return;
  gaitAnimSpeed_ = std::max(s, 0.f);
}

void AnimalLocomotion::SetWaterLevel(float y) {
  if (!math::Finite(y)) return;
  hasWaterLevel_ = true;
  waterLevel_ = y;
}

void AnimalLocomotion::ClearWaterLevel() { hasWaterLevel_ = false; }

void AnimalLocomotion::SetAnimator(AnimatorHandle* animator) {
  animator_ = Ref<AnimatorHandle>(animator);
  animatorSetByHand_ = animator != nullptr;
  fedDefinition_ = nullptr;
}

void AnimalLocomotion::PlayAction(int id) {
  if (id < 0) return;
  pendingAction_ = id;
}

float AnimalLocomotion::ActionDurationOf(int id) const {
  auto it = settings.actionDurations.find(id);
  return it != settings.actionDurations.end() ? it->second : settings.actionDuration;
}

// ---- attack volumes -----------------------------------------------------------------------

void AnimalLocomotion::RefreshAttackVolumes() {
  attackObjects_.clear();
  for (AttackVolume* v : Owner().FindComponentsInChildren<AttackVolume>(true)) {
    if (&v->Owner() == &Owner()) continue;  // never switch the animal itself off
    Ref<SceneObject> o(&v->Owner());
    if (std::find(attackObjects_.begin(), attackObjects_.end(), o) == attackObjects_.end()) attackObjects_.push_back(o);
  }
  SetAttackVolumes(attackVolumesOn_);
}

void AnimalLocomotion::SetAttackVolumes(bool on) {
  attackVolumesOn_ = on;
  for (auto& ref : attackObjects_) {
    SceneObject* o = ref.Get();
    if (!o) continue;
    bool used = false;
    for (AttackVolume* v : o->FindComponents<AttackVolume>())
      if (v->index < 0 || v->index == attackIndex_) used = true;
    if (!used) {
      o->SetActive(false);
      continue;
    }
    o->SetActive(on);
    if (on)
      for (Collider* c : o->FindComponents<Collider>()) c->SetEnabled(true);
  }
}

void AnimalLocomotion::StartAttack() {
  // The model may have been exchanged since the last attack: take the volumes it has now.
  attackVolumesOn_ = false;
  RefreshAttackVolumes();
  SetState(LocomotionState::Attack);
  OnAttack.Invoke();
}

void AnimalLocomotion::EndAttack() {
  if (attackVolumesOn_) SetAttackVolumes(false);
}

void AnimalLocomotion::StartAction(int id) {
  currentAction_ = id;
  SetState(LocomotionState::Action);
  OnActionStarted.Invoke(id);
}

void AnimalLocomotion::EndAction() {
  const int id = currentAction_;
  currentAction_ = -1;
  OnActionEnded.Invoke(id);
}

void AnimalLocomotion::SetState(LocomotionState s) {
  stateTime_ = 0.f;
  if (s == state_) return;
  state_ = s;
  OnStateChanged.Invoke(s);
}

void AnimalLocomotion::UseGravity(bool on) {
  if (on == gravityOn_ && body_->UseGravity() == on) return;
  gravityOn_ = on;
  body_->SetUseGravity(on);
}

void AnimalLocomotion::OnDisabled() {
  // Quietly back to rest: no events here (the animal may be going away with its scene, and
  // with it whoever listened).
  if (attackVolumesOn_) SetAttackVolumes(false);
  if (body_ && body_->InWorld()) {
    // Left to the world: it falls and stops like any body.
    body_->SetUseGravity(true);
    gravityOn_ = true;
  }
  currentAction_ = -1;
  pendingAction_ = -1;
  state_ = LocomotionState::Idle;
  stateTime_ = 0.f;
  grounded_ = false;
}

// ---- queries ------------------------------------------------------------------------------

AnimalLocomotion::Probe AnimalLocomotion::Cast(const glm::vec3& origin, const glm::vec3& dir, float distance) const {
  const PhysicsWorld& world = PhysicsWorld::Get();
  const RigidBody* self = body_.Get();
  float travelled = 0.f;
  glm::vec3 o = origin;
  for (int i = 0; i < 4 && travelled < distance; ++i) {
    auto h = world.Raycast(o, dir, distance - travelled, settings.groundMask, QueryTriggers::Ignore);
    if (!h) return {};
    if (h->rigidBody != self || !self) return Probe{true, travelled + h->distance, h->point, h->normal};
    // Our own body: go on past it.
    const float step = h->distance + 0.01f;
    travelled += step;
    o += dir * step;
  }
  return {};
}

bool AnimalLocomotion::SphereTouchesOther(const glm::vec3& center, float radius) const {
  const RigidBody* self = body_.Get();
  for (Collider* c : PhysicsWorld::Get().OverlapSphere(center, radius, settings.groundMask, QueryTriggers::Ignore))
    if (c->AttachedRigidBody() != self) return true;
  return false;
}

bool AnimalLocomotion::Walkable(const glm::vec3& normal) const {
  return normal.y >= std::cos(glm::radians(std::clamp(settings.maxSlope, 0.f, 89.f)));
}

bool AnimalLocomotion::TryStepUp(const glm::vec3& pos, const glm::vec3& dir, float speed, float maxStep) {
  const float dt = Time::FixedDeltaTime();
  const glm::vec3 center = pos + YawRotation() * localCenter_;
  const glm::vec3 feet = center - kUp * halfHeight_;
  const float reach = radius_ + std::max(speed * dt * 2.f, 0.05f) + 0.02f;
  const Probe low = Cast(feet + kUp * 0.03f, dir, reach);
  if (!low.hit || Walkable(low.normal) || glm::dot(dir, -low.normal) < 0.4f) return false;
  glm::vec3 top = low.point + dir * 0.06f;
  top.y = feet.y + maxStep + 0.05f;
  const Probe down = Cast(top, -kUp, maxStep + 0.04f);
  if (!down.hit || !Walkable(down.normal)) return false;
  const float rise = down.point.y - feet.y;
  if (rise <= 0.01f || rise > maxStep) return false;
  // Room for the body on top of the step.
  const glm::vec3 bottomUp = feet + kUp * (radius_ + rise + 0.04f) + dir * 0.05f;
  if (SphereTouchesOther(bottomUp, radius_ * 0.9f)) return false;
  if (halfHeight_ > radius_ + 0.01f && SphereTouchesOther(bottomUp + kUp * (2.f * (halfHeight_ - radius_)), radius_ * 0.9f))
    return false;
  body_->MovePosition(pos + kUp * (rise + 0.01f));
  return true;
}

// ---- commands -----------------------------------------------------------------------------

AnimalLocomotion::Commands AnimalLocomotion::ReadCommands() {
  Commands c;
  AnimalInput* in = input_.Get();
  if (!in || !in->IsActiveAndEnabled()) return c;
  if (AnimalAIControl* ai = ai_.Get(); ai && ai->IsActiveAndEnabled()) ai->Steer(*this, *in);
  const float h = math::Finite(in->horizontal) ? in->horizontal : 0.f;
  const float v = math::Finite(in->vertical) ? in->vertical : 0.f;
  if (in->space == InputSpace::Character) {
    c.turn = std::clamp(h, -1.f, 1.f);
    c.magnitude = Clamp01(std::abs(v));
    c.backward = v < 0.f;
    c.sprint = !c.backward && (v >= 1.5f || (in->shift && v > 0.7f));
  } else {
    glm::vec2 stick(h, v);
    const float len = glm::length(stick);
    c.magnitude = Clamp01(len);
    if (len > 1e-4f) {
      c.hasDirection = true;
      c.targetYaw = math::WrapDegrees((math::Finite(in->cameraYaw) ? in->cameraYaw : 0.f) + glm::degrees(std::atan2(h, v)));
    }
    c.sprint = in->shift && len > 0.7f;
  }
  c.jump = in->jump;
  c.attack = in->attack;
  c.swim = in->swim;
  return c;
}

// ---- the step -----------------------------------------------------------------------------

void AnimalLocomotion::OnPhysicsStep() {
  if (!Setup()) return;
  RigidBody* body = body_.Get();
  if (!body->InWorld() || body->IsKinematic()) return;
  const float dt = Time::FixedDeltaTime();
  const LocomotionSettings& s = settings;
  if (--shapeCountdown_ <= 0) {
    shapeCountdown_ = kRefreshSteps;
    RefreshShape();
    input_ = Ref<AnimalInput>(FindComponent<AnimalInput>());
    ai_ = Ref<AnimalAIControl>(FindComponent<AnimalAIControl>());
  }
  stateTime_ += dt;
  timeSinceLanding_ += dt;

  // Game code may have turned the animal (placed it at a start line): take its facing over.
  {
    const glm::vec3 f = body->Rotation() * glm::vec3(0.f, 0.f, 1.f);
    if (std::abs(f.x) + std::abs(f.z) > 1e-4f) {
      const float bodyYaw = glm::degrees(std::atan2(f.x, f.z));
      if (std::abs(math::WrapDegrees(bodyYaw - yaw_)) > 0.01f) yaw_ = math::WrapDegrees(bodyYaw);
    }
    if (std::abs(f.y) > 1e-3f) yawDirty_ = true;  // tipped: stand it up again
  }

  const Commands cmd = ReadCommands();

  const glm::vec3 pos = body->Position();
  glm::vec3 vel = body->Velocity();
  const glm::vec3 center = pos + YawRotation() * localCenter_;
  const glm::vec3 feet = center - kUp * halfHeight_;
  const glm::vec3 bottom = feet + kUp * radius_;

  // --- water: is it deep enough here to swim?
  bool surfaceKnown = false;
  float surface = 0.f;
  if (WaterVolume* vol = WaterVolume::Find(bottom)) {
    surface = vol->SurfaceHeight();
    surfaceKnown = true;
  } else if (cmd.swim && hasWaterLevel_) {
    // Told to swim by the game's own water trigger, at the level it gave.
    surfaceKnown = true;
    surface = waterLevel_;
  }
  const float swimFeetY = surface - s.swimDepth;
  // Hysteresis: a walking animal starts to swim only when the bottom drops clearly away; a
  // swimming one keeps swimming while bobbing up.
  const bool wasSwimming = inWater_ && !grounded_;
  const float margin = grounded_ ? -0.12f : (wasSwimming ? 0.3f : 0.02f);
  const bool deep = surfaceKnown && feet.y < swimFeetY + margin;

  // --- ground
  const float probeLength = radius_ + std::max(s.snapDistance, s.stepHeight) + 0.1f;
  const Probe g = Cast(bottom, -kUp, probeLength);
  // The gap under the body's round bottom: on a slope a resting sphere's centre is r / cos
  // above the ground straight below it, not r.
  const float gap = g.hit ? g.distance - radius_ / std::max(g.normal.y, 0.2f) : 1e9f;
  const bool walkable = g.hit && Walkable(g.normal);
  const bool jumpLock = state_ == LocomotionState::Jump && (stateTime_ < 0.1f || vel.y > 0.5f);
  bool onGround = false, snap = false;
  glm::vec3 groundNormal = kUp;
  if (!jumpLock) {
    if (walkable && gap <= s.groundTolerance) {
      onGround = snap = true;
      groundNormal = g.normal;
    } else if (!deep && (!g.hit || walkable) && vel.y < 0.5f &&
               SphereTouchesOther(bottom - kUp * 0.06f, radius_ * 0.96f)) {
      onGround = true;  // hanging over an edge: the rim carries it
    } else if (!deep && grounded_ && walkable && gap <= s.snapDistance) {
      onGround = snap = true;
      groundNormal = g.normal;
    }
  }
  if (deep) {
    // Only a bottom shallow enough to stand on ends swimming.
    const bool touches = walkable && gap <= s.groundTolerance && g.point.y >= swimFeetY - 0.05f;
    onGround = wasSwimming ? touches : (onGround && !deep);
    if (!onGround) snap = false;
  }
  const bool swimming = deep && !onGround;
  inWater_ = deep;

  const bool wasGrounded = grounded_;
  grounded_ = onGround;
  if (onGround) {
    timeSinceGrounded_ = 0.f;
    if (!wasGrounded) {
      timeSinceLanding_ = 0.f;
      jumpedSinceGround_ = false;
      if (InJumpState()) OnLand.Invoke();
    }
  } else {
    timeSinceGrounded_ += dt;
  }
  if (swimming) jumpedSinceGround_ = false;

  // --- what the commands ask for
  Gait gait = Gait::Stand;
  if (cmd.magnitude > s.deadZone) {
    if (cmd.backward) gait = Gait::Walk;
    else if (cmd.sprint) gait = Gait::Sprint;
    else if (cmd.magnitude < s.walkBelow) gait = Gait::Walk;
    else if (cmd.magnitude < s.trotBelow) gait = Gait::Trot;
    else gait = Gait::Run;
  }
  float speed = GaitSpeed(gait) * (cmd.backward ? s.backwardMultiplier : 1.f);
  if (swimming) speed *= s.swimMultiplier;

  // --- attack and action in progress
  if (state_ == LocomotionState::Attack) {
    if ((!onGround && !swimming) || stateTime_ >= s.attackDuration) {
      EndAttack();
      SetState(onGround ? LocomotionState::Idle : LocomotionState::Fall);
    } else {
      SetAttackVolumes(stateTime_ >= s.attackWindowStart && stateTime_ < s.attackWindowEnd);
    }
  }
  if (state_ == LocomotionState::Action) {
    const bool held = actionFlag_ && actionId_ == currentAction_;
    if (!onGround && !swimming) {
      EndAction();
      SetState(LocomotionState::Fall);
    } else if (stateTime_ >= ActionDurationOf(currentAction_)) {
      if (held) stateTime_ = 0.f;  // the flag keeps it going
      else {
        EndAction();
        SetState(LocomotionState::Idle);
      }
    } else if (!held && cmd.magnitude > 0.3f && stateTime_ >= s.actionMinTime) {
      EndAction();
      SetState(LocomotionState::Idle);
    }
  }

  // --- new things to do
  bool jumped = false, attacked = false;
  const bool busy = state_ == LocomotionState::Attack || state_ == LocomotionState::Action;
  if (!busy) {
    const int wantAction = pendingAction_ >= 0 ? pendingAction_ : (actionFlag_ && actionId_ >= 0 ? actionId_ : -1);
    const bool canJump = !swimming && (onGround || (timeSinceGrounded_ < s.coyoteTime && state_ != LocomotionState::Jump)) &&
                         !jumpedSinceGround_ && timeSinceLanding_ >= s.jumpCooldown && jumpMultiplier_ > 0.f;
    if (wantAction >= 0 && (onGround || swimming)) {
      pendingAction_ = -1;
      StartAction(wantAction);
    } else if (cmd.jump && canJump) {
      const float gmag = glm::length(PhysicsWorld::Get().Gravity());
      vel.y = std::sqrt(2.f * gmag * s.jumpHeight * jumpMultiplier_);
      onGround = grounded_ = false;
      snap = false;
      jumpedSinceGround_ = true;
      jumped = true;
      SetState(LocomotionState::Jump);
      OnJump.Invoke();
    } else if (cmd.attack && onGround) {
      attacked = true;
      StartAttack();
    } else if (swimming) {
      if (state_ != LocomotionState::Swim) SetState(LocomotionState::Swim);
    } else if (onGround) {
      const LocomotionState want = gait == Gait::Stand ? LocomotionState::Idle : LocomotionState::Move;
      if (state_ != want) SetState(want);
    } else if (state_ != LocomotionState::Jump && state_ != LocomotionState::Fall) {
      SetState(LocomotionState::Fall);
    }
  }
  if (state_ == LocomotionState::Attack) speed *= s.attackMoveMultiplier;
  if (state_ == LocomotionState::Action) {
    speed = 0.f;
    gait = Gait::Stand;
  }
  gait_ = speed > 0.f ? gait : Gait::Stand;

  // --- turning
  const float planarNow = std::sqrt(vel.x * vel.x + vel.z * vel.z);
  const float runSpeed = std::max(GaitSpeed(Gait::Run), 0.1f);
  float turnRate = s.turnSpeed + (s.turnSpeedAtRun - s.turnSpeed) * Clamp01(planarNow / runSpeed);
  if (!onGround && !swimming) turnRate *= 0.5f;
  const float oldYaw = yaw_;
  if (state_ != LocomotionState::Action) {
    if (cmd.hasDirection && cmd.magnitude > s.deadZone) {
      yaw_ = MoveTowardsAngle(yaw_, cmd.targetYaw, turnRate * dt);
      const float left = std::abs(math::WrapDegrees(cmd.targetYaw - yaw_));
      const float limit = std::max(s.turnInPlaceAngle, 1.f);
      speed *= left >= limit ? 0.f : std::cos(glm::radians(left * 90.f / limit));
    } else if (std::abs(cmd.turn) > 1e-3f) {
      yaw_ = math::WrapDegrees(yaw_ + cmd.turn * turnRate * dt);
    }
  }
  const float turned = math::WrapDegrees(yaw_ - oldYaw);
  turnValue_ = turnRate > 0.f ? std::clamp(turned / (turnRate * dt), -1.f, 1.f) : 0.f;
  if (std::abs(turned) > 1e-5f) yawDirty_ = true;
  const glm::vec3 forward = YawRotation() * glm::vec3(0.f, 0.f, 1.f);
  const glm::vec3 wanted = forward * (cmd.backward ? -speed : speed);

  // --- motion
  const glm::vec2 cur(vel.x, vel.z), want(wanted.x, wanted.z);
  const bool speedingUp = glm::dot(want, cur) > 0.f && glm::length(want) >= glm::length(cur) - 1e-3f;
  glm::vec3 out = vel;
  bool write = true;
  if (swimming) {
    UseGravity(false);
    const float rate = speedingUp ? s.waterAcceleration : s.waterAcceleration * 1.5f;
    const glm::vec2 p = MoveTowards(cur, want, rate * dt);
    float vy = vel.y + (s.buoyancy * (swimFeetY - feet.y) - s.waterDamping * vel.y) * dt;
    vy = std::clamp(vy, -8.f, 3.f);
    out = glm::vec3(p.x, vy, p.y);
    if (speed > 0.1f && TryStepUp(pos, forward * (cmd.backward ? -1.f : 1.f), speed, s.stepHeight + s.swimDepth)) {
      out.y = 0.f;
    }
  } else if (onGround) {
    UseGravity(false);
    const glm::vec2 p = MoveTowards(cur, want, (speedingUp ? s.acceleration : s.braking) * dt);
    out = glm::vec3(p.x, 0.f, p.y);
    bool stepped = false;
    if (speed > 0.1f) stepped = TryStepUp(pos, forward * (cmd.backward ? -1.f : 1.f), speed, s.stepHeight);
    if (!stepped) {
      // Along the ground's plane, and down onto it when it falls away.
      if (groundNormal.y > 1e-3f) out.y = -(groundNormal.x * out.x + groundNormal.z * out.z) / groundNormal.y;
      if (snap && gap > 0.01f) out.y -= std::min(gap / dt, 10.f);
    }
    // Standing still: leave a resting body alone so it can sleep.
    if (speed <= 0.f && !stepped && glm::length(vel) < 1e-3f && glm::length(out) < 1e-3f) write = false;
  } else {
    UseGravity(true);
    if (speed > 0.f) {
      const glm::vec2 p = MoveTowards(cur, want, s.airAcceleration * dt);
      out.x = p.x;
      out.z = p.y;
    } else if (!jumped) {
      write = false;  // keep what the world gives it
    }
  }
  if (jumped) {
    UseGravity(true);
    out.y = vel.y;
    write = true;
  }
  if (write) body->SetVelocity(out);
  if (yawDirty_) {
    yawDirty_ = false;
    body->MoveRotation(YawRotation());
  }
  FeedAnimator(jumped, attacked);
}

// ---- animator -----------------------------------------------------------------------------

void AnimalLocomotion::FeedAnimator(bool jumped, bool attacked) {
  if (!animator_ && !animatorSetByHand_ && --animatorSearchCountdown_ <= 0) {
    animatorSearchCountdown_ = kRefreshSteps;
    animator_ = Ref<AnimatorHandle>(Owner().FindComponentInChildren<AnimatorHandle>());
  }
  AnimatorHandle* a = animator_.Get();
  if (!a) return;
  const AnimatorDefinition* def = a->Definition();
  if (!def) return;
  const int* ids = ParamIds();
  if (def != fedDefinition_) {
    fedDefinition_ = def;
    animatorParams_ = 0;
    for (int i = 0; i < kParamCount; ++i) {
      const int idx = def->ParameterIndex(ids[i]);
      if (idx >= 0 && def->Parameters()[static_cast<std::size_t>(idx)].kind == kParams[i].kind)
        animatorParams_ |= 1u << i;
    }
  }
  const auto has = [&](int i) { return (animatorParams_ & (1u << i)) != 0; };
  if (has(kSpeed)) a->SetFloat(ids[kSpeed], PlanarSpeed());
  if (has(kGait)) a->SetInt(ids[kGait], static_cast<int>(gait_));
  if (has(kTurn)) a->SetFloat(ids[kTurn], turnValue_);
  if (has(kGrounded)) a->SetBool(ids[kGrounded], grounded_);
  if (has(kInAir)) a->SetBool(ids[kInAir], InJumpState());
  if (has(kSwim)) a->SetBool(ids[kSwim], state_ == LocomotionState::Swim);
  if (jumped && has(kJumpTrigger)) a->FireTrigger(ids[kJumpTrigger]);
  if (attacked && has(kAttackTrigger)) a->FireTrigger(ids[kAttackTrigger]);
  if (has(kAttackIndex)) a->SetInt(ids[kAttackIndex], attackIndex_);
  if (has(kAction)) a->SetBool(ids[kAction], state_ == LocomotionState::Action);
  if (has(kActionId)) a->SetInt(ids[kActionId], CurrentAction());
  if (has(kState)) a->SetInt(ids[kState], static_cast<int>(state_));
  if (has(kGaitSpeed)) a->SetFloat(ids[kGaitSpeed], gaitAnimSpeed_);
}

}  // namespace engine
