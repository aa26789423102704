#pragma once
// AnimalLocomotion: moves a four-legged animal with a physics body. It sits on the animal's
// root object next to the RigidBody (a capsule or sphere collider on the object or a child
// gives its size), reads the commands of the AnimalInput on the same object each physics
// step, and sets the body's velocity toward where the animal wants to go:
//
//   - gaits walk, trot, run and sprint, picked from how far the stick is pushed and the
//     sprint command; their speeds are `walkSpeed`, `trotSpeed`, `runSpeed` times the gait
//     animation speed, and sprint is the run times `sprintMultiplier`;
//   - acceleration-limited, ground-snapped and slope-aware on the ground; standing still on
//     a slope does not slide; kerbs up to `stepHeight` are stepped over; walls are not;
//   - turning toward the stick direction (camera space) or turning on the spot and moving
//     forward (character space, for keys);
//   - jumping (height `jumpHeight` times the jump height multiplier), one jump per ground
//     contact with a short cooldown; falling off ledges;
//   - swimming at the surface of a WaterVolume (or wherever the Swim command says):
//     buoyancy holds the body at the surface, speeds are slower, no jumping;
//   - attacks: the AttackVolume children of the animal are switched on for the attack's
//     window and off again; OnAttack is raised once per attack;
//   - actions by id (2 is eating): the animal stands still in the action state for the
//     action's duration.
//
// The controller's own state (CurrentState) is what "is it jumping / in the action state"
// means; an AnimatorHandle on the animal (or under it) is fed parameters when it has them
// (see docs/locomotion.md for the names), but never decides anything.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {

class RigidBody;
class Collider;
class AnimatorHandle;
class AnimatorDefinition;
class AnimalInput;
class AnimalAIControl;
class WaterVolume;

enum class LocomotionState : std::uint8_t {
  Idle = 0,    // on the ground, not moving
  Move = 1,    // on the ground, moving at a gait
  Jump = 2,    // in the air after a jump (the jump state)
  Fall = 3,    // in the air without having jumped (walked off a ledge)
  Swim = 4,    // at the water surface
  Attack = 5,  // an attack is under way
  Action = 6,  // an action (eating…) is under way (the action state)
};
const char* LocomotionStateName(LocomotionState s);

enum class Gait : std::uint8_t { Stand = 0, Walk = 1, Trot = 2, Run = 3, Sprint = 4 };
const char* GaitName(Gait g);

// A trigger volume that an animal's attacks switch on. Put it on a child object of the
// animal together with a trigger collider; the controller keeps the object switched off
// between attacks. `index` picks which attack uses it (AnimalLocomotion::SetAttackIndex);
// a negative index is used by every attack. Game code derives from it to react to hits.
class AttackVolume : public SceneComponent {
 public:
  int index = 0;
};

// Tuning. The defaults suit an animal of about dog size (capsule radius 0.3 m).
struct LocomotionSettings {
  // Ground speeds, m/s, before the gait animation speed.
  float walkSpeed = 1.4f;
  float trotSpeed = 2.8f;
  float runSpeed = 4.5f;
  float sprintMultiplier = 1.5f;    // sprint = run × this
  float backwardMultiplier = 0.5f;  // walking backwards = walk × this
  float swimMultiplier = 0.45f;     // in water every gait is slower by this
  float attackMoveMultiplier = 0.35f;
  // Stick magnitude (0…1) below which each gait is chosen: < walkBelow walks, < trotBelow
  // trots, otherwise runs. Below `deadZone` the animal stands.
  float deadZone = 0.08f;
  float walkBelow = 0.45f;
  float trotBelow = 0.8f;

  // Acceleration (m/s²) toward the wanted ground velocity; braking is stronger, so the
  // animal stops quickly and does not slide.
  float acceleration = 18.f;
  float braking = 30.f;
  float airAcceleration = 3.f;
  float waterAcceleration = 6.f;

  // Turning, degrees per second: at a standstill and at run speed (in between blended).
  float turnSpeed = 240.f;
  float turnSpeedAtRun = 150.f;
  // Camera space: beyond this angle off the wanted direction the animal turns on the spot.
  float turnInPlaceAngle = 100.f;

  // Jumping.
  float jumpHeight = 0.9f;    // metres at a multiplier of 1
  float jumpCooldown = 0.2f;  // seconds on the ground before the next jump
  float coyoteTime = 0.12f;   // a jump still counts this long after leaving the ground

  // Ground handling.
  float stepHeight = 0.35f;       // kerbs up to this are stepped over
  float maxSlope = 50.f;          // degrees; steeper ground does not carry the animal
  float groundTolerance = 0.05f;  // gap below the feet that still counts as standing
  float snapDistance = 0.4f;      // walking down steps and slopes keeps to the ground
  std::uint32_t groundMask = Layers::kAll;

