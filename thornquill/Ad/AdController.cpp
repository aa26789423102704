/*
 * Picks the ad network on the first frame, starts it, and passes requests on to it. Requests made
 * before a network is set are dropped silently.
 */
#include "thornquill/Ad/AdController.h"

#include "thornquill/Ad/OfflineAdNetwork.h"

namespace Thornquill::Ad {

void AdController::OnFirstFrame() {
  if (!ad) {
    OfflineAdNetwork* network = OfflineAdNetwork::Instance();
    if (!network) network = &Owner().AddComponent<OfflineAdNetwork>();
    // IAdNetwork is a plain interface, so the reference is given the component's lifetime handle
    // to follow.
    ad = engine::Ref<IAdNetwork>(network, network->LifetimeHandle());
  }
  // Also runs for a network that was set beforehand.
  ad->Init();
}

void AdController::ShowInterstitial() {
  if (ad) ad->ShowInterstitial();
}

void AdController::ShowIncentivized() {
  if (ad) ad->ShowIncentivized();
}

bool AdController::InterstitialLoaded() {
  AdController* c = Instance();
  return c && c->ad && c->ad->InterstitialLoaded();
}

bool AdController::IncentivizedLoaded() {
  AdController* c = Instance();
  return c && c->ad && c->ad->IncentivizedLoaded();
}

}  // namespace Thornquill::Ad
