#pragma once
// Replaces the current scene by another behind a loading screen with a progress bar.
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneComponent.h"
#include "engine/ui/Image.h"

namespace Thornquill::Data::Levels {

class SceneLoader : public engine::SceneComponent {
 public:
  engine::Ref<engine::SceneObject> loading;
  engine::Ref<engine::ui::Image> loadingProgress;
  engine::Ref<engine::ui::Image> image;  // part of the loading screen; the loader leaves it alone
  std::shared_ptr<engine::SceneOperation> asyncLevelLoad;

  // Starts replacing the current scene; the loading screen shows until the new one is in.
  // (Areas loaded on top of the world have their own entrance trigger, not this loader.)
  void Load(const std::string& sceneName);

 private:
  engine::Routine Progress();
};

}  // namespace Thornquill::Data::Levels