  // Water.
  float swimDepth = 0.45f;   // how deep the feet hang below the surface
  float buoyancy = 30.f;     // spring toward the swimming height (1/s²)
  float waterDamping = 9.f;  // damping of vertical motion in water (1/s)

  // Attacks.
  float attackDuration = 0.6f;
  float attackWindowStart = 0.15f;  // attack volumes are on from here…
  float attackWindowEnd = 0.45f;    // …to here (seconds into the attack)

  // Actions.
  float actionDuration = 1.5f;  // for ids not in `actionDurations`
  std::map<int, float> actionDurations{{2, 2.f}};
  float actionMinTime = 0.5f;  // movement input may end an action after this long
};

class AnimalLocomotion : public SceneComponent {
 public:
  AnimalLocomotion();
  ~AnimalLocomotion() override;

  LocomotionSettings settings;

  // --- state -----------------------------------------------------------------------------
  LocomotionState CurrentState() const { return state_; }
  // In the jump state: airborne after a jump, or falling.
  bool InJumpState() const { return state_ == LocomotionState::Jump || state_ == LocomotionState::Fall; }
  bool InActionState() const { return state_ == LocomotionState::Action; }
  bool IsGrounded() const { return grounded_; }
  bool IsSwimming() const { return state_ == LocomotionState::Swim; }
  // Deep enough in water to swim (also true while an action is done in the water).
  bool InWater() const { return inWater_; }
  Gait CurrentGait() const { return gait_; }
  // Seconds in the current state.
  float StateTime() const { return stateTime_; }
  // The facing, degrees about the up axis (0 = +Z, positive toward +X).
  float Yaw() const { return yaw_; }
  void SetYaw(float degrees);
  // Horizontal speed the animal is moving at (m/s).
  float PlanarSpeed() const;
  // The ground speed of a gait now (gait animation speed and multipliers applied).
  float GaitSpeed(Gait g) const;

  // --- tuning set by game code ---------------------------------------------------------
  // Jump height multiplier: 1 jumps `jumpHeight`, 2 twice as high.
  float JumpHeightMultiplier() const { return jumpMultiplier_; }
  void SetJumpHeightMultiplier(float m);
  // Animation speed of the walk, trot and run gaits (the animal's speed stat): scales their
  // ground speeds too.
  float GaitAnimationSpeed() const { return gaitAnimSpeed_; }
  void SetGaitAnimationSpeed(float s);
  // The water surface height used when the Swim command is given outside any WaterVolume
  // (without one, such a command is ignored: there is no surface to swim at).
  void SetWaterLevel(float y);
  void ClearWaterLevel();

  // --- attacks ---------------------------------------------------------------------------
  int AttackIndex() const { return attackIndex_; }
  void SetAttackIndex(int index) { attackIndex_ = index; }
  bool AttackWindowOpen() const { return attackVolumesOn_; }
  // Looks for the AttackVolumes under the animal again (done at the start of every attack,
  // so an exchanged model's volumes are found by themselves).
  void RefreshAttackVolumes();

  // --- actions ---------------------------------------------------------------------------
  // The action id game code works with (-1 = none) and the action flag: while the flag is
  // set with an id of 0 or more, the animal performs that action (and keeps doing it).
  int ActionId() const { return actionId_; }
  void SetActionId(int id) { actionId_ = id; }
  bool ActionFlag() const { return actionFlag_; }
  void SetActionFlag(bool on) { actionFlag_ = on; }
  // Plays action `id` once, as soon as the animal can (on the ground or swimming, not in
  // the middle of a jump or an attack).
  void PlayAction(int id);
  // The action being performed, or -1.
  int CurrentAction() const { return state_ == LocomotionState::Action ? currentAction_ : -1; }

  // --- parts -----------------------------------------------------------------------------
  RigidBody* Body() const { return body_.Get(); }
  AnimalInput* Input() const { return input_.Get(); }
  // The animator fed with parameters; found on the animal or under it when not set.
  void SetAnimator(AnimatorHandle* animator);
  AnimatorHandle* Animator() const { return animator_.Get(); }
  // Reads the collider's size again (after a change of scale or shape).
  void RefreshShape();
  // The body's lowest point and the radius used for ground probes.
  glm::vec3 FeetPosition() const;
  float Radius() const { return radius_; }

  // --- events ----------------------------------------------------------------------------
  EventList<> OnAttack;                       // an attack starts
  EventList<> OnJump;                         // the animal leaves the ground in a jump
  EventList<> OnLand;                         // back on the ground after being airborne
  EventList<int> OnActionStarted;             // action id
  EventList<int> OnActionEnded;               // action id
  EventList<LocomotionState> OnStateChanged;  // the new state

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void OnDisabled() override;

 private:
  struct Commands {
    float magnitude = 0.f;  // 0…1
    float turn = 0.f;       // character space turn, -1…1
    bool hasDirection = false;
    float targetYaw = 0.f;  // camera space
    bool backward = false;
    bool sprint = false;
    bool jump = false;
    bool attack = false;
    bool swim = false;
  };
  struct Probe {
    bool hit = false;
    float distance = 0.f;
    glm::vec3 point{0.f};
    glm::vec3 normal{0.f, 1.f, 0.f};
  };

