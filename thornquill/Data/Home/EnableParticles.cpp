/*
 * Plays a set of particle effects while the owner's position is in view of some active camera and
 * stops them when it leaves every view. OnFrame compares the current result with visible_ and acts
 * on a change alone.
 */
#include "thornquill/Data/Home/EnableParticles.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"

namespace Thornquill::Data::Home {

bool EnableParticles::SeenByAnyCamera() const {
  auto& renderer = engine::render::Renderer::Of(engine::Runtime::Current());
  const glm::ivec2 screen = renderer.ScreenSize();
  // Casting before dividing keeps the fraction, so 1920 by 1080 gives about 1.78 and not 1. A zero
  // height falls back to 1 to avoid dividing by zero.
  const float aspect = screen.y > 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 1.f;
  const glm::vec3 at = Owner().Node().Position();
  for (engine::render::Camera* cam : renderer.Cameras()) {
    // One point is tested, not the extent of the effects, so they can stop while part of them is
    // still on screen.
    if (!cam->IsActiveAndEnabled()) continue;
    const glm::vec3 v = cam->WorldToViewport(at, aspect);
    if (v.z > cam->nearClip && v.z < cam->farClip && v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f)
      return true;
  }
  return false;
}

void EnableParticles::OnFrame() {
  const bool seen = SeenByAnyCamera();
  if (seen == visible_) return;
  visible_ = seen;
  if (seen)
    BecameVisible();
  else
    BecameInvisible();
}

void EnableParticles::BecameVisible() {
  // Effects that are already running are left alone, and empty references are skipped.
  for (auto& p : particles)
    if (IParticleEffect* e = p.Get(); e && !e->IsPlaying()) e->Play();
}

void EnableParticles::BecameInvisible() {
  for (auto& p : particles)
    if (IParticleEffect* e = p.Get()) e->Stop();
}

}  // namespace Thornquill::Data::Home
