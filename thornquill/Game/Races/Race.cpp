/*
 * Moves contestants along a course, tracks the player's checkpoints and works the hazards. Setting
 * up the race places each contestant, which starts a timed send-off; from then on the per-frame
 * step advances it point by point until it reports its arrival, which loses the race. The player's
 * progress comes from checkpoint triggers instead, and the last one wins it. Agent and animal are
 * separate objects: the agent plans the path, the AI moves the animal, and the agent is brought
 * back to the animal's feet each frame.
 */
#include "thornquill/Game/Races/Race.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locomotion/AnimalAIControl.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/pool/Pool.h"
#include "engine/render/Components.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace Thornquill::Data::Levels {

// --- the runner ----------------------------------------------------------------------------------

bool CourseRunner::AgentOn() const {
  engine::NavAgent* a = agent.Get();
  return a && a->IsActiveAndEnabled() && a->IsOnNavMesh();
}

// The agent is given the point's position as it is now, so a point that moves needs another call.
void CourseRunner::SetDestination(engine::SceneObject& point) {
  if (engine::AnimalAIControl* ai = animalControl.Get()) ai->SetTarget(&point);
  if (engine::NavAgent* a = agent.Get()) a->SetDestination(point.Node().Position());
}

void CourseRunner::Place(engine::SceneNode& position) {
  Game::OnLevelLoadTeleport::PlaceAt(Owner(), position.Position(), position.Rotation());
  if (auto* animal = FindComponent<engine::AnimalLocomotion>()) {
    const glm::vec3 f = position.Forward();
    // The controller is given its yaw in degrees besides the node's rotation: a forward of (0,0,1)
    // gives 0 and (1,0,0) gives 90.
    animal->SetYaw(glm::degrees(std::atan2(f.x, f.z)));
  }
  if (engine::NavAgent* a = agent.Get()) {
    // The agent sits on an object of its own, so placing the animal does not bring it along.
    a->Node().SetPosition(position.Position());
    a->Warp(position.Position());
  }
  if (engine::AnimalAIControl* ai = animalControl.Get()) {
    ai->ClearTarget();
    // Round corners: the next corner of the agent's path that is not right underfoot.
    engine::Ref<engine::NavAgent> way = agent;
    // The path source outlives this call, so it holds references and checks them at each use
    // instead of keeping bare pointers.
    engine::Ref<engine::SceneObject> self(&Owner());
    ai->SetPathSource([way, self]() -> std::optional<glm::vec3> {
      engine::NavAgent* a = way.Get();
      engine::SceneObject* me = self.Get();
      if (!a || !me || !a->IsOnNavMesh()) return std::nullopt;
      const glm::vec3 at = me->Node().Position();
      for (int i = 0; i < a->CornerCount(); ++i) {
        const glm::vec3 c = a->Corner(i);
        // Height is ignored. From an animal at the origin, a corner at x 0.1, z 0.2 is about 0.22
        // away and skipped; one at x 3, z 4 is 5 away and returned.
        if (glm::length(glm::vec2(c.x - at.x, c.z - at.z)) > 0.4f) return c;
      }
      return std::nullopt;
    });
  }
  // Clearing started keeps OnFrame from counting points during the countdown, and the index has to
  // be 0 by the time SendOff reads it.
  finished = false;
  started = false;
  lastFrameNavmeshEnabled = true;
  currentPointIndex = 0;
  StartRoutine(SendOff());
}

// The destination is set before started is raised, so OnFrame does not measure the remaining
// distance before there is a point to reach.
engine::Routine CourseRunner::SendOff() {
  co_await engine::WaitSeconds(StartLineQuest::kHoldSeconds);
  if (currentPointIndex < static_cast<int>(points.size()))
    if (engine::SceneObject* p = points[static_cast<std::size_t>(currentPointIndex)].Get()) SetDestination(*p);
  started = true;
}

