/*
 * Keeps a zone's node list filled from its own hierarchy and flips the zone's active flag as
 * player-tagged colliders enter or leave.
 */
#include "thornquill/Game/Paths/PathPointSpawner.h"

#include "engine/physics/Collider.h"
#include "thornquill/Game/Paths/Point.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {

void PathPointSpawner::CheckEmptyCollection() {
  const bool refill = objects.empty() || (objects.size() > 1 && !objects.front());
  if (!refill) return;
  // Dropping the old entries first keeps surviving nodes from being listed twice.
  objects.clear();
  for (Point* p : Owner().FindComponentsInChildren<Point>(true)) objects.emplace_back(&p->Owner());
}

void PathPointSpawner::OnTriggerEnter(engine::Collider& other) {
  if (other.Owner().TagContains(Tags::kPlayer)) activeSpawner = true;
}

void PathPointSpawner::OnTriggerLeave(engine::Collider& other) {
  if (other.Owner().TagContains(Tags::kPlayer)) activeSpawner = false;
}

}  // namespace Thornquill::Game
