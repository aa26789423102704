#include "thornquill/Data/Levels/SceneLoader.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace Thornquill::Data::Levels {

void SceneLoader::Load(const std::string& sceneName) {
  if (loading) loading->SetActive(true);
  asyncLevelLoad = engine::Runtime::Current().Scenes().LoadAsync(sceneName);
  StartRoutine(Progress());
}

void SceneLoader::LoadAdditive(const std::string& sceneName) {
  asyncLevelLoadAdditive = engine::Runtime::Current().Scenes().LoadAsync(sceneName, engine::LoadMode::Additive);
}

void SceneLoader::Load(const std::string& /*sceneName*/, bool /*ad*/) {}

engine::Routine SceneLoader::Progress() {
  for (;;) {
    if (!asyncLevelLoad || asyncLevelLoad->IsDone()) co_return;
    if (asyncLevelLoadAdditive && !asyncLevelLoadAdditive->IsDone()) co_return;
    if (loadingProgress) {
      float p = asyncLevelLoad->Progress();
      if (asyncLevelLoadAdditive) p = 0.5f * p + 0.5f * asyncLevelLoadAdditive->Progress();
      loadingProgress->SetFillAmount(p);
    }
    co_await engine::NextFrame();
  }
}

}  // namespace Thornquill::Data::Levels
