#pragma once
// MiniGameController: the life of a minigame inside its mission. On its first frame it puts
// the open world to sleep — every spawner's and path controller's most count to 0 and their
// animals, people and cars back to the pool, the player's animal deaf to input, the world
// camera, the HUD and the on-screen joystick off — initialises the rules and shows the
// instructions with their start button (locked for a moment, so a tap meant for the offer
// does not start the game). The button starts the countdown, and the countdown the rules.
// When the rules end, the world wakes first and the hub hears the outcome second (Win or
// Lose). The world also wakes whenever the controller is switched off or destroyed before
// that — the mission ending under it (the animal fainting) — so the town is never left
// asleep.
//
// MiniGameStartAnimation: the countdown "3", "2", "1" and the start word before play.
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace Thornquill::Game {
class BotController;
class PathController;
class GameState;
}  // namespace Thornquill::Game

namespace Thornquill::Data::Levels {

class MiniGameLogic;

class MiniGameStartAnimation : public engine::SceneComponent {
 public:
  static constexpr const char* COUNTDOWN_FIRST_MESSAGE = "3";
  static constexpr const char* COUNTDOWN_SECOND_MESSAGE = "2";
  static constexpr const char* COUNTDOWN_THIRD_MESSAGE = "1";
  // The start word's localization key.
  static constexpr const char* kStartMessage = "startRace";
  static constexpr const char* COUNTDOWN_START_MESSAGE = kStartMessage;
  static constexpr const char* START_SOUND = "countdown";
  // Each word grows from nothing over this long, after a short pause (not the first).
  static constexpr float kGrowSeconds = 0.8f;
  static constexpr float kPauseSeconds = 0.2f;

  // Raised when the start word has been shown.
  engine::EventList<> AnimationFinished;

  // Plays the countdown on `countdownText` (shown while it runs, hidden after).
  void StartCountdown(engine::ui::Text& countdownText);
  bool Running() const { return running_; }

 private:
  void Step(engine::ui::Text& text, int word);
  bool running_ = false;
};

class MiniGameController : public engine::SceneComponent {
 public:
  // How long the start button ignores taps after it is shown (game seconds).
  static constexpr float kStartButtonLockSeconds = 0.2f;
  // The scene objects the world's screen and stick are found by.
  static constexpr const char* kMainCanvas = "GameCanvas/Hud";
  static constexpr const char* kJoystick = "MobileSingleStickControl";

  engine::Ref<MiniGameStartAnimation> startAnimationPlayer;
  engine::Ref<engine::ui::Text> countdownText;
  engine::Ref<MiniGameLogic> miniGameLogic;
  // The instructions panel's start button (its object is the panel shown and hidden).
  engine::Ref<engine::ui::Button> tutorialObjectButton;
  // The object shown with the instructions and hidden once the countdown starts (the
  // button's object when empty).
  engine::Ref<engine::SceneObject> tutorialObject;
  std::vector<engine::Ref<Game::BotController>> spawners;
  std::vector<engine::Ref<Game::PathController>> pathControllers;
  std::vector<int> savedMaxBotCountForSpawners;
  std::vector<int> savedMaxBotForPathControllers;
  engine::Ref<engine::SceneObject> cameraObj;
  engine::Ref<engine::SceneObject> mainCanvas;
  std::vector<engine::Ref<engine::ui::Image>> joystickImages;

  // Puts the world to sleep (what the first frame does).
  void DisableMainGame();
  // Remember the list, and for each element in order: its most count into the returned list
  // at the same index, the count to 0, and everything it has out back to the pool.
  std::vector<int> DisableSpawners(const std::vector<engine::Ref<Game::BotController>>& list);
  std::vector<int> DisablePathControllers(const std::vector<engine::Ref<Game::PathController>>& list);
  // Each remembered element gets its count back from the list at the same index.
  void EnableSpawners(const std::vector<int>& saved);
  void EnablePathControllers(const std::vector<int>& saved);
  // The countdown has run: the rules start, and their outcome is listened to.
  void StartGame();
  // Wakes the world and switches the controller's object off.
  void StopGame();
  void OnFinished();
  void OnLose();

  // True from DisableMainGame until the world is woken again.
  bool WorldAsleep() const { return asleep_; }
  // The start button's click: the countdown starts (only while the button is usable).
  void StartButtonClicked();

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisabled() override;

 private:
  Game::GameState* Hub() const;
  void WakeWorld();
  void SetPlayerInput(bool on);
  engine::Routine LockStartButton();

  bool asleep_ = false;
  bool inputWasOn_ = false;
  bool counting_ = false;
  engine::EventToken startToken_;
  engine::EventToken stopFinishedToken_, stopLoseToken_, finishedToken_, loseToken_;
  engine::Ref<MiniGameLogic> subscribedLogic_;
  engine::Ref<MiniGameStartAnimation> subscribedCountdown_;
};

}  // namespace Thornquill::Data::Levels
