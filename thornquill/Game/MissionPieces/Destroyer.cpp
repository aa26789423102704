/*
 * Counts physics steps so that a prop with several colliders takes one blow per step, and keeps an
 * entry for each prop hit, with the pose it had before its first blow. A blow scores, lends a body
 * to a prop that has none and pushes it away; a routine takes the lent body back after a rest.
 * Disabling the trigger walks the same entries to undo the knocks, then empties the list.
 */
#include "thornquill/Game/MissionPieces/Destroyer.h"

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"

namespace Thornquill::Game {

void QuestDestroyerTrigger::OnPhysicsStep() { ++step_; }

void QuestDestroyerTrigger::OnTriggerEnter(engine::Collider& other) {
  if (!Data::Levels::TagOf(other, interractionTag)) return;
  engine::SceneObject& go = other.Owner().TagContains(interractionTag) ? other.Owner() : Data::Levels::ObjectOf(other);
  std::size_t at = goEntries.size();
  for (std::size_t i = 0; i < goEntries.size(); ++i)
    if (goEntries[i].go.Get() == &go) at = i;
  // An `at` equal to the size means the prop has no entry yet; the push_back below makes that
  // index valid.
  if (at == goEntries.size()) {
    // Recorded once, where it stood before its first blow.
    GoEntry e;
    e.go = engine::Ref<engine::SceneObject>(&go);
    e.position = go.Node().Position();
    e.quat = go.Node().Rotation();
    goEntries.push_back(std::move(e));
  } else if (goEntries[at].lastStep == step_) {
    return;  // another of its colliders in the same step: one blow
  }
  GoEntry& entry = goEntries[at];
  entry.lastStep = step_;
  if (auto* hub = GameState::instance.Get()) hub->AddScores(kScore);
  auto* body = go.FindComponent<engine::RigidBody>();
  if (!body) {
    body = &go.AddComponent<engine::RigidBody>();
    body->SetMass(kAddedMass);
    entry.addedBody = engine::Ref<engine::RigidBody>(body);
  }
  // Adding two units of height tips the push upwards; a near-zero vector is skipped, as
  // normalising it would divide by zero.
  const glm::vec3 towards = go.Node().Position() + glm::vec3(0.f, 2.f, 0.f) - Node().Position();
  if (glm::length(towards) > 1e-4f)
    body->AddForce(glm::normalize(towards) * explosionForce, engine::ForceMode::Impulse);
  Data::Levels::PlaySound(Sounds[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(Sounds.size())))],
                          engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
  if (entry.addedBody) StartRoutine(Rest(entry.addedBody, at));
}

engine::Routine QuestDestroyerTrigger::Rest(engine::Ref<engine::RigidBody> body, std::size_t entry) {
  // The check below wants 3 / 0.02 = 150 steps since the last blow, with one step of slack, so a
  // prop hit again after 2 s keeps its body until the later routine ends. The test on `body`
  // matters too: two emptied references would compare equal.
  co_await engine::WaitSeconds(kRestDelay);
  // A later blow gave it a new rest; only the body this trigger added is taken away.
  if (entry < goEntries.size() && goEntries[entry].addedBody.Get() == body.Get() && body &&
      goEntries[entry].lastStep + static_cast<std::uint64_t>(kRestDelay / 0.02f) <= step_ + 1) {
    engine::DestroyImmediate(*body);
    goEntries[entry].addedBody.Reset();
  }
}

void QuestDestroyerTrigger::Restore(bool poseFirst) {
  for (auto& e : goEntries) {
    engine::SceneObject* go = e.go.Get();
    if (!go) continue;
    const auto pose = [&] {
      go->Node().SetPosition(e.position);
      go->Node().SetRotation(e.quat);
    };
    if (poseFirst) pose();
    if (auto* body = e.addedBody.Get()) {
      engine::DestroyImmediate(*body);
    } else if (auto* own = go->FindComponent<engine::RigidBody>()) {
      // Its own body stays; it is put back at rest.
      if (own->InWorld()) {
        own->MovePosition(e.position);
        own->MoveRotation(e.quat);
        own->SetVelocity(glm::vec3(0.f));
        own->SetAngularVelocity(glm::vec3(0.f));
      }
    }
    if (!poseFirst) pose();
    e.addedBody.Reset();
  }
  goEntries.clear();
}

void QuestDestroyerTrigger::OnDisabled() { Restore(false); }

void Destroyer::OnDisabled() { Restore(true); }

}  // namespace Thornquill::Game
