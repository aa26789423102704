/*
 * Chooses where a computer player should head from the runs now on in the scene. Races are
 * searched before follow runs, so a race wins when both are on. Nothing is kept between calls:
 * quests and leaders are looked up afresh each time.
 */
#include "thornquill/Game/Races/AutoRacer.h"

#include <glm/geometric.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Races/Follow.h"
#include "thornquill/Game/Races/Race.h"

namespace Thornquill::Game {

namespace {
// Farther than this behind the leader, the animal sprints to catch up.
constexpr float kCatchUp = 10.f;
}  // namespace

std::optional<AutoRaceStep> AutoRaceStepFor(const glm::vec3& here) {
  auto& rt = engine::Runtime::Current();
  for (auto* race : rt.FindAll<Data::Levels::RaceQuest>()) {
    if (!race->IsActiveAndEnabled() || race->Decided() || race->Holding()) continue;
    const int i = race->currentPlayerPointIndex;
    // Skips a race without checkpoints, and one whose last checkpoint is passed, when the index
    // equals the list's size.
    if (i < 0 || i >= static_cast<int>(race->points.size())) continue;
    if (Data::Levels::RacePoint* next = race->points[static_cast<std::size_t>(i)].Get())
      return AutoRaceStep{next->Node().Position(), true};
  }
  for (auto* follow : rt.FindAll<Data::Levels::FollowQuest>()) {
    if (!follow->IsActiveAndEnabled() || follow->Decided() || follow->Holding()) continue;
    // The nearest leader.
    Data::Levels::FollowContestant* best = nullptr;
    float bestDistance = 0.f;
    for (auto& ref : follow->contestants)
      if (Data::Levels::FollowContestant* c = ref.Get()) {
        const float d = glm::distance(c->Node().Position(), here);
        if (!best || d < bestDistance) {
          best = c;
          bestDistance = d;
        }
      }
    // A leader 12 away is chased at a sprint, one exactly 10 away is not. A quest with no leader
    // left falls through to the next.
    if (best) return AutoRaceStep{best->Node().Position(), bestDistance > kCatchUp};
  }
  return std::nullopt;
}

}  // namespace Thornquill::Game
