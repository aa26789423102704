/*
 * Counts and logs requests instead of showing ads; only a development build answers a rewarded
 * request, by raising the watched event.
 */
#include "thornquill/Ad/OfflineAdNetwork.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace Thornquill::Ad {

void OfflineAdNetwork::Init() {
  ++initCount;
  engine::Log::Info("Ad network: no ad provider in this build, no ads will load");
}

void OfflineAdNetwork::ShowInterstitial() {
  ++interstitialRequests;
  engine::Log::Info("Ad network: interstitial requested, none loaded");
}

void OfflineAdNetwork::ShowIncentivized() {
  ++incentivizedRequests;
  if (engine::Application::IsDevelopmentBuild()) {
    // Handlers run inside this call, so a caller must finish its own preparations before asking.
    UserWatchedRewardedVideo.Invoke();
    return;
  }
  engine::Log::Info("Ad network: rewarded video requested, none loaded");
}

}  // namespace Thornquill::Ad
