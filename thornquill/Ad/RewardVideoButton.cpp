/*
 * Links a button press to a rewarded video and its payment. All enabled buttons may hear the same
 * watched event, so the activated flag marks the one that asked.
 */
#include "thornquill/Ad/RewardVideoButton.h"

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "thornquill/Ad/AdController.h"

namespace Thornquill::Ad {

void RewardVideoButton::OnEnabled() {
  button = FindComponent<engine::ui::Button>();
  if (button) clickToken_ = button->Clicked().SetOnlyListener([this] { ShowIncentivized(); });
  AdController* ads = AdController::Instance();
  // The network must already be set here: the subscription is not tried again until the next
  // enable.
  if (ads && ads->ad) watchedToken_ = ads->ad->AddUserWatchedRewardedVideo([this] { GiveReward(); });
  rewardButtons.clear();
  for (RewardVideoButton* b : engine::Runtime::Current().FindAll<RewardVideoButton>()) rewardButtons.emplace_back(b);
  DisableRewardButtons();
  RefreshUsable();
}

// Drops the handler, which captures this, so a disabled button is not called.
void RewardVideoButton::OnDisabled() {
  AdController* ads = AdController::Instance();
  if (ads && ads->ad) ads->ad->RemoveUserWatchedRewardedVideo(watchedToken_);
  watchedToken_ = {};
}

void RewardVideoButton::RefreshUsable() {
  if (button) button->SetInteractable(AdController::IncentivizedLoaded() || engine::Application::IsDevelopmentBuild());
}

void RewardVideoButton::DisableRewardButtons() {
  for (auto& b : rewardButtons)
    if (b) b->activated = false;
}

void RewardVideoButton::ShowIncentivized() {
  DisableRewardButtons();
  // Must be set before the request, since the network may raise the watched event within the call.
  activated = true;
  if (AdController* ads = AdController::Instance()) ads->ShowIncentivized();
}

void RewardVideoButton::GiveReward() {
  const bool pay = activated;
  // Cleared before paying, so one request pays at most once even if the action leads back here.
  activated = false;
  if (pay && RewardAction) RewardAction();
}

}  // namespace Thornquill::Ad
