/*
 * Holds one State for the whole program and answers the time queries from it; during a physics
 * step DeltaTime gives the fixed step instead of the frame's.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {

Time::State& Time::S() {
  // Built on the first call, so other static initialisers may ask for the time.
  static State state;
  return state;
}

float Time::DeltaTime() { return S().inPhysicsStep ? kFixedDeltaTime : S().deltaTime; }
float Time::UnscaledDeltaTime() { return S().unscaledDeltaTime; }
float Time::GameTime() { return S().gameTime; }
float Time::UnscaledTime() { return S().unscaledTime; }
float Time::TimeSinceSceneLoad() { return S().gameTime - S().sceneLoadTime; }
double Time::RealTimeSinceStart() { return S().realTime; }
float Time::TimeScale() { return S().timeScale; }
void Time::SetTimeScale(float scale) { S().timeScale = std::max(0.f, scale); }
std::uint64_t Time::FrameCount() { return S().frameCount; }
bool Time::InPhysicsStep() { return S().inPhysicsStep; }

}  // namespace engine
