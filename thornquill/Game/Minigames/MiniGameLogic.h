#pragma once
// MiniGameLogic: the rules of one minigame. The minigame controller (MiniGameController.h)
// calls Init before it shows the instructions and StartMiniGame when the countdown has run;
// the rules raise Finished (won) or Lose (lost) once, when their own play ends.
#include "engine/core/EventList.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Data::Levels {

class MiniGameLogic : public engine::SceneComponent {
 public:
  engine::EventList<> Finished;
  engine::EventList<> Lose;

  // Prepares the minigame before the instructions are shown.
  virtual void Init() = 0;
  // Starts play once the countdown has finished.
  virtual void StartMiniGame() = 0;

  // True once Finished or Lose was raised: play has ended.
  bool Ended() const { return ended_; }

 protected:
  // The minigame is won: raises Finished (only the first outcome counts).
  void GameFinished() {
    if (ended_) return;
    ended_ = true;
    Finished.Invoke();
  }
  // The minigame is lost: raises Lose (only the first outcome counts).
  void GameLose() {
    if (ended_) return;
    ended_ = true;
    Lose.Invoke();
  }
  // A new run (Init) may end again.
  void ResetOutcome() { ended_ = false; }

 private:
  bool ended_ = false;
};

}  // namespace Thornquill::Data::Levels
