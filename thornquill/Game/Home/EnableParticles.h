#pragma once
// Runs the object's particle effects only while some camera sees the object: they start
// when it comes into view and stop when it leaves every view.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Home/IParticleEffect.h"

namespace Thornquill::Game {

class EnableParticles : public engine::SceneComponent {
 public:
  std::vector<engine::Ref<IParticleEffect>> particles;

  // Whether an enabled camera has the object's position in its view.
  bool SeenByAnyCamera() const;

 protected:
  void OnFrame() override;

 private:
  void BecameVisible();
  void BecameInvisible();
  bool visible_ = false;
};

}  // namespace Thornquill::Game
