/*
 * Pauses and resumes play by setting the engine's time scale to 0 or 1; pauses are not counted, so
 * one Resume ends them all.
 */
#include "thornquill/Game/Flow/GameTimeController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Thornquill::Game {

void GameTimeController::Pause() {
  engine::Log::Debug("The game clock is paused");
  engine::Time::SetTimeScale(0.f);
}

void GameTimeController::Resume() {
  engine::Log::Debug("The game clock runs again");
  engine::Time::SetTimeScale(1.f);
}

GameTime GameTimeController::GetLevelTime() const { return GameTime(engine::Time::TimeSinceSceneLoad()); }

}  // namespace Thornquill::Game
