/*
 * Runs the leader of a follow run and decides when the player has won. The quest's set-up hands
 * each leader its start position and the waypoints, and the shared course code then walks it along
 * them. Meanwhile each physics step measures the distance to the player's model, which both halts
 * or releases the leader and, once an arrival is recorded in the quest, settles the win.
 */
#include "thornquill/Game/Races/Follow.h"

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/locomotion/AnimalAIControl.h"
#include "engine/nav/NavAgent.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Data::Levels {

void FollowContestant::Initialize(FollowQuest& follow, engine::SceneNode& position) {
  quest = engine::Ref<FollowQuest>(&follow);
  points.clear();
  for (auto& p : follow.points)
    if (FollowPoint* point = p.Get()) points.emplace_back(&point->Owner());
  playerFinished = false;
  // Has to be read while the agent still has its walking speed, because waiting sets that to 0 and
  // this copy is what restores it.
  if (engine::NavAgent* a = agent.Get()) speedCached = a->Speed();
  Place(position);
}

bool FollowContestant::IsActive() const { return Owner().ActiveInHierarchy(); }

void FollowContestant::Arrived() {
  if (FollowQuest* follow = quest.Get()) follow->ContestantArrived(*this);
}

void FollowContestant::OnPhysicsStep() {
  FollowQuest* follow = quest.Get();
  Game::LocomotionComponentInfo* info = follow ? follow->playerInfo.Get() : nullptr;
  engine::SceneNode* player = info ? info->ModelTransform() : nullptr;
  if (!player) return;
  const float d = glm::distance(player->Position(), Node().Position());
  // Too far ahead: it stands (its agent's speed 0, its legs still) until the player comes.
  const bool wait = d > distanceWaitPlayer;
  // After the send-off this acts only when waiting flips; before it, every step, so a flag left
  // from an earlier run cannot hold the change back. At the default distance, 26 stops the leader
  // and exactly 25 does not.
  if (wait != waiting_ || !started) {
    waiting_ = wait;
    if (engine::NavAgent* a = agent.Get()) a->SetSpeed(wait ? 0.f : speedCached);
    if (engine::AnimalAIControl* ai = animalControl.Get()) ai->SetEnabled(!wait);
  }
  // Being close does not count until a leader has arrived. The flag keeps the win from being
  // reported again on later steps.
  if (d < kWinDistance && follow->npcArrivedToFinish && !playerFinished) {
    playerFinished = true;
    follow->PlayerFinished();
  }
}

void FollowQuest::Initialize() {
  npcArrivedToFinish = false;
  BeginStart();
  if (points.empty())
    for (FollowPoint* p : Owner().FindComponentsInChildren<FollowPoint>(true)) points.emplace_back(p);
  if (points.empty()) {
    engine::Log::Error("{}: a follow run without waypoints cannot start", Owner().Name());
    return;
  }
  for (auto& p : points)
    if (FollowPoint* point = p.Get()) point->Owner().SetActive(false);
  if (FollowPoint* first = points.front().Get()) first->Owner().SetActive(true);
  currentPlayerPointIndex = 0;
  // Paired by index: with three contestants and two positions, the third is never set up.
  for (std::size_t i = 0; i < contestants.size() && i < contestantPos.size(); ++i)
    if (FollowContestant* c = contestants[i].Get())
      if (engine::SceneObject* at = contestantPos[i].Get()) c->Initialize(*this, at->Node());
  for (auto& p : points)
    if (FollowPoint* point = p.Get()) point->raceQuest = engine::Ref<FollowQuest>(this);
}

}  // namespace Thornquill::Data::Levels
