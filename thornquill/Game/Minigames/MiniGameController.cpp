/*
 * Carries a minigame from its instructions through the countdown and play to its outcome, and
 * keeps the surrounding world switched off meanwhile. Control moves by events: the button's click
 * starts the countdown, the end of the countdown starts the rules, and their Finished or Lose ends
 * the game. The asleep_ flag pairs each sleep with one wake, whichever of StopGame and OnDisabled
 * comes first. The camera, HUD, joystick images and player input are brought back only if they
 * were found on, so what was already off stays off.
 */
#include "thornquill/Game/Minigames/MiniGameController.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/render/Components.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerInput.h"
#include "thornquill/Game/Spawning/BotController.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Data::Levels {

// --- the countdown

void MiniGameStartAnimation::StartCountdown(engine::ui::Text& countdownText) {
  running_ = true;
  countdownText.Owner().SetActive(true);
  if (auto* sound = Sound::SoundController::Instance()) sound->Play(START_SOUND, 1.f, 1.f);
  Step(countdownText, 0);
}

void MiniGameStartAnimation::Step(engine::ui::Text& text, int word) {
  if (word == 4) {
    text.Owner().SetActive(false);
    // Cleared before the event, so listeners already see Running() as false.
    running_ = false;
    AnimationFinished.Invoke();
    return;
  }
  static constexpr const char* kNumbers[] = {COUNTDOWN_FIRST_MESSAGE, COUNTDOWN_SECOND_MESSAGE,
                                             COUNTDOWN_THIRD_MESSAGE};
  text.SetText(word < 3 ? std::string(kNumbers[word]) : engine::Localization::Get().Text(kStartMessage));
  // Scaled to nothing before the tween is made, so the new word stays unseen during the delay
  // instead of standing at full size.
  text.Node().SetLocalScale(glm::vec3(0.f));
  auto tween = engine::Tweens::Get().Scale(text.Node(), 1.f, kGrowSeconds);
  if (word > 0) tween.SetDelay(kPauseSeconds);
  engine::Ref<engine::ui::Text> target(&text);
  engine::Ref<MiniGameStartAnimation> self = SelfRef<MiniGameStartAnimation>();
  tween.LinkTo(*this).OnComplete([self, target, word] {
    if (self && target) self->Step(*target.Get(), word + 1);
  });
}

// --- the controller

Game::GameState* MiniGameController::Hub() const { return Game::GameState::instance.Get(); }

void MiniGameController::OnFirstFrame() {
  // The world goes to sleep before the rules are initialised, so whatever Init sets up starts with
  // the world's camera and spawners already off.
  DisableMainGame();
  if (MiniGameLogic* logic = miniGameLogic.Get()) logic->Init();
  if (engine::ui::Button* button = tutorialObjectButton.Get()) {
    engine::SceneObject& panel = tutorialObject ? *tutorialObject.Get() : button->Owner();
    panel.SetActive(true);
    StartRoutine(LockStartButton());
    engine::Ref<MiniGameController> self = SelfRef<MiniGameController>();
    button->Clicked().AddListener([self] {
      if (self) self->StartButtonClicked();
    });
  }
}

engine::Routine MiniGameController::LockStartButton() {
  // The reference is copied and tested again after the wait, because the button may be gone by
  // then.
  engine::Ref<engine::ui::Button> button = tutorialObjectButton;
  if (button) button->SetInteractable(false);
  co_await engine::WaitSeconds(kStartButtonLockSeconds);
  if (button) button->SetInteractable(true);
}

void MiniGameController::StartButtonClicked() {
  // counting_ is not cleared again, so a controller starts its game once, and a second click
  // during the countdown or play is ignored.
  if (counting_) return;
  MiniGameStartAnimation* countdown = startAnimationPlayer.Get();
  engine::ui::Text* text = countdownText.Get();
  counting_ = true;
  if (engine::ui::Button* button = tutorialObjectButton.Get()) {
    engine::SceneObject& panel = tutorialObject ? *tutorialObject.Get() : button->Owner();
    panel.SetActive(false);
  }
  // Without a countdown component or a text to show it on, the rules start at once.
  if (!countdown || !text) {
    StartGame();
    return;
  }
  subscribedCountdown_ = countdown;
  // Subscribed before the countdown begins, so its end cannot be missed.
  startToken_ = countdown->AnimationFinished.Subscribe([this] { StartGame(); });
  countdown->StartCountdown(*text);
}

