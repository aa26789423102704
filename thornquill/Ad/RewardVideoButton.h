#pragma once
// A button that offers a rewarded video: usable only while a video is loaded (always in a
// development build); pressing it asks for the video, and when the video has been watched
// only the button that asked pays its reward.
#include <functional>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine::ui {
class Button;
}

namespace Thornquill::Ad {

class RewardVideoButton : public engine::SceneComponent {
 public:
  std::function<void()> RewardAction;
  engine::Ref<engine::ui::Button> button;
  bool activated = false;
  std::vector<engine::Ref<RewardVideoButton>> rewardButtons;

  void SetReward(std::function<void()> rewardAction) { RewardAction = std::move(rewardAction); }
  void ShowIncentivized();
  void GiveReward();
  void DisableRewardButtons();
  // Usable exactly when a video is loaded, or in a development build.
  void RefreshUsable();

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnFrame() override { RefreshUsable(); }

 private:
  engine::EventToken watchedToken_;
  engine::EventToken clickToken_;
};

}  // namespace Thornquill::Ad
