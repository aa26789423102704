/*
 * Tracks the arrival points that have brought the player in; gone ones are dropped on each change
 * and passed over by Away(), which asks for one that is still active.
 */
#include "thornquill/Game/World/AreaVisits.h"

#include <algorithm>

namespace Thornquill::Game {

bool AreaVisits::PlayerAway(const engine::Runtime& runtime) {
  const AreaVisits* visits = runtime.FindService<AreaVisits>();
  return visits && visits->Away();
}

void AreaVisits::Enter(engine::SceneComponent& area) {
  std::erase_if(areas_, [](const engine::Ref<engine::SceneComponent>& a) { return !a; });
  // Compares addresses, so entering twice still leaves one entry for Leave() to remove.
  if (std::none_of(areas_.begin(), areas_.end(), [&](const auto& a) { return a.Raw() == &area; }))
    areas_.emplace_back(&area);
}

void AreaVisits::Leave(engine::SceneComponent& area) {
  std::erase_if(areas_, [&](const engine::Ref<engine::SceneComponent>& a) { return !a || a.Raw() == &area; });
}

bool AreaVisits::Away() const {
  return std::any_of(areas_.begin(), areas_.end(), [](const engine::Ref<engine::SceneComponent>& a) {
    const engine::SceneComponent* c = a.Get();
    return c && c->IsActiveAndEnabled();
  });
}

}  // namespace Thornquill::Game