void MiniGameController::OnFrame() {
  // The keyboard and a controller press the start button too (Enter, Space, pad A or Start).
  engine::ui::Button* button = tutorialObjectButton.Get();
  // IsUsable is asked so that the keys obey the button's state as a tap does, and counting_ stops
  // them once the start has been made.
  if (counting_ || !button || !button->IsUsable()) return;
  auto& in = engine::input::Input::Get();
  if (in.ButtonPressed("Submit") || in.ButtonPressed("Jump")) button->Click();
}

void MiniGameController::StartGame() {
  // The countdown's event is dropped on first use, so running the same countdown again would not
  // start the rules twice.
  if (MiniGameStartAnimation* countdown = subscribedCountdown_.Get())
    countdown->AnimationFinished.Unsubscribe(startToken_);
  subscribedCountdown_ = {};
  MiniGameLogic* logic = miniGameLogic.Get();
  if (!logic) return;
  logic->StartMiniGame();
  subscribedLogic_ = logic;
  // The order of subscription matters: StopGame comes before the hub's handlers on both events, so
  // the world is awake by the time the hub reacts to the outcome.
  stopFinishedToken_ = logic->Finished.Subscribe([this] { StopGame(); });
  stopLoseToken_ = logic->Lose.Subscribe([this] { StopGame(); });
  finishedToken_ = logic->Finished.Subscribe([this] { OnFinished(); });
  loseToken_ = logic->Lose.Subscribe([this] { OnLose(); });
}

void MiniGameController::StopGame() {
  // Waking comes first; the switch-off then runs OnDisabled, whose own WakeWorld finds asleep_
  // false and returns.
  WakeWorld();
  Owner().SetActive(false);
}

void MiniGameController::OnFinished() {
  if (Game::GameState* hub = Hub()) hub->LevelFinished();
}

void MiniGameController::OnLose() {
  if (Game::GameState* hub = Hub()) hub->LoseQuest();
}

void MiniGameController::OnDisabled() {
  // Whatever switched the minigame off — its own end, the mission ending under it, the
  // scene going — the world comes back.
  WakeWorld();
  // Only the two StopGame handlers are removed here. StopGame itself leads to this point while the
  // outcome is still being raised, and the hub's handler has yet to run after it.
  if (MiniGameLogic* logic = subscribedLogic_.Get()) {
    logic->Finished.Unsubscribe(stopFinishedToken_);
    logic->Lose.Unsubscribe(stopLoseToken_);
  }
  if (MiniGameStartAnimation* countdown = subscribedCountdown_.Get())
    countdown->AnimationFinished.Unsubscribe(startToken_);
  subscribedCountdown_ = {};
}

// --- sleep and wake

std::vector<int> MiniGameController::DisableSpawners(const std::vector<engine::Ref<Game::BotController>>& list) {
  spawners = list;
  // One slot per entry, with 0 left for a missing one, so that indices stay aligned: counts 5,
  // missing and 2 are saved as 5, 0, 2.
  std::vector<int> saved(list.size(), 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Game::BotController* s = list[i].Get();
    if (!s) continue;
    saved[i] = s->maxObjectCount;
    // The limit drops to 0 before the bots go back, so the spawner has no room to refill what is
    // being returned.
    s->maxObjectCount = 0;
    s->ReturnToPoolAllBots();
  }
  return saved;
}

std::vector<int> MiniGameController::DisablePathControllers(
    const std::vector<engine::Ref<Game::PathController>>& list) {
  pathControllers = list;
  std::vector<int> saved(list.size(), 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Game::PathController* p = list[i].Get();
    if (!p) continue;
    saved[i] = p->maxObjectCount;
    p->maxObjectCount = 0;
    p->ReturnToPoolAllBots();
  }
  return saved;
}

void MiniGameController::EnableSpawners(const std::vector<int>& saved) {
  // Both sizes bound the loop, and a spawner that has gone since is skipped without shifting the
  // others' counts.
  for (std::size_t i = 0; i < spawners.size() && i < saved.size(); ++i)
    if (Game::BotController* s = spawners[i].Get()) s->maxObjectCount = saved[i];
}

