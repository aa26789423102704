/*
 * Holds the player's animal on the start line, plays the countdown and settles one outcome per
 * run. BeginStart launches two routines that don't wait for each other: InputRelease frees the
 * player after kHoldSeconds, while Countdown drives the text. decided_ joins the run's own reports
 * with the hub's Win and Lose events, so whichever comes first counts. Each BeginStart overwrites
 * the event tokens, so Unsubscribe, run on disabling and on destruction, has to come before a
 * second start.
 */
#include "thornquill/Game/Races/StartLine.h"

#include <algorithm>
#include <glm/vec3.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"
#include "thornquill/Game/MissionPieces/QuestPlayerPieces.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Data::Levels {

int ContestantSizeClass(float playerScale) {
  if (playerScale < 0.81f) return 0;
  if (playerScale < 0.91f) return 1;
  if (playerScale < 1.01f) return 2;
  return -1;
}

engine::AnimalInput* StartLineQuest::SetupPlayerAtStart() {
  Game::LocomotionComponentInfo* info = playerInfo.Get();
  engine::SceneNode* model = info ? info->ModelTransform() : nullptr;
  if (!model) return nullptr;
  if (engine::SceneObject* start = playerStartPos.Get()) MovePlayer(start->Node().Position(), start->Node().Rotation());
  auto* input = model->Owner().FindComponent<engine::AnimalInput>();
  if (input) {
    input->Clear();
    input->SetEnabled(false);
  }
  return input;
}

void StartLineQuest::BeginStart() {
  decided_ = false;
  Game::GameState* hub = Hub();
  hubRef_ = hub;
  if (hub) {
    if (!playerInfo) playerInfo = hub->playerInfo;
    winToken_ = hub->Win.Subscribe([this] { decided_ = true; });
    loseToken_ = hub->Lose.Subscribe([this] { decided_ = true; });
    outcomeSubscribed_ = true;
  }
  engine::Ref<engine::AnimalInput> input(SetupPlayerAtStart());
  if (Game::LocomotionComponentInfo* info = playerInfo.Get()) {
    infoToken_ = info->InfoChanged.Subscribe([this] { IfCharChangedResetPlayerSetup(); });
    infoSubscribed_ = true;
  }
  holding_ = true;
  StartRoutine(InputRelease(input));
  StartRoutine(Countdown());
}

engine::Routine StartLineQuest::InputRelease(engine::Ref<engine::AnimalInput> input) {
  co_await engine::WaitSeconds(kHoldSeconds);
  // Dropped before the release, or a later change of animal would pull the player back to the line
  // in mid-run.
  if (infoSubscribed_)
    if (Game::LocomotionComponentInfo* info = playerInfo.Get()) info->InfoChanged.Unsubscribe(infoToken_);
  infoSubscribed_ = false;
  holding_ = false;
  // The model held at the start may have been exchanged (and destroyed) meanwhile: the
  // animal the player has now is the one to set free, from the start line.
  engine::AnimalInput* free = input.Get();
  if (!free) free = SetupPlayerAtStart();
  if (free) free->SetEnabled(true);
}

// Each word takes 0.8 seconds to grow, with a 0.2 second gap before all but the first. The digits
// start growing at about 0, 1 and 2 seconds and the start word at 3, just when InputRelease sets
// the player free.
engine::Routine StartLineQuest::Countdown() {
  engine::ui::Text* text = countdownText.Get();
  if (!text) co_return;
  auto& l = engine::Localization::Get();
  text->Owner().SetActive(true);
  text->SetFont(engine::ui::Font{l.Font()});
  PlaySound("countdown", 1.f, 1.f);
  const std::string words[] = {"3", "2", "1", l.Text("startRace")};
  for (int i = 0; i < 4; ++i) {
    if (!(text = countdownText.Get())) co_return;
    text->SetText(words[i]);
    text->Node().SetLocalScale(glm::vec3(0.f));
    if (i > 0) co_await engine::WaitSeconds(kGapSeconds);
    // Grows from nothing to full size in game time.
    for (float t = 0.f; t < kGrowSeconds;) {
      co_await engine::NextFrame();
      t += engine::Time::DeltaTime();
      // Fetched again after the wait, since the text can be destroyed between frames.
      if (!(text = countdownText.Get())) co_return;
      text->Node().SetLocalScale(glm::vec3(std::min(t / kGrowSeconds, 1.f)));
    }
  }
  if ((text = countdownText.Get())) text->Owner().SetActive(false);
}

bool StartLineQuest::ReportWin() {
  if (decided_) return false;
  // Set before the hub is told, so a report made from within its events is already refused.
  decided_ = true;
  // Through the level: it wins once, and a timed one stops its clock first.
  if (Game::GameState* hub = hubRef_.Get()) hub->PlayerReachedPoint();
  return true;
}

bool StartLineQuest::ReportLose() {
  if (decided_) return false;
  decided_ = true;
  if (Game::GameState* hub = hubRef_.Get()) hub->LoseQuest();
  return true;
}

void StartLineQuest::Unsubscribe() {
  if (Game::GameState* hub = hubRef_.Get(); hub && outcomeSubscribed_) {
    hub->Win.Unsubscribe(winToken_);
    hub->Lose.Unsubscribe(loseToken_);
  }
  outcomeSubscribed_ = false;
  if (infoSubscribed_)
    if (Game::LocomotionComponentInfo* info = playerInfo.Get()) info->InfoChanged.Unsubscribe(infoToken_);
  infoSubscribed_ = false;
}

void StartLineQuest::OnDisabled() {
  Unsubscribe();
  // Put away during the countdown: the player is not left without input.
  if (holding_) {
    holding_ = false;
    // Disabling stops the routines, so InputRelease can't do this any more; the player's current
    // model is looked up afresh, as it may have changed since the start.
    if (Game::LocomotionComponentInfo* info = playerInfo.Get())
      if (engine::SceneNode* model = info->ModelTransform())
        if (auto* input = model->Owner().FindComponent<engine::AnimalInput>()) input->SetEnabled(true);
  }
}

void StartLineQuest::OnDestroyed() {
  Unsubscribe();
  if (ownsCountdownText)
    if (engine::ui::Text* text = countdownText.Get()) engine::Destroy(text->Owner());
}

}  // namespace Thornquill::Data::Levels
