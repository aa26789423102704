/*
 * Drives an animal's rigid body from its input, turning commands into facing, velocity, state
 * changes, events and animator parameters. Setup takes hold of the body and measures it; each
 * physics step then passes one StepContext through sensing water and ground, choosing a gait,
 * continuing or starting an activity, turning and moving. The order matters, since later stages
 * read what earlier ones left in the context, while grounded_, state_, stateTime_ and yaw_ carry
 * over to the next step. Disabling switches the attack volumes off and gives the body back to
 * gravity.
 */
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

// Goes the shorter way round: from 170 to -170 the raw difference of -340 wraps to 20, so a
// maxDelta of 5 gives 175 instead of turning back through zero.
float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float d = math::WrapDegrees(target - current);
  if (std::abs(d) <= maxDelta) return math::WrapDegrees(target);
  return math::WrapDegrees(current + (d > 0.f ? maxDelta : -maxDelta));
}

// Moves along the straight line between the two and lands exactly on the target when it is within
// reach. From (0, 0) toward (3, 4) with a maxDelta of 1 the result is (0.6, 0.8).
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
// These values index kParams and the id array, and each is also a bit position in animatorParams_,
// so the list has to stay short enough for the bits of an unsigned int.
enum AnimParamIndex {
  kSpeed,
  kGait,
  kTurn,
  kGrounded,
  kInAir,
  kSwim,
  kJumpTrigger,
  kAttackTrigger,
  kAttackIndex,
  kAction,
  kActionId,
  kState,
  kGaitSpeed,
  kParamCount
};
// The rows must stand in the order of AnimParamIndex; a swapped row would feed a value to the
// wrong parameter.
constexpr AnimParam kParams[kParamCount] = {
    {"Speed", AnimParamKind::Float},     {"Gait", AnimParamKind::Int},       {"Turn", AnimParamKind::Float},
    {"Grounded", AnimParamKind::Bool},   {"InAir", AnimParamKind::Bool},     {"Swim", AnimParamKind::Bool},
    {"Jump", AnimParamKind::Trigger},    {"Attack", AnimParamKind::Trigger}, {"AttackIndex", AnimParamKind::Int},
    {"Action", AnimParamKind::Bool},     {"ActionId", AnimParamKind::Int},   {"State", AnimParamKind::Int},
    {"GaitSpeed", AnimParamKind::Float},
};
const int* ParamIds() {
  // The names are turned into ids once, on the first call; the array is static, so the returned
  // pointer stays valid.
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
    case LocomotionState::Idle:
      return "Idle";
    case LocomotionState::Move:
      return "Move";
    case LocomotionState::Jump:
      return "Jump";
    case LocomotionState::Fall:
      return "Fall";
    case LocomotionState::Swim:
      return "Swim";
    case LocomotionState::Attack:
      return "Attack";
    case LocomotionState::Action:
      return "Action";
  }
  return "?";
}

const char* GaitName(Gait g) {
  switch (g) {
    case Gait::Stand:
      return "Stand";
    case Gait::Walk:
      return "Walk";
    case Gait::Trot:
      return "Trot";
    case Gait::Run:
      return "Run";
    case Gait::Sprint:
      return "Sprint";
  }
  return "?";
}

AnimalLocomotion::AnimalLocomotion() = default;

AnimalLocomotion::~AnimalLocomotion() = default;

// ---- set-up -------------------------------------------------------------------------------

void AnimalLocomotion::OnCreate() {
  const glm::vec3 f = Node().Forward();
  // Only the horizontal part of the facing counts: +Z gives 0 and +X gives 90 degrees. A node
  // looking straight up or down has no heading, and yaw_ then keeps its initial value.
  if (std::abs(f.x) + std::abs(f.z) > 1e-4f) yaw_ = glm::degrees(std::atan2(f.x, f.z));
}

void AnimalLocomotion::OnFirstFrame() {
  Setup();
  // Cleared first, because RefreshAttackVolumes applies this flag to the volumes it finds: they
  // start switched off.
  attackVolumesOn_ = false;
  RefreshAttackVolumes();
}

