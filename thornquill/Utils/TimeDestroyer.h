#pragma once
// Destroys its scene object `destroyTime` seconds of game time after being enabled.
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Utils {

class TimeDestroyer : public engine::SceneComponent {
 public:
  float destroyTime = 0.f;

  engine::Routine DestroyAfter(float seconds);

 protected:
  void OnEnabled() override;
  void OnDestroyed() override;
};

}  // namespace Thornquill::Utils
