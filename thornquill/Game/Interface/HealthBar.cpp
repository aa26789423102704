/*
 * Scales a pivot by a bot's health and turns the bar toward the main camera. The first frame finds
 * the health source on the parent and subscribes to it; after that the scale follows the health
 * event, while the facing is redone in frames where a camera sees the bar.
 */
#include "thornquill/Game/Interface/HealthBar.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"

namespace Thornquill::Game {

void HealthBar::OnFirstFrame() {
  if (engine::SceneObject* parent = Owner().Parent()) {
    for (auto& c : parent->Components())
      if (auto* s = dynamic_cast<Source*>(c.get())) {
        animal = engine::Ref<Source>(s, c->LifetimeHandle());
        break;
      }
  }
  if (Source* bot = animal.Get()) healthToken_ = bot->HealthChangedEvent().Subscribe([this] { ChangeHealth(); });
  if (engine::render::Camera* cam = engine::render::Renderer::Of(engine::Runtime::Current()).MainCamera())
    mainCameraTr = &cam->Owner();
}

void HealthBar::OnDestroyed() {
  // The subscribed lambda captures `this`, so it must not stay in the event once the bar is gone.
  if (Source* bot = animal.Get()) bot->HealthChangedEvent().Unsubscribe(healthToken_);
}

void HealthBar::ChangeHealth() {
  Source* bot = animal.Get();
  engine::SceneObject* pivot = pivotTransform.Get();
  if (!bot || !pivot) return;
  const float fraction = std::clamp(bot->CurrHealth() / bot->MaxHealth(), 0.f, 1.f);
  // 0/0 is NaN, which clamp lets through; NaN is unequal to itself, so it becomes 0. Health 30 of
  // 120 gives 0.25.
  pivot->Node().SetLocalScale({fraction == fraction ? fraction : 0.f, 1.f, 1.f});
}

bool HealthBar::SeenByAnyCamera() const {
  return engine::render::Renderer::Of(engine::Runtime::Current()).IsSeenByAnyCamera(Owner().Node().Position());
}

void HealthBar::OnFrame() {
  lookOnCamera = SeenByAnyCamera();
  if (!lookOnCamera) return;
  // Tried again here because there may have been no main camera on the first frame.
  if (!mainCameraTr)
    if (engine::render::Camera* cam = engine::render::Renderer::Of(engine::Runtime::Current()).MainCamera())
      mainCameraTr = &cam->Owner();
  if (engine::SceneObject* cam = mainCameraTr.Get()) Owner().Node().LookAt(cam->Node().Position());
}

}  // namespace Thornquill::Game
