#pragma once
// The ad network of builds without an ad provider: nothing is ever loaded, so interstitials
// are skipped and reward buttons stay disabled. In a development build a rewarded video
// "plays" at once and pays, so the reward paths can be tried without a provider.
#include "engine/core/EventList.h"
#include "thornquill/Ad/IAdNetwork.h"
#include "thornquill/Utils/Singleton.h"

namespace Thornquill::Ad {

class OfflineAdNetwork : public Utils::Singleton<OfflineAdNetwork>, public IAdNetwork {
 public:
  engine::EventList<> UserWatchedRewardedVideo;

  // What was asked of the network, for diagnostics.
  int initCount = 0;
  int interstitialRequests = 0;
  int incentivizedRequests = 0;

  bool IncentivizedLoaded() const override { return false; }
  bool InterstitialLoaded() const override { return false; }
  engine::EventToken AddUserWatchedRewardedVideo(std::function<void()> handler) override {
    return UserWatchedRewardedVideo.Subscribe(std::move(handler));
  }
  void RemoveUserWatchedRewardedVideo(engine::EventToken& token) override {
    UserWatchedRewardedVideo.Unsubscribe(token);
  }
  void Init() override;
  void ShowInterstitial() override;
  void ShowIncentivized() override;
};

}  // namespace Thornquill::Ad
