#pragma once
// A cooldown: Ready once `cooldown` seconds of game time have passed since the last reset.
#include "engine/core/SceneComponent.h"

namespace Thornquill::Utils {

class Timer : public engine::SceneComponent {
 public:
  float curTime = 0.f;
  float cooldown = 0.f;

  float Cooldown() const { return cooldown; }
  // A new cooldown always starts a full wait.
  void SetCooldown(float value) {
    curTime = 0.f;
    cooldown = value;
  }
  bool Ready() const { return curTime >= cooldown; }
  void Reset() { curTime = 0.f; }

 protected:
  void OnCreate() override { curTime = 0.f; }
  void OnFrame() override;
};

}  // namespace Thornquill::Utils
