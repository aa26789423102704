/*
 * Watches where the player's model is and returns it to the town after it has been outside for
 * long enough. Each frame OnFrame gets the town through Bounds, tests the position and adds up the
 * time spent outside; when the grace period is used up, BringBack picks a landing point and moves
 * the animal. BringBack reads the bounds that OnFrame has already found, so it relies on being
 * called from there.
 */
#include "thornquill/Game/Player/PlayerRescue.h"

#include <algorithm>
#include <glm/common.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/World/AreaVisits.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace Thornquill::Game {
namespace {
// How far from the edges a brought-back animal's search starts, and how far it reaches.
constexpr float kInset = 2.f;
// Tried from small to large, so a point close to the start is preferred over one far away.
constexpr float kSearchRadii[] = {3.f, 10.f, 30.f, 100.f};
// Seconds between looks for the town while there is none.
constexpr float kLookInterval = 1.f;
}  // namespace

// Returns the remembered town, or searches the scene at most once per kLookInterval while there is
// none. The countdown starts at zero, so the first call searches at once, and it uses unscaled
// time, so a pause does not hold it up.
WorldBounds* PlayerRescue::Bounds() {
  if (bounds_) return bounds_.Get();
  lookAgain_ -= engine::Time::UnscaledDeltaTime();
  if (lookAgain_ > 0.f) return nullptr;
  lookAgain_ = kLookInterval;
  bounds_ = engine::Runtime::Current().FindFirst<WorldBounds>();
  return bounds_.Get();
}

void PlayerRescue::OnFrame() {
  const float dt = engine::Time::DeltaTime();
  auto* info = FindComponent<LocomotionComponentInfo>();
  const engine::SceneNode* model = info ? info->ModelTransform() : nullptr;
  const WorldBounds* bounds = model ? Bounds() : nullptr;
  if (!bounds) return;
  const glm::vec3 at = model->Position();
  // Either test is enough. With ground at height 2, for example, a model below 0.5 is out even in
  // the middle of the town.
  const bool out = !bounds->Inside(at, kPastEdge) || at.y < bounds->GroundAt(at.x, at.z) - kBelowGround;
  if (!out || AreaVisits::PlayerAway(engine::Runtime::Current())) {
    // The time outside must be unbroken: one frame back inside, or away in an area scene, starts
    // the count again.
    outFor_ = 0.f;
    return;
  }
  // Scaled time, so a paused game does not use up the grace period.
  outFor_ += dt;
  if (outFor_ < kGrace) return;
  outFor_ = 0.f;
  BringBack();
}

void PlayerRescue::BringBack() {
  auto* info = FindComponent<LocomotionComponentInfo>();
  engine::SceneNode* model = info ? info->ModelTransform() : nullptr;
  const WorldBounds* bounds = bounds_.Get();
  if (!model || !bounds) return;
  const glm::vec3 at = model->Position();
  // The nearest ground inside the town, then the nearest walkable point to it.
  const glm::vec2 half = glm::max(bounds->HalfSize() - glm::vec2(kInset), glm::vec2(0.f));
  // The town is centred on the origin. With a half size of 50 the inset leaves 48, so x = 70
  // becomes 48 and x = 10 stays. The floor of zero on `half` keeps the lower limit of the clamp
  // from exceeding the upper one in a very small town.
  const float x = std::clamp(at.x, -half.x, half.x), z = std::clamp(at.z, -half.y, half.y);
  glm::vec3 back{x, bounds->GroundAt(x, z), z};
  bool found = false;
  const auto& nav = engine::NavMesh::Get();
  if (nav.IsBuilt())
    for (float r : kSearchRadii)
      if (auto p = nav.SamplePosition(back, r)) {
        back = *p;
        found = true;
        break;
      }
  // Used when there is no navigation mesh or no walkable point within the largest radius.
  if (!found) back = bounds->ground.spawnPosition;
  engine::Log::Info(
      "The player's animal left the town at ({:.1f}, {:.1f}, {:.1f}); brought back to ({:.1f}, {:.1f}, {:.1f})", at.x,
      at.y, at.z, back.x, back.y, back.z);
  back.y += 0.05f;  // standing on it, as when it first came into the world
  // The agent, if there is one, is moved along with the object so that both agree on the position.
  if (engine::NavAgent* agent = info->Agent()) agent->Warp(back);
  OnLevelLoadTeleport::PlaceAt(model->Owner(), back, model->Rotation());
  ++rescues;
}

}  // namespace Thornquill::Game
