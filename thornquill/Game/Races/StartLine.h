#pragma once
// What a race and a follow run share: the player's animal held on the start line through the
// countdown (3, 2, 1 and the start word on the HUD), and one outcome per run.
#include <string>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class AnimalInput;
class SceneNode;
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace Thornquill::Game {
class GameState;
class LocomotionComponentInfo;
}  // namespace Thornquill::Game

namespace Thornquill::Data::Levels {

// The size class of the contestants for a player's animal of this horizontal scale: 0 small
// (below 0.81), 1 middle (below 0.91), 2 full-grown (below 1.01), -1 the contestant keeps
// its own size.
int ContestantSizeClass(float playerScale);

// The base of a race and of a follow run: places the player on `playerStartPos`, holds its
// input off for kHoldSeconds (an animal exchanged meanwhile is put back on the line, held as
// well), runs the countdown on `countdownText`, and lets the run report its outcome once.
class StartLineQuest : public engine::SceneComponent {
 public:
  static constexpr float kHoldSeconds = 3.f;
  static constexpr float kGrowSeconds = 0.8f;
  static constexpr float kGapSeconds = 0.2f;

  engine::Ref<engine::ui::Text> countdownText;
  // The countdown's text was made for this run on the HUD: it goes when the run goes.
  bool ownsCountdownText = false;
  engine::Ref<engine::SceneObject> playerStartPos;
  engine::Ref<Game::LocomotionComponentInfo> playerInfo;

  // Moves the player's current model to the start, switches its input off and returns that
  // input (nullptr without a model).
  engine::AnimalInput* SetupPlayerAtStart();
  void IfCharChangedResetPlayerSetup() { SetupPlayerAtStart(); }
  // True once the run is won or lost (by itself, by the level's clock, by a faint…).
  bool Decided() const { return decided_; }
  // True while the player is held on the start line.
  bool Holding() const { return holding_; }

 protected:
  // Takes the hub's player, sets the player up, starts the release and the countdown.
  void BeginStart();
  // Reports the win through the hub, unless the run is decided already. True when it did.
  bool ReportWin();
  // Reports the loss through the hub, unless the run is decided already. True when it did.
  bool ReportLose();
  void OnDestroyed() override;
  void OnDisabled() override;

 private:
  engine::Routine InputRelease(engine::Ref<engine::AnimalInput> input);
  engine::Routine Countdown();
  void Unsubscribe();
  engine::Ref<Game::GameState> hubRef_;
  engine::EventToken infoToken_, winToken_, loseToken_;
  bool infoSubscribed_ = false;
  bool outcomeSubscribed_ = false;
  bool decided_ = false;
  bool holding_ = false;
};

}  // namespace Thornquill::Data::Levels
