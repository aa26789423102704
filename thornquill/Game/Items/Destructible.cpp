/*
 * Throws a prop with an impulse on each hit and scores it; ResetObject later takes the physics
 * body away. The hit count is shared between Interract and the waiting routines, so a routine can
 * tell that a newer hit has replaced it.
 */
#include "thornquill/Game/Items/Destructible.h"

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/core/SceneNode.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/pool/Pool.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

void Destructible::GetHit(IDamageable* damager, float /*damage*/) {
  engine::SceneNode* from = damager ? damager->Position() : nullptr;
  // Without an attacker's position the prop's own is used, which makes the push go straight along
  // its up axis.
  Interract(from ? from->Position() : Node().Position(), kHitForce);
}

void Destructible::Interract(const glm::vec3& destroyerPosition, float force) {
  // A finished reset destroys the body and clears `rb`, so the next hit has to find or add one
  // again.
  if (!rb) {
    rb = FindComponent<engine::RigidBody>();
    if (!rb) {
      auto& body = Owner().AddComponent<engine::RigidBody>();
      body.SetMass(kAddedBodyMass);
      rb = &body;
    }
  }
  // Counted before a reset starts, so the reset carries this hit's number: once hit 2 lands, the
  // reset of hit 1 gives up.
  ++hits_;
  if (destroyed) {
    StartRoutine(ResetObject(kResetDelay, nullptr, hits_));
  } else {
    destroyed = true;
    if (!fxName.empty()) {
      engine::SceneObject* fx = engine::Pool::Get().Acquire(fxName, Node().Position());
      StartRoutine(ResetObject(kResetDelay, fx, hits_));
    }
  }
  if (auto* snd = Sound::SoundController::Instance())
    snd->Play(kSounds[static_cast<std::size_t>(engine::Random::Range(0, int(kSounds.size())))],
              engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
  // Aiming above the prop adds lift: an attacker level with an upright prop and 2 units away
  // pushes it equally outward and upward.
  const glm::vec3 to = Node().Position() + 2.f * Node().Up();
  const glm::vec3 dir = to - destroyerPosition;
  // Normalising a zero vector would give NaN, so no push is made from that very point.
  if (glm::dot(dir, dir) > 1e-12f) rb->AddForce(glm::normalize(dir) * force, engine::ForceMode::Impulse);
  if (GameState* hub = GameState::instance.Get()) hub->AddScores(kScore);
}

engine::Routine Destructible::ResetObject(float time, engine::Ref<engine::SceneObject> fx, int hit) {
  co_await engine::WaitSeconds(time);
  // Released before the hit check, as no other routine holds this effect.
  if (fx) engine::Pool::Get().Release(*fx);
  // A later hit sent the prop flying again: its own reset comes later.
  if (hit != hits_) co_return;
  // Never frozen in mid-flight: the body goes once the prop has settled.
  float still = 0.f;
  while (still < kSettleTime) {
    const engine::RigidBody* body = FindComponent<engine::RigidBody>();
    if (!body) break;
    const bool resting = body->IsSleeping() || (glm::length(body->Velocity()) < kRestSpeed &&
                                                glm::length(body->AngularVelocity()) < kRestSpin);
    // Rest must be unbroken: one fast frame sets the count back to 0. At 0.1 s a frame it takes
    // three resting frames.
    still = resting ? still + engine::Time::DeltaTime() : 0.f;
    if (still >= kSettleTime) break;
    co_await engine::NextFrame();
    if (hit != hits_) co_return;
  }
  if (auto* body = FindComponent<engine::RigidBody>()) engine::Destroy(*body);
  rb.Reset();
}

}  // namespace Thornquill::Game
