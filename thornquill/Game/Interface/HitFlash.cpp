#include "thornquill/Game/Interface/HitFlash.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Interface/HealthBar.h"

namespace Thornquill::Game {

namespace {

// Along the ground, away from `from`; zero when standing on the same spot.
glm::vec3 AwayFrom(const glm::vec3& at, const glm::vec3& from) {
  glm::vec3 d = at - from;
  d.y = 0.f;
  const float len = glm::length(d);
  return len > 1e-4f ? d / len : glm::vec3(0.f);
}

void KnockBack(engine::SceneObject& target, const glm::vec3& from) {
  const glm::vec3 at = target.Node().Position();
  const glm::vec3 push = AwayFrom(at, from) * HitFlash::kKnockBack;
  if (push == glm::vec3(0.f)) return;
  // A walker on the navigation surface is put back on it, still walking where it went.
  if (engine::NavAgent* agent = target.FindComponent<engine::NavAgent>(); agent && agent->IsOnNavMesh()) {
    const bool walking = agent->HasPath() || agent->PathPending();
    const glm::vec3 destination = agent->Destination();
    if (agent->Warp(at + push) && walking) agent->SetDestination(destination);
    return;
  }
  engine::RigidBody* body = target.FindComponent<engine::RigidBody>();
  if (body && !body->IsKinematic() && body->InWorld()) {
    // The same distance covered in about a tenth of a second.
    body->SetVelocity(body->Velocity() + push * 10.f);
    return;
  }
  target.Node().SetPosition(at + push);
}

}  // namespace

void HitFlash::Hit(engine::SceneObject& target, const glm::vec3* from) {
  HitFlash* flash = target.FindComponent<HitFlash>();
  if (!flash) flash = &target.AddComponent<HitFlash>();
  flash->Flash();
  if (from) KnockBack(target, *from);
}

void HitFlash::HitBy(engine::SceneObject& target, IDamageable* damager, bool push) {
  engine::SceneNode* at = damager && push ? damager->Position() : nullptr;
  const glm::vec3 from = at ? at->Position() : glm::vec3(0.f);
  Hit(target, at ? &from : nullptr);
}

void HitFlash::Flash() {
  left_ = kFlashSeconds;
  if (Flashing()) return;  // a hit while flashing only lengthens it
  for (engine::render::MeshRenderer* r : Owner().FindComponentsInChildren<engine::render::MeshRenderer>()) {
    if (!r->material || r->FindComponentInParents<HealthBar>()) continue;
    auto tinted = std::make_shared<engine::render::Material>(*r->material);
    tinted->color = glm::mix(r->material->color, kFlashColor, kFlashAmount);
    tinted->color.a = r->material->color.a;
    tinted->MarkChanged();
    swaps_.push_back({engine::Ref<engine::render::MeshRenderer>(r), r->material, tinted});
    r->material = tinted;
  }
}

void HitFlash::Restore() {
  for (Swap& s : swaps_)
    // A renderer given another material meanwhile keeps that one.
    if (engine::render::MeshRenderer* r = s.renderer.Get(); r && r->material == s.tinted) r->material = s.original;
  swaps_.clear();
}

void HitFlash::OnFrame() {
  if (!Flashing()) return;
  left_ -= engine::Time::DeltaTime();
  if (left_ <= 0.f) Restore();
}

void HitFlash::OnDisabled() { Restore(); }

}  // namespace Thornquill::Game