void MiniGameController::EnablePathControllers(const std::vector<int>& saved) {
  for (std::size_t i = 0; i < pathControllers.size() && i < saved.size(); ++i)
    if (Game::PathController* p = pathControllers[i].Get()) p->maxObjectCount = saved[i];
}

void MiniGameController::SetPlayerInput(bool on) {
  Game::GameState* hub = Hub();
  Game::LocomotionComponentInfo* info = hub ? hub->playerInfo.Get() : nullptr;
  engine::SceneNode* model = info ? info->ModelTransform() : nullptr;
  if (!model) return;
  auto* input = model->Owner().FindComponent<Game::PlayerInput>();
  if (!on) {
    // Remembered so that waking does not switch on input that something else had already turned
    // off.
    inputWasOn_ = input && input->Enabled();
    if (input) input->SetEnabled(false);
    // The animal stops where it stands: no command is left held.
    if (auto* animal = model->Owner().FindComponent<engine::AnimalInput>()) {
      // With PlayerInput off, the last values it wrote could stay in force and keep the animal
      // running, so they are zeroed here.
      animal->jump = animal->shift = animal->attack = false;
      animal->horizontal = animal->vertical = 0.f;
    }
  } else if (input && inputWasOn_) {
    input->SetEnabled(true);
  }
}

void MiniGameController::DisableMainGame() {
  // A second pass would save the zeros set by the first as the real counts, and waking would then
  // leave the world empty.
  if (asleep_) return;
  asleep_ = true;
  Game::GameState* hub = Hub();
  // Without a hub an empty list is used, so nothing is saved or restored for the spawners.
  savedMaxBotCountForSpawners = DisableSpawners(hub ? hub->botControllers : decltype(hub->botControllers){});
  savedMaxBotForPathControllers = DisablePathControllers(hub ? hub->pathControllers : decltype(hub->pathControllers){});
  SetPlayerInput(false);
  engine::Scene& scene = Owner().OwnerScene();
  cameraObj = {};
  std::vector<engine::render::Camera*> cameras;
  scene.CollectAll(cameras);
  // The camera is picked by name among the active ones, so the minigame's own camera stays on as
  // long as it is named differently. If several match, the last one found is taken.
  for (engine::render::Camera* c : cameras)
    if (c->Owner().Name() == "MainCamera" && c->Owner().ActiveInHierarchy()) cameraObj = &c->Owner();
  if (cameraObj) cameraObj->SetActive(false);
  mainCanvas = {};
  if (engine::SceneObject* canvas = scene.Find(kMainCanvas); canvas && canvas->ActiveInHierarchy()) {
    mainCanvas = canvas;
    canvas->SetActive(false);
  }
  // The images are disabled one by one while the stick's object stays active, and those already
  // disabled are left off the list.
  joystickImages.clear();
  if (engine::SceneObject* stick = scene.Find(kJoystick)) {
    const std::vector<engine::ui::Image*> images = stick->FindComponentsInChildren<engine::ui::Image>(true);
    for (auto* i : images) {
      if (!i->Enabled()) continue;
      joystickImages.emplace_back(i);
      i->SetEnabled(false);
    }
  }
}

void MiniGameController::WakeWorld() {
  if (!asleep_) return;
  // Cleared first, so a call that arrives while things are being switched back on returns at once.
  asleep_ = false;
  EnableSpawners(savedMaxBotCountForSpawners);
  EnablePathControllers(savedMaxBotForPathControllers);
  SetPlayerInput(true);
  // This also runs while the scene is being torn down, when a reference may still resolve to an
  // object on its way out; such an object must not be activated.
  if (engine::SceneObject* cam = cameraObj.Get(); cam && !cam->IsBeingDestroyed()) cam->SetActive(true);
  if (engine::SceneObject* canvas = mainCanvas.Get(); canvas && !canvas->IsBeingDestroyed()) canvas->SetActive(true);
  for (auto& i : joystickImages)
    if (engine::ui::Image* image = i.Get()) image->SetEnabled(true);
}

}  // namespace Thornquill::Data::Levels