bool AnimalLocomotion::Setup() {
  // Runs at the start of each physics step, so a body that has gone is replaced by a new one as
  // soon as there is one, and that one is configured the same way.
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
    // A newly found body needs the measuring and the upright rotation below again, even if an
    // earlier body already had them.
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
    // A collider that belongs to another body does not describe this animal. One that is not in
    // the world yet cannot be judged by its body, so it is accepted.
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
    // The radius follows the larger horizontal scale and the half height the vertical one. A
    // radius of 0.3 and a height of 1 at scale 2 give 0.6 and 1.0. The half height never drops
    // below the radius, so the lower sphere's centre is not above the middle.
    radius_ = std::max(cap->Radius() * std::max(sc.x, sc.z), 1e-3f);
    halfHeight_ = std::max(0.5f * cap->Height() * sc.y, radius_);
  } else if (auto* sp = dynamic_cast<SphereCollider*>(shape)) {
    radius_ = std::max(sp->Radius() * std::max({sc.x, sc.y, sc.z}), 1e-3f);
    halfHeight_ = radius_;
  }
  const glm::vec3 worldCenter = n.TransformPoint(shape->Center());
  // Kept relative to the yaw with the scale already in it, so adding YawRotation() * localCenter_
  // to the position gives the world centre at whatever heading the animal has.
  localCenter_ = glm::inverse(YawRotation()) * (worldCenter - Node().Position());
}

glm::quat AnimalLocomotion::YawRotation() const { return glm::angleAxis(glm::radians(yaw_), kUp); }

// A body in the world gets the rotation through the physics; otherwise the node is turned
// directly. A non-finite angle is ignored, since it would spoil yaw_ and all that is computed from
// it.
void AnimalLocomotion::SetYaw(float degrees) {
  if (!math::Finite(degrees)) return;
  yaw_ = math::WrapDegrees(degrees);
  if (body_ && body_->InWorld())
    body_->MoveRotation(YawRotation());
  else
    Node().SetRotation(YawRotation());
}

glm::vec3 AnimalLocomotion::FeetPosition() const {
  const glm::vec3 pos = body_ && body_->InWorld() ? body_->Position() : Node().Position();
  // From the collider's centre straight down by half its height: with the centre 0.5 above the
  // position and a half height of 0.5, the feet are at the position itself.
  return pos + YawRotation() * localCenter_ - kUp * halfHeight_;
}

float AnimalLocomotion::PlanarSpeed() const {
  if (!body_) return 0.f;
  const glm::vec3 v = body_->Velocity();
  return std::sqrt(v.x * v.x + v.z * v.z);
}

// The animation speed scales each gait's ground speed along with it: at 1.5, a walkSpeed of 2
// becomes 3. Sprinting is the run speed times its own multiplier.
float AnimalLocomotion::GaitSpeed(Gait g) const {
  switch (g) {
    case Gait::Stand:
      return 0.f;
    case Gait::Walk:
      return settings.walkSpeed * gaitAnimSpeed_;
    case Gait::Trot:
      return settings.trotSpeed * gaitAnimSpeed_;
    case Gait::Run:
      return settings.runSpeed * gaitAnimSpeed_;
    case Gait::Sprint:
      return settings.runSpeed * gaitAnimSpeed_ * settings.sprintMultiplier;
  }
  return 0.f;
}

void AnimalLocomotion::SetJumpHeightMultiplier(float m) {
  if (!math::Finite(m)) return;
  // Zero is allowed and forbids jumping, as StartNewActivity asks for a multiplier above zero.
  jumpMultiplier_ = std::max(m, 0.f);
}

void AnimalLocomotion::SetGaitAnimationSpeed(float s) {
  if (!math::Finite(s)) return;
  gaitAnimSpeed_ = std::max(s, 0.f);
}

void AnimalLocomotion::SetWaterLevel(float y) {
  if (!math::Finite(y)) return;
  // The level counts only while the swim command is held and no WaterVolume is found at the body;
  // see SenseWater.
  hasWaterLevel_ = true;
  waterLevel_ = y;
}

void AnimalLocomotion::ClearWaterLevel() { hasWaterLevel_ = false; }

void AnimalLocomotion::SetAnimator(AnimatorHandle* animator) {
  animator_ = Ref<AnimatorHandle>(animator);
  // An animator set by hand stops the automatic search in FeedAnimator; passing null lets the
  // search run again.
  animatorSetByHand_ = animator != nullptr;
  // Forgetting the definition makes FeedAnimator look up which parameters the new animator has.
  fedDefinition_ = nullptr;
}

void AnimalLocomotion::PlayAction(int id) {
  if (id < 0) return;
  // Only stored here: the action starts in a physics step when the animal is not busy and stands
  // or swims. A second call before that replaces the first.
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
    // An object may carry several volumes, but it is switched as a whole, so it is listed once.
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
    // An object takes part when one of its volumes has a negative index, which fits each attack,
    // or the index of the current one. With attackIndex_ 1, objects with -1 or 1 are used and one
    // with only 0 is switched off, even when `on` is true.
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
  // Restarts stateTime_, from which ContinueAttack measures the hit window and the end. Listeners
  // of OnAttack therefore already find the attack state.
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
  // Cleared before the event, so a listener that asks for the current action no longer gets the
  // ended one; its id is passed along instead. The callers set the next state afterwards.
  currentAction_ = -1;
  OnActionEnded.Invoke(id);
}

