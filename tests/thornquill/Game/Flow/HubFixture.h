#pragma once
// A gameplay scene's hub with the pieces it talks to: HUD countdown, ad-break screen, the
// ad controller with a network whose loaded state the test chooses.
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"
#include "thornquill/Ad/AdBreakScreen.h"
#include "thornquill/Ad/AdController.h"
#include "thornquill/Ad/IAdNetwork.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/HUDController.h"

namespace flow_test {

// Our network interface with a switch for "an interstitial is loaded".
class ScriptedAdNetwork : public engine::SceneComponent, public Thornquill::Ad::IAdNetwork {
 public:
  bool interstitialLoaded = false;
  bool incentivizedLoaded = false;
  int interstitialsShown = 0;
  engine::EventList<> watched;
  bool IncentivizedLoaded() const override { return incentivizedLoaded; }
  bool InterstitialLoaded() const override { return interstitialLoaded; }
  engine::EventToken AddUserWatchedRewardedVideo(std::function<void()> h) override {
    return watched.Subscribe(std::move(h));
  }
  void RemoveUserWatchedRewardedVideo(engine::EventToken& t) override { watched.Unsubscribe(t); }
  void Init() override {}
  void ShowInterstitial() override { ++interstitialsShown; }
  void ShowIncentivized() override { watched.Invoke(); }
};

struct HubScene {
  testing_support::TempDir dir;  // the data folder
  // Before the runtime: the scene's components still unsubscribe from the data as the
  // runtime takes them down.
  std::unique_ptr<Thornquill::Data::GameAssets> assets = std::make_unique<Thornquill::Data::GameAssets>();
  engine::Runtime rt;
  Thornquill::Data::GameData* data = nullptr;
  Thornquill::Data::SaveData* save = nullptr;
  Thornquill::Game::GameState* hub = nullptr;
  Thornquill::Game::HUDController* hud = nullptr;
  engine::ui::Text* timerText = nullptr;
  Thornquill::Ad::AdBreakScreen* adBreak = nullptr;
  ScriptedAdNetwork* network = nullptr;
  // The scene's mission runner as the hub sees it: whether a mission runs, and how many
  // missions it was told to finish.
  struct Quests : Thornquill::Game::IMissionLink {
    bool running = false;
    int finished = 0;
    bool HasCurrentMission() const override { return running; }
    void FinishMission() override { ++finished; }
  };
  std::unique_ptr<Quests> quests = std::make_unique<Quests>();

  // firstLaunch: the customization flags of a very first run with the tutorial pending.
  explicit HubScene(bool firstLaunchWithTutorial = false) {
    engine::Application::SetDevelopmentBuild(false);
    {
      auto& dataObj = rt.CreateObject("GameData");
      engine::Runtime::DeferScope scope(rt);
      data = &dataObj.AddComponent<Thornquill::Data::GameData>();
      assets->AttachTo(*data);
      save = &dataObj.AddComponent<Thornquill::Data::SaveData>();
      data->saveData = save;
    }
    // The save component has applied the new game; then the run is set up as asked.
    assets->customizationData.firstLaunch = firstLaunchWithTutorial;
    assets->customizationData.showTutorial = firstLaunchWithTutorial;
    engine::Runtime::DeferScope scope(rt);
    auto& ads = rt.CreateObject("Ads");
    network = &ads.AddComponent<ScriptedAdNetwork>();
    auto& ctrl = ads.AddComponent<Thornquill::Ad::AdController>();
    ctrl.ad = engine::Ref<Thornquill::Ad::IAdNetwork>(network, network->LifetimeHandle());

    auto& hudObj = rt.CreateObject("HUD");
    hud = &hudObj.AddComponent<Thornquill::Game::HUDController>();
    timerText = &hudObj.CreateChild("timer").AddComponent<engine::ui::Text>();
    hud->levelTimerText = timerText;

    auto& breakObj = rt.CreateObject("AdBreak");
    adBreak = &breakObj.AddComponent<Thornquill::Ad::AdBreakScreen>();
    adBreak->window = &breakObj.CreateChild("window");

    auto& gs = rt.CreateObject("GameState");
    hub = &gs.AddComponent<Thornquill::Game::GameState>();
    hub->hud = hud;
    hub->adBreak = adBreak;
    hub->links.missions = Thornquill::Game::GameLink<Thornquill::Game::IMissionLink>::To(*quests);
    hub->links.achievements = Thornquill::Game::GameLink<Thornquill::Game::IAchievementLink>::None();
  }
};

}  // namespace flow_test
