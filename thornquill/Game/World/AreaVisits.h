#pragma once
// AreaVisits: whether the player is away from the town in an area scene (the home yard),
// kept per runtime. An area's arrival point enters itself when it brings the player in and
// leaves when it sends the player back; an area whose scene has gone (or whose arrival point
// is switched off) no longer counts. The town's spawners and path controllers hand nothing
// out meanwhile, and the player's rescue leaves an animal in an area alone.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class AreaVisits : public engine::RuntimeService {
 public:
  static AreaVisits& Of(engine::Runtime& runtime) { return runtime.Service<AreaVisits>(); }
  // True while some area holds the player (nothing is added to a runtime that never had a visit).
  static bool PlayerAway(const engine::Runtime& runtime);

  void Enter(engine::SceneComponent& area);
  void Leave(engine::SceneComponent& area);
  bool Away() const;

 private:
  std::vector<engine::Ref<engine::SceneComponent>> areas_;
};

}  // namespace Thornquill::Game
