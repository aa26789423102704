#include "thornquill/Game/Paths/Car.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/SceneNode.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/pool/Pool.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/HitFlash.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Tags.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

namespace {
const glm::vec4 kRed{1.f, 0.f, 0.f, 1.f};

// The rotation whose forward (+Z) points along `dir`, upright where it can be.
glm::quat LookRotation(const glm::vec3& dir) {
  const glm::vec3 f = glm::normalize(dir);
  glm::vec3 up{0.f, 1.f, 0.f};
  if (std::abs(glm::dot(f, up)) > 0.9999f) up = {0.f, 0.f, 1.f};
  const glm::vec3 r = glm::normalize(glm::cross(up, f));
  const glm::vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}
}  // namespace

void Car::OnFirstFrame() { layerPlayerInteraction = engine::Layers::NameToLayer(kPlayerLayer); }

void Car::OnEnabled() {
  destroyed = false;
  // A car handed back while it waited behind another one comes out at full speed.
  speed = fullSpeed;
  stopTimer = {};
  rb = Owner().FindComponent<engine::RigidBody>();
  health = 1.f;
  if (engine::RigidBody* body = rb.Get()) {
    // Kinematic for a frame: whatever a wreck left in the body is gone before it drives.
    body->SetKinematic(true);
    StartRoutine(BecomeDynamic());
  }
  canAttack = true;
}

void Car::OnDisabled() {
  StopAllRoutines();
  stopTimer = {};
  // The wreck effect goes back with the car, never left burning in the pool's absence.
  if (engine::SceneObject* fx = wreckFx_.Get()) engine::Pool::Get().Release(*fx);
  wreckFx_.Reset();
}

engine::Routine Car::BecomeDynamic() {
  co_await engine::NextFrame();
  if (engine::RigidBody* body = rb.Get()) {
    body->SetKinematic(false);
    // The physics world gives a kinematic body the velocity of its node's moves; a car that
    // kept it would coast on top of its own driving.
    body->SetVelocity(glm::vec3(0.f));
    body->SetAngularVelocity(glm::vec3(0.f));
  }
}

void Car::Move() {
  if (destroyed) return;
  Point* t = target.Get();
  // No node to head for: the car stands (see MovingObject).
  if (!t) return;
  const float dt = engine::Time::FixedDeltaTime();
  const glm::vec3 here = Node().Position();
  const glm::vec3 d = t->Node().Position() - here;
  if (d != glm::vec3(0.f)) Node().SetRotation(glm::slerp(Node().Rotation(), LookRotation(d), dt * damping));
  if (glm::length(d) <= kNodeReachedDistance) {
    // The end of the road: the car waits at its last node.
    if (Point* next = t->nextPoint.Get()) target = next;
    return;
  }
  Node().SetPosition(here + Node().Forward() * (speed * dt));
}

void Car::OnTriggerEnter(engine::Collider& other) {
  if (destroyed) return;
  engine::SceneObject& o = other.Owner();
  if (!other.IsTrigger() && o.Layer() == layerPlayerInteraction && canAttack &&
      o.FindComponentInParents<CharacterStats>()) {
    if (IDamageable* victim = o.FindComponentInParents<IDamageable>()) {
      if (engine::SceneNode* n = victim->Position())
        if (PopupController* p = Popups()) p->Show(n->Position(), DAMAGE_STR, kRed, 2.f, 0.f);
      victim->GetHit(this, kDamage);
    }
    StartRoutine(Recharge());
    return;
  }
  if (o.TagContains(Tags::kCar)) {
    // A new touch starts the wait over.
    StopRoutine(stopTimer);
    stopTimer = StartRoutine(WaitForCar());
  }
}

engine::Routine Car::Recharge() {
  canAttack = false;
  co_await engine::WaitSeconds(kRechargeTime);
  canAttack = true;
}

engine::Routine Car::WaitForCar() {
  speed = 0.f;
  co_await engine::WaitSeconds(kStopTime);
  speed = fullSpeed;
}

void Car::GetHit(IDamageable* damager, float dmg) {
  if (destroyed) return;
  HitFlash::HitBy(Owner(), damager);
  health -= dmg;
  if (health <= 0.f) {
    engine::SceneNode* from = damager ? damager->Position() : nullptr;
    // Without a place to be thrown from, the car goes straight up.
    Interract(from ? from->Position() : Node().Position(), destructionForce);
    StartRoutine(HandBackLater());
    if (GameState* hub = GameState::instance.Get()) hub->AddScores(kWreckScore);
  }
  if (Sound::SoundController* sc = Sound::SoundController::Instance())
    sc->Play(kHitSound, engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
}

void Car::Interract(const glm::vec3& destroyerPosition, float force) {
  engine::RigidBody* body = rb.Get();
  if (!body) body = Owner().FindComponent<engine::RigidBody>();
  if (!body) {
    body = &Owner().AddComponent<engine::RigidBody>();
    body->SetMass(kAddedBodyMass);
  }
  rb = body;
  if (!destroyed) {
    destroyed = true;
    if (!onDestroyFx.empty()) {
      wreckFx_ = engine::Pool::Get().Acquire(onDestroyFx, Node().Position());
      if (wreckFx_) StartRoutine(ReleaseFxLater());
    }
  }
  // A car wrecked in its very first frame is still kinematic, and a kinematic body takes
  // no impulse.
  body->SetKinematic(false);
  const glm::vec3 towards = Node().Position() + glm::vec3(0.f, 2.f, 0.f) - destroyerPosition;
  const float len = glm::length(towards);
  if (len > 1e-6f) body->AddForce(towards / len * force, engine::ForceMode::Impulse);
}

engine::Routine Car::ReleaseFxLater() {
  co_await engine::WaitSeconds(kWreckTime);
  if (engine::SceneObject* fx = wreckFx_.Get()) engine::Pool::Get().Release(*fx);
  wreckFx_.Reset();
}

engine::Routine Car::HandBackLater() {
  co_await engine::WaitSeconds(kWreckTime);
  HandBack();
}

void Car::HandBack() {
  if (PathController* c = controller.Get()) {
    c->ReturnToPool(*this);
    return;
  }
  // Placed by hand: no pool to go back to, so the wreck just leaves the scene.
  Owner().SetActive(false);
}

}  // namespace Thornquill::Game
