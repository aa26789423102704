#pragma once
// The game clock of a gameplay scene: pause and resume by the engine's time scale, and how
// long the scene has been running.
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Flow/GameTime.h"

namespace Thornquill::Game {

class GameTimeController : public engine::SceneComponent {
 public:
  void Pause();
  void Resume();
  // Seconds since the scene was loaded, whole seconds as minutes and seconds.
  GameTime GetLevelTime() const;

 protected:
  // Every gameplay scene starts unpaused.
  void OnFirstFrame() override { Resume(); }
};

}  // namespace Thornquill::Game
