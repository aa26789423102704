#pragma once
// The process-wide entry to advertising: holds the ad network and forwards to it.
#include "engine/core/Ref.h"
#include "thornquill/Ad/IAdNetwork.h"
#include "thornquill/Utils/Singleton.h"

namespace Thornquill::Ad {

class AdController : public Utils::Singleton<AdController> {
 public:
  // The network; taken on the first frame (the network singleton, or an offline one made on
  // this object when the scene has none) unless set before.
  engine::Ref<IAdNetwork> ad;

  void ShowInterstitial();
  void ShowIncentivized();

  // False while there is no controller or no network yet.
  static bool InterstitialLoaded();
  static bool IncentivizedLoaded();

 protected:
  void OnFirstFrame() override;
};

}  // namespace Thornquill::Ad
