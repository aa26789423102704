#pragma once
// The game's only view of the advertising network: whether an ad of each kind is loaded,
// showing one, and the news that a rewarded video was watched to its end.
#include <functional>

#include "engine/core/EventList.h"

namespace Thornquill::Ad {

class IAdNetwork {
 public:
  virtual ~IAdNetwork() = default;

  // A rewarded video is loaded and can be shown.
  virtual bool IncentivizedLoaded() const = 0;
  // An interstitial is loaded.
  virtual bool InterstitialLoaded() const = 0;
  // Raised once per rewarded video watched to its end.
  virtual engine::EventToken AddUserWatchedRewardedVideo(std::function<void()> handler) = 0;
  virtual void RemoveUserWatchedRewardedVideo(engine::EventToken& token) = 0;
  // Starts consent and the network.
  virtual void Init() = 0;
  virtual void ShowInterstitial() = 0;
  // Shows a rewarded video.
  virtual void ShowIncentivized() = 0;
};

}  // namespace Thornquill::Ad
