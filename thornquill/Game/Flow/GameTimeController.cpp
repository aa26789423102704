#include "thornquill/Game/Flow/GameTimeController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Thornquill::Game {

void GameTimeController::Pause() {
  engine::Log::Info("call pause");
  engine::Time::SetTimeScale(0.f);
}

void GameTimeController::Resume() {
  engine::Log::Info("call resume");
  engine::Time::SetTimeScale(1.f);
}

GameTime GameTimeController::GetLevelTime() const { return GameTime(engine::Time::TimeSinceSceneLoad()); }

}  // namespace Thornquill::Game