void CourseRunner::OnFrame() {
  timeDelay += engine::Time::DeltaTime();
  const bool on = AgentOn();
  // The test of `on` has to stay ahead of the agent's use, since it proves the agent exists. With
  // 1.9 left but only 1 s since the last point, the point waits until more than 1.5 s have passed.
  if (started && on && agent->RemainingDistance() < kReachDistance && !finished &&
      timeDelay > kMinSecondsBetweenPoints && lastFrameNavmeshEnabled) {
    timeDelay = 0.f;
    ++currentPointIndex;
    engine::Log::Info("{}: point {}", Owner().Name(), currentPointIndex);
    // With three points the index runs 0, 1, 2 and becomes 3 at the last arrival, which ends the
    // course.
    if (currentPointIndex < static_cast<int>(points.size())) {
      if (engine::SceneObject* p = points[static_cast<std::size_t>(currentPointIndex)].Get()) SetDestination(*p);
    } else {
      finished = true;
      if (engine::AnimalAIControl* ai = animalControl.Get()) ai->ClearTarget();
      Arrived();
    }
  }
  // Stored after the test above, so that the test sees the previous frame's state.
  lastFrameNavmeshEnabled = on;
  // The agent finds the way from where the animal is now.
  engine::NavAgent* a = agent.Get();
  if (!a || !a->IsActiveAndEnabled()) return;
  auto* animal = FindComponent<engine::AnimalLocomotion>();
  const glm::vec3 feet = animal ? animal->FeetPosition() : Node().Position();
  if (a->IsOnNavMesh()) {
    // The warp comes first in the condition, so an agent off the mesh is brought back even before
    // the send-off or after the finish. Only a runner still on its course is then given its
    // current point again.
    a->Node().SetPosition(feet);
  } else if (a->Warp(feet) && started && !finished && currentPointIndex < static_cast<int>(points.size())) {
    if (engine::SceneObject* p = points[static_cast<std::size_t>(currentPointIndex)].Get()) SetDestination(*p);
  }
}

// --- checkpoints -------------------------------------------------------------------------------

bool RacePoint::IsActive() const { return Owner().ActiveInHierarchy(); }

void RacePoint::OnTriggerEnter(engine::Collider& other) {
  // Contacts are ignored until the quest has introduced itself through Initialize.
  if (RaceQuest* quest = raceQuest.Get(); quest && TagOf(other, PLAYER_TAG)) quest->PlayerEnter(*this);
}

// --- contestants -------------------------------------------------------------------------------

void RaceContestant::Initialize(RaceQuest& race, engine::SceneNode& position) {
  quest = engine::Ref<RaceQuest>(&race);
  // Empty references are left out, so a contestant's index counts only the checkpoints that
  // existed at this moment.
  points.clear();
  for (auto& p : race.points)
    if (RacePoint* point = p.Get()) points.emplace_back(&point->Owner());
  // Its size follows the size of the player's animal.
  if (Game::LocomotionComponentInfo* info = race.playerInfo.Get())
    if (engine::SceneNode* model = info->ModelTransform()) {
      const int size = ContestantSizeClass(model->LocalScale().x);
      // Class 0 takes scale08, 1 takes scale09 and anything higher scale10; a negative class
      // leaves the size as it is.
      if (size >= 0) Node().SetLocalScale(glm::vec3(size == 0 ? scale08 : size == 1 ? scale09 : scale10));
    }
  Place(position);
}

void RaceContestant::Arrived() {
  if (RaceQuest* race = quest.Get()) race->ContestantArrived(*this);
}

// --- the race ----------------------------------------------------------------------------------

void RaceQuest::Initialize() {
  BeginStart();
  if (points.empty())
    for (RacePoint* p : Owner().FindComponentsInChildren<RacePoint>(true)) points.emplace_back(p);
  if (points.empty()) {
    engine::Log::Error("{}: a race without checkpoints cannot start", Owner().Name());
    return;
  }
  for (auto& p : points)
    if (RacePoint* point = p.Get()) point->Owner().SetActive(false);
  if (RacePoint* first = points.front().Get()) first->Owner().SetActive(true);
  currentPlayerPointIndex = 0;
  // Contestants and start positions are paired by index, and whatever has no partner is left out.
  for (std::size_t i = 0; i < contestants.size() && i < contestantPos.size(); ++i)
    if (RaceContestant* c = contestants[i].Get())
      if (engine::SceneObject* at = contestantPos[i].Get()) c->Initialize(*this, at->Node());
  for (auto& p : points)
    if (RacePoint* point = p.Get()) point->Initialize(*this);
}