  // What one physics step works out, handed from one part of the step to the next.
  struct StepContext {
    float dt = 0.f;
    Commands cmd;
    glm::vec3 pos{0.f};     // the body's position
    glm::vec3 vel{0.f};     // its velocity (with a jump's upward speed once it jumps)
    glm::vec3 feet{0.f};    // the lowest point of the collider
    glm::vec3 bottom{0.f};  // the centre of its bottom sphere
    // water
    float swimFeetY = 0.f;  // where the feet float when swimming
    bool wasSwimming = false;
    bool deep = false;
    // ground
    float gap = 0.f;  // between the body and the ground below
    bool onGround = false;
    bool snap = false;  // held down onto the ground
    glm::vec3 groundNormal{0.f, 1.f, 0.f};
    bool swimming = false;
    // what it does
    Gait gait = Gait::Stand;
    float speed = 0.f;
    bool jumped = false;
    bool attacked = false;
    // where it goes
    glm::vec3 forward{0.f, 0.f, 1.f};
    glm::vec3 wanted{0.f};  // the velocity wanted along the ground
    glm::vec2 planarVel{0.f};
    glm::vec2 planarWanted{0.f};
    bool speedingUp = false;
  };

  bool Setup();
  Commands ReadCommands();
  // The parts of a physics step, in the order it runs them.
  void RefreshParts();
  void TakeOverFacing(const RigidBody& body);
  void SenseWater(StepContext& c) const;
  void SenseGround(StepContext& c);
  void UpdateGrounding(const StepContext& c);
  void ChooseGait(StepContext& c) const;
  void ContinueAttack(const StepContext& c);
  void ContinueAction(const StepContext& c);
  void StartNewActivity(StepContext& c);
  void StartJump(StepContext& c);
  void Turn(StepContext& c);
  void Move(RigidBody& body, StepContext& c);
  // The velocity in water, on the ground, in the air; false leaves the body's own.
  bool MoveInWater(const StepContext& c, glm::vec3& out);
  bool MoveOnGround(const StepContext& c, glm::vec3& out);
  bool MoveInAir(const StepContext& c, glm::vec3& out);
  // A ray that passes through the animal's own colliders.
  Probe Cast(const glm::vec3& origin, const glm::vec3& dir, float distance) const;
  bool SphereTouchesOther(const glm::vec3& center, float radius) const;
  bool Walkable(const glm::vec3& normal) const;
  // Lifts the body onto a kerb ahead when one blocks the way; true when it did.
  bool TryStepUp(const glm::vec3& pos, const glm::vec3& moveDir, float speed, float maxStep);
  void SetState(LocomotionState s);
  void StartAttack();
  void EndAttack();
  void SetAttackVolumes(bool on);
  void StartAction(int id);
  void EndAction();
  float ActionDurationOf(int id) const;
  void UseGravity(bool on);
  void FeedAnimator(bool jumped, bool attacked);
  glm::quat YawRotation() const;

  Ref<RigidBody> body_;
  Ref<AnimalInput> input_;
  Ref<AnimalAIControl> ai_;
  Ref<AnimatorHandle> animator_;
  bool animatorSetByHand_ = false;
  int animatorSearchCountdown_ = 0;
  const AnimatorDefinition* fedDefinition_ = nullptr;
  std::uint32_t animatorParams_ = 0;  // bits of the parameters the animator has
  std::vector<Ref<SceneObject>> attackObjects_;
  bool warnedNoBody_ = false;
  bool setupDone_ = false;

  // shape (scaled), relative to the body's origin in its yaw frame
  glm::vec3 localCenter_{0.f, 0.5f, 0.f};
  float radius_ = 0.3f;
  float halfHeight_ = 0.5f;
  int shapeCountdown_ = 0;

  LocomotionState state_ = LocomotionState::Idle;
  Gait gait_ = Gait::Stand;
  float stateTime_ = 0.f;
  float yaw_ = 0.f;
  bool yawDirty_ = false;
  bool grounded_ = false;
  bool gravityOn_ = true;
  bool inWater_ = false;
  float timeSinceGrounded_ = 0.f;
  float timeSinceLanding_ = 10.f;
  bool jumpedSinceGround_ = false;
  float jumpMultiplier_ = 1.f;
  float gaitAnimSpeed_ = 1.f;
  bool hasWaterLevel_ = false;
  float waterLevel_ = 0.f;
  float turnValue_ = 0.f;

  int attackIndex_ = 0;
  bool attackVolumesOn_ = false;

  int actionId_ = -1;
  bool actionFlag_ = false;
  int pendingAction_ = -1;
  int currentAction_ = -1;
};

}  // namespace engine
