#pragma once
// Game time as the components see it. Written only by the frame loop (Runtime).
#include <cstdint>

namespace engine {

class Runtime;

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;

  // Seconds of scaled time the current frame covers (inside a physics step: the fixed step).
  static float DeltaTime();
  // Seconds of real time the current frame covers, whatever the time scale.
  static float UnscaledDeltaTime();
  static float FixedDeltaTime() { return kFixedDeltaTime; }
  // Scaled seconds since the runtime started.
  static float GameTime();
  // Unscaled seconds since the runtime started (frame-based: fixed in headless runs).
  static float UnscaledTime();
  // Scaled seconds since the current main scene finished loading.
  static float TimeSinceSceneLoad();
  // Real seconds since start; in a headless run it advances by the fixed frame time so
  // runs stay deterministic.
  static double RealTimeSinceStart();
  static float TimeScale();
  // 0 pauses everything that runs on scaled time; negative values are clamped to 0.
  static void SetTimeScale(float scale);
  static std::uint64_t FrameCount();
  static bool InPhysicsStep();

 private:
  friend class Runtime;
  friend class SceneManager;
  struct State {
    float deltaTime = 0.f;
    float unscaledDeltaTime = 0.f;
    float gameTime = 0.f;
    float unscaledTime = 0.f;
    float sceneLoadTime = 0.f;
    double realTime = 0.0;
    float timeScale = 1.f;
    std::uint64_t frameCount = 0;
    bool inPhysicsStep = false;
  };
  static State& S();
};

}  // namespace engine