void RaceQuest::PlayerEnter(RacePoint& racePoint) {
  // Once the last checkpoint is passed the index equals the list's size, so this also keeps the
  // lookup below in range.
  if (Decided() || currentPlayerPointIndex >= static_cast<int>(points.size())) return;
  // Only the checkpoint the player needs counts (the others are out of the scene anyway).
  if (points[static_cast<std::size_t>(currentPlayerPointIndex)].Get() != &racePoint) return;
  racePoint.Owner().SetActive(false);
  ++currentPlayerPointIndex;
  // With three checkpoints, passing the third makes the index 3: there is no next one to switch
  // on, and the race is won.
  if (currentPlayerPointIndex < static_cast<int>(points.size())) {
    if (RacePoint* next = points[static_cast<std::size_t>(currentPlayerPointIndex)].Get())
      next->Owner().SetActive(true);
  } else {
    ReportWin();
  }
}

// One arrival is enough, whichever contestant it is.
void RaceQuest::ContestantArrived(RaceContestant&) { ReportLose(); }

// --- obstacles ---------------------------------------------------------------------------------

namespace {
// Whole numbers lose their decimals, so 5 gives "5"; the limit keeps the cast within int. Others
// are trimmed of trailing zeros: 2.5 becomes "2.500000" and then "2.5".
std::string NumberText(float v) {
  if (std::floor(v) == v && std::fabs(v) < 1e6f) return std::to_string(static_cast<int>(v));
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}
}  // namespace

void RaceObstacle::OnFirstFrame() {
  // Made once, so a later change to damage alters the hit but not the number shown.
  DAMAGE_STR = NumberText(damage);
  popup = engine::Ref<Game::PopupController>(engine::Runtime::Current().FindFirst<Game::PopupController>());
  Game::WorldLayers::Define();
  layerPlayerInteraction = engine::Layers::NameToLayer(Game::WorldLayers::kAnimal);
}

void RaceObstacle::OnTriggerEnter(engine::Collider& other) {
  // The flag covers both a resting hazard and one used up for good. Trigger colliders, such as
  // probes, do not set it off.
  if (destroyed || other.IsTrigger()) return;
  engine::SceneObject& o = other.Owner();
  if (o.Layer() != layerPlayerInteraction || !o.FindComponentInParents<Game::CharacterStats>()) return;
  Game::IDamageable* hurt = o.FindComponentInParents<Game::IDamageable>();
  if (!hurt) return;
  engine::SceneNode* at = hurt->Position();
  ShowPopup(popup.Get(), at ? at->Position() : o.Node().Position(), DAMAGE_STR, {1.f, 0.f, 0.f, 1.f}, 2.f, 0.f);
  hurt->GetHit(this, damage);
  if (!fxName.empty()) {
    if (engine::SceneObject* fx = engine::Pool::Get().Acquire(fxName, Node().Position()))
      StartRoutine(ReleaseFx(engine::Ref<engine::SceneObject>(fx)));
    PlaySound("boom2", 1.f, 1.f);
  }
  // Reached only after a hit, so a contact turned away above does not use up the hazard.
  destroyed = true;
  if (destroyAfterEntering) {
    // No Rearm is started here, so the flag stays set; only the mesh is hidden and the object
    // stays in the scene.
    if (engine::render::MeshRenderer* r = renderer.Get()) r->SetEnabled(false);
  } else {
    StartRoutine(Rearm());
  }
}

// Hits come from entering, so an animal still standing inside when the rest ends is not hurt until
// it enters again.
engine::Routine RaceObstacle::Rearm() {
  co_await engine::WaitSeconds(kRestSeconds);
  destroyed = false;
}

// The effect came from the pool and has to go back there; if it is gone after the wait, nothing is
// released.
engine::Routine RaceObstacle::ReleaseFx(engine::Ref<engine::SceneObject> fx) {
  co_await engine::WaitSeconds(5.f);
  if (engine::SceneObject* o = fx.Get()) engine::Pool::Get().Release(*o);
}

}  // namespace Thornquill::Data::Levels
