/*
 * Checks each frame whether a camera sees the object's position and acts only when the answer
 * changes, so effects are not restarted or stopped every frame.
 */
#include "thornquill/Game/Home/EnableParticles.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"

namespace Thornquill::Game {

bool EnableParticles::SeenByAnyCamera() const {
  return engine::render::Renderer::Of(engine::Runtime::Current()).IsSeenByAnyCamera(Owner().Node().Position());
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
  // Effects that are already playing are left to run on, and destroyed ones are skipped.
  for (auto& p : particles)
    if (IParticleEffect* e = p.Get(); e && !e->IsPlaying()) e->Play();
}

void EnableParticles::BecameInvisible() {
  for (auto& p : particles)
    if (IParticleEffect* e = p.Get()) e->Stop();
}

}  // namespace Thornquill::Game
