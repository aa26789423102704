/*
 * Starts an asynchronous scene load and copies its progress to a bar once per frame.
 */
#include "thornquill/Data/Levels/SceneLoader.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace Thornquill::Data::Levels {

void SceneLoader::Load(const std::string& sceneName) {
  if (loading) loading->SetActive(true);
  asyncLevelLoad = engine::Runtime::Current().Scenes().LoadAsync(sceneName);
  StartRoutine(Progress());
}

engine::Routine SceneLoader::Progress() {
  for (;;) {
    // Tested anew after every frame; a missing operation ends the routine just like a finished
    // one.
    if (!asyncLevelLoad || asyncLevelLoad->IsDone()) co_return;
    if (loadingProgress) loadingProgress->SetFillAmount(asyncLevelLoad->Progress());
    co_await engine::NextFrame();
  }
}

}  // namespace Thornquill::Data::Levels
