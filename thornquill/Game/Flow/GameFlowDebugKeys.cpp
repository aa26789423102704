/*
 * Polls two keys on each frame of a development build and passes them on to the live game flow: a
 * death to the hub, a win to the scene's finish component.
 */
#include "thornquill/Game/Flow/GameFlowDebugKeys.h"

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"

namespace Thornquill::Game {

void GameFlowDebugKeys::OnFrame() {
  if (!engine::Application::IsDevelopmentBuild()) return;
  auto& input = engine::input::Input::Get();
  if (input.KeyPressed(engine::input::Key::F9))
    if (GameState* hub = GameState::instance.Get()) hub->CharDied();
  if (input.KeyPressed(engine::input::Key::F10)) {
    // Built on the first F10 press and reused; fields other than the two rewards keep their
    // defaults.
    static const Data::Levels::Level practice = [] {
      Data::Levels::Level l;
      l.reward = kPracticeReward;
      l.xpReward = kPracticeXp;
      return l;
    }();
    if (auto* finish = engine::Runtime::Current().FindFirst<GameStateFinish>()) finish->Win({}, practice);
  }
}

}  // namespace Thornquill::Game
