/*
 * Changes the scene around a mission and puts it back afterwards. Hidden objects and the lighting
 * are recorded on being enabled and restored on being disabled, so the saved values must not be
 * captured twice. The fade runs on physics steps after an outside call to Init, and the remaining
 * pieces do a single setup task.
 */
#include "thornquill/Game/MissionPieces/QuestWorldPieces.h"

#include <algorithm>
#include <functional>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Spawning/BotController.h"

namespace Thornquill::Data::Levels {

engine::SceneObject* FindActiveObject(const std::string& nameOrPath) {
  auto& rt = engine::Runtime::Current();
  for (engine::Scene* scene : rt.AllScenes()) {
    if (nameOrPath.find('/') != std::string::npos) {
      if (auto* o = scene->Find(nameOrPath); o && o->ActiveInHierarchy()) return o;
      // A path is resolved by the scene itself, so the walk by name below is skipped and the next
      // scene is tried.
      continue;
    }
    std::function<engine::SceneObject*(engine::SceneObject&)> walk =
        [&](engine::SceneObject& o) -> engine::SceneObject* {
      // Nothing under an inactive object is active in the hierarchy, so the whole branch can be
      // dropped.
      if (!o.ActiveInHierarchy()) return nullptr;
      if (o.Name() == nameOrPath) return &o;
      for (auto* child : o.Node().Children())
        if (auto* found = walk(child->Owner())) return found;
      return nullptr;
    };
    for (auto* root : scene->Roots())
      if (auto* found = walk(*root)) return found;
  }
  return nullptr;
}

void QuestEnableDisableObj::OnEnabled() {
  disabledObjs.assign(disableForMission.size(), {});
  for (std::size_t i = 0; i < disableForMission.size(); ++i) {
    engine::SceneObject* o = FindActiveObject(disableForMission[i]);
    // Never hide the mission's own objects (the piece itself or what it stands in).
    if (!o || Owner().Node().IsChildOf(o->Node()) || &Owner() == o) continue;
    // The lookup returns active objects only, so one that was hidden beforehand is never recorded,
    // and OnDisabled will not reveal it.
    o->SetActive(false);
    disabledObjs[i] = engine::Ref<engine::SceneObject>(o);
  }
}

void QuestEnableDisableObj::OnDisabled() {
  for (auto& o : disabledObjs)
    if (o) o->SetActive(true);
  disabledObjs.clear();
}

void QuestFadeOut::OnFirstFrame() {
  if (image) image->SetEnabled(false);
}

void QuestFadeOut::Init() {
  if (!image) return;
  image->SetEnabled(true);
  image->SetAlpha(1.f);
  fading_ = true;
}

void QuestFadeOut::OnPhysicsStep() {
  if (!fading_ || !image) return;
  // From 1 down to 0.05 at 0.01 a step takes about 95 steps, or 1.9 seconds at 0.02 s each.
  const float a = std::clamp(image->Color().a - kStep, 0.f, 1.f);
  image->SetAlpha(a);
  if (a <= kDone) fading_ = false;
}

void QuestFadeOut::OnDisabled() { fading_ = false; }

void QuestFadeOut::OnDestroyed() {
  if (ownsImage && image) engine::Destroy(image->Owner());
}

void QuestNoSunlight::OnEnabled() {
  auto* renderer = engine::Runtime::Current().FindService<engine::render::Renderer>();
  // Without the applied_ test a second enabling would save the darkened settings as the day to
  // return to.
  if (!renderer || applied_) return;
  auto& s = renderer->settings;
  startAmbientColor = s.ambientColor;
  startAmbientSky = s.ambientSky;
  startAmbientGround = s.ambientGround;
  startSky = s.sky;
  startAtmosphereThickness = 1.f;
  s.ambientColor = noLightAmbientColor;
  const float t = std::clamp(noLightAtmosphereThickness, 0.f, 1.f);
  s.ambientSky *= t;
  s.ambientGround *= t;
  s.sky.top *= t;
  s.sky.horizon *= t;
  s.sky.ground *= t;
  s.sky.sunDisc = false;
  waterMaterial.reset();
  for (auto* r : engine::Runtime::Current().FindAll<engine::render::MeshRenderer>(true))
    if (r->material && r->material->shading == engine::render::Shading::Water) {
      // The search ends at the first water material. Its colour changes for every renderer that
      // shares it.
      waterMaterial = r->material;
      break;
    }
  if (waterMaterial) {
    waterColor = waterMaterial->color;
    // The alpha is kept, so the water turns black without changing its opacity.
    waterMaterial->color = {0.f, 0.f, 0.f, waterColor.a};
    waterMaterial->MarkChanged();
  }
  applied_ = true;
}

void QuestNoSunlight::OnDisabled() {
  if (!applied_) return;
  applied_ = false;
  if (auto* renderer = engine::Runtime::Current().FindService<engine::render::Renderer>()) {
    auto& s = renderer->settings;
    s.ambientColor = startAmbientColor;
    s.ambientSky = startAmbientSky;
    s.ambientGround = startAmbientGround;
    s.sky = startSky;
  }
  if (waterMaterial) {
    // The shared pointer kept the material alive, so this works even if its renderer is gone.
    waterMaterial->color = waterColor;
    waterMaterial->MarkChanged();
  }
}

void QuestSpawnerSearcher::OnEnabled() {
  auto* bot = FindComponent<Game::AnimalBotBase>();
  if (!bot) return;
  // With no controller in the scene the animal keeps the spawner it had.
  if (auto* spawner = engine::Runtime::Current().FindFirst<Game::BotController>())
    bot->spawner = engine::Ref<Game::Spawner>(spawner);
}

void QuestBuildNavMesh::OnFirstFrame() {
  // Without a surface nothing is built and built stays false.
  if (surface) built = surface->Build();
}

}  // namespace Thornquill::Data::Levels
