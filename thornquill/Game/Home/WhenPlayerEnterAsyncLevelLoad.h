#pragma once
// The entrance of an area (the player's home): when the player walks in, the area scene is
// loaded on top of the world behind a loading screen. The entrance then stays blocked until
// the player touches it again, which happens when the area puts the player back inside it;
// that touch only re-arms it (and sets a player driven by PlayerInput at backTransform).
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class Collider;
}
namespace engine::ui {
class Image;
}

namespace Thornquill::Game {

class WhenPlayerEnterAsyncLevelLoad : public engine::SceneComponent {
 public:
  engine::Ref<engine::SceneObject> loading;
  engine::Ref<engine::ui::Image> loadingProgress;
  engine::Ref<engine::ui::Image> image;  // part of the loading screen; left alone
  std::string sceneName;
  // Where a player coming back out through the entrance is put.
  engine::Ref<engine::SceneObject> backTransform;
  // The area has been entered and not yet left through this entrance.
  bool blockReturningFromLevel = false;
  std::shared_ptr<engine::SceneOperation> asyncLevelLoad;

  // Loads the area on top of the world, with the loading screen.
  void Load(const std::string& sceneName);

 protected:
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Routine Progress();
};

}  // namespace Thornquill::Game
