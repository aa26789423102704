/*
 * Shows a mission's windows and progress line and passes the player's answers on to the quest
 * controller. Proposal and lose windows pause the game clock when they open and resume it when
 * they close. Buttons whose action depends on the level get their listeners replaced at each
 * showing, and those listeners hold the controller as a ref but the level as a plain pointer or
 * reference. A win goes on to the finish screen.
 */
#include "thornquill/Game/Missions/QuestGUI.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "thornquill/Ad/AdBreakScreen.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Data/Levels/LevelText.h"
#include "thornquill/Game/Missions/QuestController.h"

namespace Thornquill::Data::Levels {

// --- the lose window

void QuestLoseGUIController::OnFirstFrame() {
  // Added once, since closing doesn't depend on the level. Show must leave this button's listeners
  // alone.
  if (engine::ui::Button* b = continueButton.Get()) b->Clicked().AddListener([this] { Close(); });
}

namespace {

// The keyboard and the pad start on `button` (Enter or A presses it at once).
void FocusOn(engine::SceneComponent& host, engine::ui::Button* button) {
  if (!button) return;
  if (auto* ui = host.Owner().OwnerScene().OwnerRuntime().FindService<engine::ui::UISystem>()) ui->Select(button);
}

}  // namespace

void QuestLoseGUIController::Close() {
  if (Game::GameTimeController* t = gameTime.Get()) t->Resume();
  if (engine::SceneObject* w = loseGUIwindow.Get()) w->SetActive(false);
}

void QuestLoseGUIController::Show(QuestController& controller, Level* quest) {
  if (Game::GameTimeController* t = gameTime.Get()) t->Pause();
  if (engine::SceneObject* w = loseGUIwindow.Get()) w->SetActive(true);
  if (quest)
    if (engine::ui::Text* text = loseText.Get()) text->SetText(quest->GetLoseMessage());
  auto& tw = engine::Tweens::Get();
  for (engine::ui::Button* b : {continueButton.Get(), restartButton.Get()}) {
    if (!b) continue;
    // Stops a tween left from an earlier showing, which would otherwise pull at the same scale.
    tw.KillTweensOf(b->Owner());
    b->Node().SetLocalScale(glm::vec3(0.f));
    // Runs on real time because the game clock was paused above. The buttons wait half a second
    // and are full size 1.5 seconds after the window opens.
    tw.Scale(b->Node(), 1.f, 1.f).SetDelay(0.5f).SetRealTime();
  }
  if (engine::ui::Button* restart = restartButton.Get()) {
    // The listener below captures the level, so the one from the last loss has to go first or a
    // click would start both.
    restart->Clicked().RemoveAllListeners();
    restart->Owner().SetActive(quest != nullptr);
    // Without a level there is nothing to restart: that button is hidden and the focus goes to the
    // continue button.
    FocusOn(*this, quest ? restart : continueButton.Get());
    if (quest) {
      engine::Ref<QuestController> c = controller.SelfRef<QuestController>();
      restart->Clicked().AddListener([this, c, quest] {
        // If the controller is gone by the time of the click, the window just closes. The level is
        // a plain pointer and must still exist.
        if (QuestController* ctrl = c.Get()) ctrl->StartQuest(*quest);
        Close();
      });
    }
  }
}

// --- the proposal, the progress line and the win

void QuestGUIController::ProposeToCompleteQuest(QuestController& controller, Level& quest,
                                                engine::render::Camera* avatarCamera) {
  if (Game::GameTimeController* t = timeController.Get()) t->Pause();
  if (engine::SceneObject* w = questProposalWindow.Get()) w->SetActive(true);
  FocusOn(*this, acceptButton.Get());
  if (engine::ui::Text* text = questText.Get()) text->SetText(LevelText(quest.description));
  // The portrait is rendered once for each proposal, not live. Without a camera the picture is
  // left as it was.
  if (avatarCamera) {
    const auto& picture = SetupAvatar(*avatarCamera);
    if (engine::ui::RawImage* avatar = giverAvatar.Get()) {
      auto& renderer = engine::render::Renderer::Of(Owner().OwnerScene().OwnerRuntime());
      avatar->SetTexture({"", renderer.NativeTextureId(*picture), kPortraitSize, kPortraitSize});
      // Render targets are stored bottom row first.
      avatar->SetUvRect({0.f, 1.f, 1.f, 0.f});
    }
  }
  engine::Ref<QuestController> c = controller.SelfRef<QuestController>();
  if (engine::ui::Button* accept = acceptButton.Get()) {
    accept->Clicked().RemoveAllListeners();
    // The reference captures the level itself and not a copy, so it must outlive the window. The
    // mission starts before CloseProposal resumes the clock, so its objects are placed while the
    // game is still paused.
    accept->Clicked().AddListener([this, c, &quest] {
      if (QuestController* ctrl = c.Get()) StartQuest(*ctrl, quest);
      CloseProposal();
    });
  }
  if (engine::ui::Button* cancel = cancelButton.Get()) {
    cancel->Clicked().RemoveAllListeners();
    cancel->Clicked().AddListener([this] { CloseProposal(); });
  }
  if (Game::GameState* hub = Game::GameState::instance.Get()) hub->ShowInterstitialMobileAd();
  // Called at once so that an ad opened by the line above locks the buttons now, not only at the
  // next frame.
  GuardAnswers();
}

void QuestGUIController::OnFrame() { GuardAnswers(); }

// Keeps the proposal's buttons locked while the ad break window is up, so that a press meant for
// the ad can't answer the offer. It runs each frame and also frees them when the ad closes.
void QuestGUIController::GuardAnswers() {
  engine::SceneObject* window = questProposalWindow.Get();
  if (!window || !window->ActiveInHierarchy()) return;
  Game::GameState* hub = Game::GameState::instance.Get();
  Ad::AdBreakScreen* adBreak = hub ? hub->adBreak.Get() : nullptr;
  const bool adUp = adBreak && adBreak->window && adBreak->window->ActiveInHierarchy();
  // Being equal to adUp means the button is in the wrong state: usable under an ad, or locked
  // without one. It is written to only then.
  for (engine::ui::Button* b : {acceptButton.Get(), cancelButton.Get()})
    if (b && b->Interactable() == adUp) b->SetInteractable(!adUp);
}

void QuestGUIController::CloseProposal() {
  if (engine::SceneObject* w = questProposalWindow.Get()) w->SetActive(false);
  if (Game::GameTimeController* t = timeController.Get()) t->Resume();
}

// Draws one picture from a camera that is otherwise switched off. The texture is made on first use
// and shared by later portraits, so each new one replaces the last. The camera gets its former
// target back.
const engine::render::RenderTexturePtr& QuestGUIController::SetupAvatar(engine::render::Camera& camera) {
  if (!portrait_) portrait_ = std::make_shared<engine::render::RenderTexture>(kPortraitSize, kPortraitSize, 24);
  auto& renderer = engine::render::Renderer::Of(Owner().OwnerScene().OwnerRuntime());
  const engine::render::RenderTexturePtr before = camera.targetTexture;
  camera.targetTexture = portrait_;
  renderer.RenderCamera(camera);
  camera.targetTexture = before;
  return portrait_;
}

void QuestGUIController::StartQuest(QuestController& controller, Level& quest) {
  controller.StartQuest(quest);
  if (engine::ui::Text* t = missionText.Get()) {
    // The line may have been hidden by the end of an earlier mission, so it is shown again before
    // its text is set.
    t->Owner().SetActive(true);
    RefreshQuestInfo(quest);
  }
}

void QuestGUIController::RefreshQuestInfo(const Level& quest) {
  if (engine::ui::Text* t = missionText.Get()) t->SetText(quest.GetLevelInfo());
}

void QuestGUIController::HideMissionText() {
  if (engine::ui::Text* t = missionText.Get()) t->Owner().SetActive(false);
}

void QuestGUIController::Win(QuestController& controller, Level& quest) {
  HideMissionText();
  // The finish screen receives the controller only as a mission link, through which it can end the
  // mission with FinishMission.
  if (Game::GameStateFinish* finish = winMenu.Get())
    finish->Win(engine::Ref<Game::IMissionLink>(controller.SelfRef<QuestController>()), quest);
}

void QuestGUIController::Lose(QuestController&, Level*) { HideMissionText(); }

void QuestGUIController::LoseMessage(QuestController& controller, Level* quest) {
  if (QuestLoseGUIController* lose = loseGUIController.Get()) lose->Show(controller, quest);
}

}  // namespace Thornquill::Data::Levels