void AnimalLocomotion::SetState(LocomotionState s) {
  // The clock restarts even when the state stays the same, while the event is raised only for a
  // real change. Callers that merely keep a state must therefore not call this, or its time would
  // never grow.
  stateTime_ = 0.f;
  if (s == state_) return;
  state_ = s;
  OnStateChanged.Invoke(s);
}

void AnimalLocomotion::UseGravity(bool on) {
  // The body's own setting is compared too, so a change made from elsewhere is put right, and
  // nothing is written when both agree. The body must exist here.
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
  // Written directly, because SetState would raise OnStateChanged.
  state_ = LocomotionState::Idle;
  stateTime_ = 0.f;
  // After being enabled again the first ground contact counts as new, so the jump cooldown starts
  // from there.
  grounded_ = false;
}

// ---- queries ------------------------------------------------------------------------------

AnimalLocomotion::Probe AnimalLocomotion::Cast(const glm::vec3& origin, const glm::vec3& dir, float distance) const {
  const PhysicsWorld& world = PhysicsWorld::Get();
  const RigidBody* self = body_.Get();
  float travelled = 0.f;
  glm::vec3 o = origin;
  // The ray may begin inside or pass through the animal's own colliders, so up to four casts are
  // chained, each starting 0.01 beyond the last own hit. If all four hit the animal itself, the
  // result is no hit.
  for (int i = 0; i < 4 && travelled < distance; ++i) {
    auto h = world.Raycast(o, dir, distance - travelled, settings.groundMask, QueryTriggers::Ignore);
    if (!h) return {};
    // The distance is measured from the first origin: an own hit at 0.2 and then a wall 0.3 past
    // the new start give 0.21 + 0.3 = 0.51. Without a body nothing counts as the animal's own.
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
  // The height of a unit normal is the cosine of the slope: a maxSlope of 45 asks for at least
  // 0.707. The clamp stops at 89 degrees, so a vertical wall is not walkable whatever the setting.
  return normal.y >= std::cos(glm::radians(std::clamp(settings.maxSlope, 0.f, 89.f)));
}

bool AnimalLocomotion::TryStepUp(const glm::vec3& pos, const glm::vec3& dir, float speed, float maxStep) {
  const float dt = Time::FixedDeltaTime();
  const glm::vec3 center = pos + YawRotation() * localCenter_;
  const glm::vec3 feet = center - kUp * halfHeight_;
  // Looks ahead two steps of travel, but at least 0.05, beyond the body's edge. With a radius of
  // 0.3, a speed of 4 and a step of 0.02 s that is 0.3 + 0.16 + 0.02 = 0.48.
  const float reach = radius_ + std::max(speed * dt * 2.f, 0.05f) + 0.02f;
  const Probe low = Cast(feet + kUp * 0.03f, dir, reach);
  // There must be a steep face just above the feet, met fairly head on: a dot of 0.4 is about 66
  // degrees off. A walkable slope is left to ordinary ground movement.
  if (!low.hit || Walkable(low.normal) || glm::dot(dir, -low.normal) < 0.4f) return false;
  glm::vec3 top = low.point + dir * 0.06f;
  // The ray down starts 0.05 above the highest step allowed, just behind the face, and ends 0.01
  // above the feet, so it finds only tops within the permitted rise.
  top.y = feet.y + maxStep + 0.05f;
  const Probe down = Cast(top, -kUp, maxStep + 0.04f);
  if (!down.hit || !Walkable(down.normal)) return false;
  const float rise = down.point.y - feet.y;
  if (rise <= 0.01f || rise > maxStep) return false;
  // Room for the body on top of the step.
  const glm::vec3 bottomUp = feet + kUp * (radius_ + rise + 0.04f) + dir * 0.05f;
  if (SphereTouchesOther(bottomUp, radius_ * 0.9f)) return false;
  // A capsule needs room for its upper sphere as well, whose centre lies 2 * (halfHeight_ -
  // radius_) above the lower one. The test spheres are slightly smaller than the body, so a close
  // fit does not count as blocked.
  if (halfHeight_ > radius_ + 0.01f &&
      SphereTouchesOther(bottomUp + kUp * (2.f * (halfHeight_ - radius_)), radius_ * 0.9f))
    return false;
  // Only lifts the body, with 0.01 to spare; the velocity the caller writes carries it forward
  // onto the step.
  body_->MovePosition(pos + kUp * (rise + 0.01f));
  return true;
}

// ---- commands -----------------------------------------------------------------------------

AnimalLocomotion::Commands AnimalLocomotion::ReadCommands() {
  Commands c;
  AnimalInput* in = input_.Get();
  // Without an enabled input the default commands are returned and the AI is not asked either.
  if (!in || !in->IsActiveAndEnabled()) return c;
  // The AI writes its commands before they are read below, so they take effect in this same step.
  if (AnimalAIControl* ai = ai_.Get(); ai && ai->IsActiveAndEnabled()) ai->Steer(*this, *in);
  const float h = math::Finite(in->horizontal) ? in->horizontal : 0.f;
  const float v = math::Finite(in->vertical) ? in->vertical : 0.f;
  if (in->space == InputSpace::Character) {
    c.turn = std::clamp(h, -1.f, 1.f);
    // A `vertical` of 2 gives full magnitude and a sprint, 1 a sprint only with `shift`, and -1
    // full magnitude backward, where sprinting is ruled out.
    c.magnitude = Clamp01(std::abs(v));
    c.backward = v < 0.f;
    c.sprint = !c.backward && (v >= 1.5f || (in->shift && v > 0.7f));
  } else {
    glm::vec2 stick(h, v);
    const float len = glm::length(stick);
    c.magnitude = Clamp01(len);
    // A stick at rest has no direction. Otherwise the camera's yaw is added to the stick's own
    // angle: pushed right (1, 0) with a camera yaw of 90, the target yaw is 90 + 90 = 180.
    if (len > 1e-4f) {
      c.hasDirection = true;
      c.targetYaw =
          math::WrapDegrees((math::Finite(in->cameraYaw) ? in->cameraYaw : 0.f) + glm::degrees(std::atan2(h, v)));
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
  // A kinematic body, or one outside the world, is left to whoever moves it; clocks and state
  // stand still meanwhile.
  if (!body->InWorld() || body->IsKinematic()) return;
  StepContext c;
  c.dt = Time::FixedDeltaTime();
  RefreshParts();
  // The clocks advance before the stages, so a state entered in this step starts at 0 and reads
  // one step's time in the next.
  stateTime_ += c.dt;
  timeSinceLanding_ += c.dt;
  // Must come before the commands and the body's centre, since both the AI's feet position and the
  // centre below are computed from yaw_.
  TakeOverFacing(*body);

  c.cmd = ReadCommands();
  c.pos = body->Position();
  c.vel = body->Velocity();
  const glm::vec3 center = c.pos + YawRotation() * localCenter_;
  c.feet = center - kUp * halfHeight_;
  c.bottom = c.feet + kUp * radius_;

  // Water comes first because SenseGround needs c.deep; both still see last step's grounded_,
  // which UpdateGrounding replaces only afterwards.
  SenseWater(c);
  SenseGround(c);
  UpdateGrounding(c);
  ChooseGait(c);
  // Running activities are continued or ended before new ones are considered, so an animal whose
  // attack ends here can jump or act within the same step.
  ContinueAttack(c);
  ContinueAction(c);
  StartNewActivity(c);
  Turn(c);
  Move(*body, c);
  // Both turning and standing a tipped body up set this flag, so the rotation is written at most
  // once in a step.
  if (yawDirty_) {
    yawDirty_ = false;
    body->MoveRotation(YawRotation());
  }
  FeedAnimator(c.jumped, c.attacked);
}

// Every so often: the collider's size, the input and the AI may have changed.
void AnimalLocomotion::RefreshParts() {
  // Looked up afresh even when the references still hold, because the old component may have been
  // replaced or disabled. With steps of 0.02 s this happens twice a second.
  if (--shapeCountdown_ <= 0) {
    shapeCountdown_ = kRefreshSteps;
    RefreshShape();
    input_ = Ref<AnimalInput>(FindComponent<AnimalInput>());
    ai_ = Ref<AnimalAIControl>(FindComponent<AnimalAIControl>());
  }
}

// Game code may have turned the animal (placed it at a start line): take its facing over.
void AnimalLocomotion::TakeOverFacing(const RigidBody& body) {
  const glm::vec3 f = body.Rotation() * glm::vec3(0.f, 0.f, 1.f);
  if (std::abs(f.x) + std::abs(f.z) > 1e-4f) {
    const float bodyYaw = glm::degrees(std::atan2(f.x, f.z));
    // Differences up to 0.01 degrees are taken as rounding and ignored, so yaw_ does not drift
    // with what the body reports back.
    if (std::abs(math::WrapDegrees(bodyYaw - yaw_)) > 0.01f) yaw_ = math::WrapDegrees(bodyYaw);
  }
  if (std::abs(f.y) > 1e-3f) yawDirty_ = true;  // tipped: stand it up again
}

// Water: is it deep enough here to swim?
void AnimalLocomotion::SenseWater(StepContext& c) const {
  const LocomotionSettings& s = settings;
  bool surfaceKnown = false;
  float surface = 0.f;
  // A volume at the centre of the body's lower sphere takes precedence over the level set by game
  // code.
  if (WaterVolume* vol = WaterVolume::Find(c.bottom)) {
    surface = vol->SurfaceHeight();
    surfaceKnown = true;
  } else if (c.cmd.swim && hasWaterLevel_) {
    // Told to swim by the game's own water trigger, at the level it gave.
    surfaceKnown = true;
    surface = waterLevel_;
  }
  // The height at which the feet float: with the surface at 10 and a swimDepth of 0.6 it is 9.4.
  // When no surface is known the value means nothing, and c.deep stays false.
  c.swimFeetY = surface - s.swimDepth;
  // Hysteresis: a walking animal starts to swim only when the bottom drops clearly away; a
  // swimming one keeps swimming while bobbing up.
  c.wasSwimming = inWater_ && !grounded_;
  // With a floating height of 9.4, a standing animal starts to swim once its feet are below 9.28,
  // a swimming one goes on up to 9.7, and one in the air swims below 9.42.
  const float margin = grounded_ ? -0.12f : (c.wasSwimming ? 0.3f : 0.02f);
  c.deep = surfaceKnown && c.feet.y < c.swimFeetY + margin;
}

// Ground: whether the animal stands (or swims), and on what.
void AnimalLocomotion::SenseGround(StepContext& c) {
  const LocomotionSettings& s = settings;
  // The ray starts at the lower sphere's centre, so it spends radius_ reaching the feet; the rest
  // is how far below them ground is looked for.
  const float probeLength = radius_ + std::max(s.snapDistance, s.stepHeight) + 0.1f;
  const Probe g = Cast(c.bottom, -kUp, probeLength);
  // The gap under the body's round bottom: on a slope a resting sphere's centre is r / cos
  // above the ground straight below it, not r.
  c.gap = g.hit ? g.distance - radius_ / std::max(g.normal.y, 0.2f) : 1e9f;
  const bool walkable = g.hit && Walkable(g.normal);
  // Just after take-off the ground is still within reach. Without this lock the animal would be
  // grounded again at once and its upward speed lost.
  const bool jumpLock = state_ == LocomotionState::Jump && (stateTime_ < 0.1f || c.vel.y > 0.5f);
  if (!jumpLock) {
    if (walkable && c.gap <= s.groundTolerance) {
      c.onGround = c.snap = true;
      c.groundNormal = g.normal;
    } else if (!c.deep && (!g.hit || walkable) && c.vel.y < 0.5f &&
               SphereTouchesOther(c.bottom - kUp * 0.06f, radius_ * 0.96f)) {
      c.onGround = true;  // hanging over an edge: the rim carries it
    } else if (!c.deep && grounded_ && walkable && c.gap <= s.snapDistance) {
      // Keeps a walking animal on ground that falls away, such as a downhill start or a low kerb.
      // Asking for last step's grounded_ keeps a falling animal from being pulled down early.
      c.onGround = c.snap = true;
      c.groundNormal = g.normal;
    }
  }
  if (c.deep) {
    // Only a bottom shallow enough to stand on ends swimming.
    const bool touches = walkable && c.gap <= s.groundTolerance && g.point.y >= c.swimFeetY - 0.05f;
    // An animal that was not swimming yet loses its footing here as soon as the water counts as
    // deep, and so begins to swim.
    c.onGround = c.wasSwimming ? touches : (c.onGround && !c.deep);
    if (!c.onGround) c.snap = false;
  }
  c.swimming = c.deep && !c.onGround;
  inWater_ = c.deep;
}

// The time on and off the ground, and the landing.
void AnimalLocomotion::UpdateGrounding(const StepContext& c) {
  const bool wasGrounded = grounded_;
  grounded_ = c.onGround;
  if (c.onGround) {
    timeSinceGrounded_ = 0.f;
    if (!wasGrounded) {
      timeSinceLanding_ = 0.f;
      jumpedSinceGround_ = false;
      // The state is still that of the previous step, since StartNewActivity runs later, so a
      // landing from the air can be told from a first contact in another state.
      if (InJumpState()) OnLand.Invoke();
    }
  } else {
    timeSinceGrounded_ += c.dt;
  }
  // Water ends a jump without a landing, so the animal can jump again once it has climbed out.
  if (c.swimming) jumpedSinceGround_ = false;
}

// What the commands ask for: the gait and its speed.
void AnimalLocomotion::ChooseGait(StepContext& c) const {
  const LocomotionSettings& s = settings;
  const Commands& cmd = c.cmd;
  Gait gait = Gait::Stand;
  if (cmd.magnitude > s.deadZone) {
    // The order decides: backward is a walk however far the stick is pushed, and a sprint command
    // overrides the thresholds. Input up to the dead zone leaves the gait at Stand.
    if (cmd.backward)
      gait = Gait::Walk;
    else if (cmd.sprint)
      gait = Gait::Sprint;
    else if (cmd.magnitude < s.walkBelow)
      gait = Gait::Walk;
    else if (cmd.magnitude < s.trotBelow)
      gait = Gait::Trot;
    else
      gait = Gait::Run;
  }
  c.gait = gait;
  c.speed = GaitSpeed(gait) * (cmd.backward ? s.backwardMultiplier : 1.f);
  if (c.swimming) c.speed *= s.swimMultiplier;
}

// An attack in progress: its hit window, and its end.
void AnimalLocomotion::ContinueAttack(const StepContext& c) {
  if (state_ != LocomotionState::Attack) return;
  const LocomotionSettings& s = settings;
  if ((!c.onGround && !c.swimming) || stateTime_ >= s.attackDuration) {
    EndAttack();
    // A swimming animal also passes through Fall here, but StartNewActivity moves it on to Swim in
    // the same step unless an action starts.
    SetState(c.onGround ? LocomotionState::Idle : LocomotionState::Fall);
  } else {
    // The window includes its start and excludes its end: from 0.2 to 0.4 the volumes are on at
    // 0.2 and off at 0.4. Repeated each step, so a change of attackIndex_ takes effect mid-attack.
    SetAttackVolumes(stateTime_ >= s.attackWindowStart && stateTime_ < s.attackWindowEnd);
  }
}

// An action in progress: it goes on while its flag is held, and ends when it has played,
// when the animal leaves the ground or when the player moves it away.
void AnimalLocomotion::ContinueAction(const StepContext& c) {
  if (state_ != LocomotionState::Action) return;
  const LocomotionSettings& s = settings;
  const bool held = actionFlag_ && actionId_ == currentAction_;
  if (!c.onGround && !c.swimming) {
    EndAction();
    SetState(LocomotionState::Fall);
  } else if (stateTime_ >= ActionDurationOf(currentAction_)) {
    if (held)
      stateTime_ = 0.f;  // the flag keeps it going
    else {
      EndAction();
      SetState(LocomotionState::Idle);
    }
  } else if (!held && c.cmd.magnitude > 0.3f && stateTime_ >= s.actionMinTime) {
    // Walking away cuts an action short only after actionMinTime, and not while its flag is held.
    EndAction();
    SetState(LocomotionState::Idle);
  }
}

// New things to do when not busy (an action, a jump, an attack, or the state that fits),
// then the speed the state allows.
void AnimalLocomotion::StartNewActivity(StepContext& c) {
  const LocomotionSettings& s = settings;
  const bool busy = state_ == LocomotionState::Attack || state_ == LocomotionState::Action;
  if (!busy) {
    // A single request from PlayAction goes before the held flag, and -1 means nothing is wanted.
    const int wantAction = pendingAction_ >= 0 ? pendingAction_ : (actionFlag_ && actionId_ >= 0 ? actionId_ : -1);
    // Shortly after running off an edge a jump still works: 0.05 s in the air with a coyoteTime of
    // 0.1 is allowed. The jumpedSinceGround_ flag keeps that grace from giving a second jump, and
    // the cooldown counts from the last landing.
    const bool canJump = !c.swimming &&
                         (c.onGround || (timeSinceGrounded_ < s.coyoteTime && state_ != LocomotionState::Jump)) &&
                         !jumpedSinceGround_ && timeSinceLanding_ >= s.jumpCooldown && jumpMultiplier_ > 0.f;
    if (wantAction >= 0 && (c.onGround || c.swimming)) {
      // Cleared only when the action starts, so a request made in the air waits for the landing.
      pendingAction_ = -1;
      StartAction(wantAction);
    } else if (c.cmd.jump && canJump) {
      StartJump(c);
    } else if (c.cmd.attack && c.onGround) {
      c.attacked = true;
      StartAttack();
    } else if (c.swimming) {
      if (state_ != LocomotionState::Swim) SetState(LocomotionState::Swim);
    } else if (c.onGround) {
      const LocomotionState want = c.gait == Gait::Stand ? LocomotionState::Idle : LocomotionState::Move;
      // SetState is called only on a change, because it would otherwise restart stateTime_ in each
      // step.
      if (state_ != want) SetState(want);
    } else if (state_ != LocomotionState::Jump && state_ != LocomotionState::Fall) {
      SetState(LocomotionState::Fall);
    }
  }
  if (state_ == LocomotionState::Attack) c.speed *= s.attackMoveMultiplier;
  if (state_ == LocomotionState::Action) {
    c.speed = 0.f;
    c.gait = Gait::Stand;
  }
  // Decided before Turn slows the animal, so one turning on the spot still reports the gait it was
  // asked for.
  gait_ = c.speed > 0.f ? c.gait : Gait::Stand;
}

// Leaves the ground with the upward speed that reaches the jump height.
void AnimalLocomotion::StartJump(StepContext& c) {
  const float gmag = glm::length(PhysicsWorld::Get().Gravity());
  // From v * v = 2 * g * h. With gravity 9.81 and a height of 1 the speed is about 4.43; a
  // multiplier of 2 doubles the height, not the speed, and gives about 6.26.
  c.vel.y = std::sqrt(2.f * gmag * settings.jumpHeight * jumpMultiplier_);
  // Dropping the ground at once makes Move take the air branch; the ground branch would replace
  // the upward speed.
  c.onGround = grounded_ = false;
  c.snap = false;
  jumpedSinceGround_ = true;
  c.jumped = true;
  SetState(LocomotionState::Jump);
  OnJump.Invoke();
}

// Turning toward the commanded direction (or by the turn command), and the velocity wanted
// along the new facing.
void AnimalLocomotion::Turn(StepContext& c) {
  const LocomotionSettings& s = settings;
  const Commands& cmd = c.cmd;
  const float planarNow = std::sqrt(c.vel.x * c.vel.x + c.vel.z * c.vel.z);
  const float runSpeed = std::max(GaitSpeed(Gait::Run), 0.1f);
  // Blends between the two rates by current speed: with 200 standing and 100 at a run, half the
  // run speed turns at 150 degrees a second. The floor on runSpeed avoids dividing by zero.
  float turnRate = s.turnSpeed + (s.turnSpeedAtRun - s.turnSpeed) * Clamp01(planarNow / runSpeed);
  if (!c.onGround && !c.swimming) turnRate *= 0.5f;
  const float oldYaw = yaw_;
  if (state_ != LocomotionState::Action) {
    if (cmd.hasDirection && cmd.magnitude > s.deadZone) {
      yaw_ = MoveTowardsAngle(yaw_, cmd.targetYaw, turnRate * c.dt);
      const float left = std::abs(math::WrapDegrees(cmd.targetYaw - yaw_));
      const float limit = std::max(s.turnInPlaceAngle, 1.f);
      // Slows down while facing away from the goal. With a turnInPlaceAngle of 60 and 40 degrees
      // left, the cosine of 60 halves the speed; with 60 or more left the animal turns on the
      // spot.
      c.speed *= left >= limit ? 0.f : std::cos(glm::radians(left * 90.f / limit));
    } else if (std::abs(cmd.turn) > 1e-3f) {
      yaw_ = math::WrapDegrees(yaw_ + cmd.turn * turnRate * c.dt);
    }
  }
  const float turned = math::WrapDegrees(yaw_ - oldYaw);
  // The share of the possible turn used in this step, from -1 to 1; a turn rate of zero gives 0
  // instead of a division by it.
  turnValue_ = turnRate > 0.f ? std::clamp(turned / (turnRate * c.dt), -1.f, 1.f) : 0.f;
  if (std::abs(turned) > 1e-5f) yawDirty_ = true;
  c.forward = YawRotation() * glm::vec3(0.f, 0.f, 1.f);
  // Backing up reverses the velocity only; the animal goes on facing forward.
  c.wanted = c.forward * (cmd.backward ? -c.speed : c.speed);
}

// Motion: the velocity the body is given (in water, on the ground or in the air).
void AnimalLocomotion::Move(RigidBody& body, StepContext& c) {
  c.planarVel = glm::vec2(c.vel.x, c.vel.z);
  c.planarWanted = glm::vec2(c.wanted.x, c.wanted.z);
  // True when the wanted velocity points roughly the same way and is no slower. Going from 4 to 2,
  // stopping or reversing counts as braking and uses the other rate.
  c.speedingUp =
      glm::dot(c.planarWanted, c.planarVel) > 0.f && glm::length(c.planarWanted) >= glm::length(c.planarVel) - 1e-3f;
  glm::vec3 out = c.vel;
  bool write = true;
  if (c.swimming)
    write = MoveInWater(c, out);
  else if (c.onGround)
    write = MoveOnGround(c, out);
  else
    write = MoveInAir(c, out);
  // The jump has the last word: gravity is on and the take-off speed is written, even if the
  // branch above would leave the body alone.
  if (c.jumped) {
    UseGravity(true);
    out.y = c.vel.y;
    write = true;
  }
  if (write) body.SetVelocity(out);
}

// In water: buoyant, damped, and up onto a bank ahead.
bool AnimalLocomotion::MoveInWater(const StepContext& c, glm::vec3& out) {
  const LocomotionSettings& s = settings;
  UseGravity(false);
  const float rate = c.speedingUp ? s.waterAcceleration : s.waterAcceleration * 1.5f;
  const glm::vec2 p = MoveTowards(c.planarVel, c.planarWanted, rate * c.dt);
  // Works like a damped spring around the floating height. With a buoyancy of 10, feet 0.2 too
  // low, no vertical speed and a step of 0.02 s, the upward speed grows by 0.04.
  float vy = c.vel.y + (s.buoyancy * (c.swimFeetY - c.feet.y) - s.waterDamping * c.vel.y) * c.dt;
  vy = std::clamp(vy, -8.f, 3.f);
  out = glm::vec3(p.x, vy, p.y);
  if (c.speed > 0.1f &&
      TryStepUp(c.pos, c.forward * (c.cmd.backward ? -1.f : 1.f), c.speed, s.stepHeight + s.swimDepth)) {
    // The allowed rise includes swimDepth, because the feet hang that far below the surface. The
    // lift has already raised the body, so its vertical speed is dropped.
    out.y = 0.f;
  }
  return true;
}

// On the ground: along it, up kerbs, and down onto it when it falls away. False when the
// body is best left alone.
bool AnimalLocomotion::MoveOnGround(const StepContext& c, glm::vec3& out) {
  const LocomotionSettings& s = settings;
  // The body has no friction, so gravity would pull it down any slope it stands on.
  UseGravity(false);
  const glm::vec2 p = MoveTowards(c.planarVel, c.planarWanted, (c.speedingUp ? s.acceleration : s.braking) * c.dt);
  out = glm::vec3(p.x, 0.f, p.y);
  bool stepped = false;
  if (c.speed > 0.1f) stepped = TryStepUp(c.pos, c.forward * (c.cmd.backward ? -1.f : 1.f), c.speed, s.stepHeight);
  // The height speed is chosen so that the velocity lies in the ground's plane: with a normal of
  // (0, 0.8, -0.6) and 4 along z, out.y is 3, uphill. After a step up it stays 0.
  if (!stepped) {
    // Along the ground's plane, and down onto it when it falls away.
    if (c.groundNormal.y > 1e-3f) out.y = -(c.groundNormal.x * out.x + c.groundNormal.z * out.z) / c.groundNormal.y;
    // Closes the gap within one step, at no more than 10: a gap of 0.1 over 0.02 s adds 5
    // downward.
    if (c.snap && c.gap > 0.01f) out.y -= std::min(c.gap / c.dt, 10.f);
  }
  // Standing still: leave a resting body alone so it can sleep.
  if (c.speed <= 0.f && !stepped && glm::length(c.vel) < 1e-3f && glm::length(out) < 1e-3f) return false;
  return true;
}

// In the air: gravity, and a little steering. False when the body keeps what the world
// gives it.
bool AnimalLocomotion::MoveInAir(const StepContext& c, glm::vec3& out) {
  UseGravity(true);
  // Without a command the horizontal speed is kept, so a jump carries on with the momentum it had;
  // the vertical speed is not touched here in either case.
  if (c.speed > 0.f) {
    const glm::vec2 p = MoveTowards(c.planarVel, c.planarWanted, settings.airAcceleration * c.dt);
    out.x = p.x;
    out.z = p.y;
  } else if (!c.jumped) {
    return false;  // keep what the world gives it
  }
  return true;
}

// ---- animator -----------------------------------------------------------------------------

void AnimalLocomotion::FeedAnimator(bool jumped, bool attacked) {
  // Without an animator the children are searched only once in kRefreshSteps steps, not in each
  // one.
  if (!animator_ && !animatorSetByHand_ && --animatorSearchCountdown_ <= 0) {
    animatorSearchCountdown_ = kRefreshSteps;
    animator_ = Ref<AnimatorHandle>(Owner().FindComponentInChildren<AnimatorHandle>());
  }
  AnimatorHandle* a = animator_.Get();
  if (!a) return;
  const AnimatorDefinition* def = a->Definition();
  if (!def) return;
  const int* ids = ParamIds();
  // The parameters are matched once per definition and remembered as bits. One with the right name
  // but another kind counts as absent, so it is not written.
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
  // Triggers come from this step's own flags, so one jump or attack fires its trigger once, while
  // the other values are written again in each step.
  if (jumped && has(kJumpTrigger)) a->FireTrigger(ids[kJumpTrigger]);
  if (attacked && has(kAttackTrigger)) a->FireTrigger(ids[kAttackTrigger]);
  if (has(kAttackIndex)) a->SetInt(ids[kAttackIndex], attackIndex_);
  if (has(kAction)) a->SetBool(ids[kAction], state_ == LocomotionState::Action);
  if (has(kActionId)) a->SetInt(ids[kActionId], CurrentAction());
  if (has(kState)) a->SetInt(ids[kState], static_cast<int>(state_));
  if (has(kGaitSpeed)) a->SetFloat(ids[kGaitSpeed], gaitAnimSpeed_);
}

}  // namespace engine
