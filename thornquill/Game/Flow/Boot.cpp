#include "thornquill/Game/Flow/Boot.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/locale/Localization.h"
#include "engine/render/Renderer.h"
#include "thornquill/Ad/AdController.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Game/Flow/Scenes.h"
#include "thornquill/Game/Home/HomeScene.h"
#include "thornquill/Menu/Settings/QualityLevels.h"
#include "thornquill/Menu/Settings/RendererQualityLevels.h"
#include "thornquill/Menu/Settings/StoredSettings.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {
namespace {
// The assets live for the whole process.
std::unique_ptr<Data::GameAssets>& Assets() {
  static std::unique_ptr<Data::GameAssets> assets;
  return assets;
}
}  // namespace

Data::GameAssets& LoadAssets(const std::filesystem::path& contentDir) {
  auto& a = Assets();
  if (!a) a = Data::GameAssets::Load(contentDir);
  return *a;
}

engine::SceneObject& CreateHub(engine::Runtime& runtime, const BootOptions& options) {
  Data::GameAssets& assets = LoadAssets(options.contentDir);
  engine::Runtime::DeferScope defer(runtime);
  engine::SceneObject& hub = runtime.CreateObject("GameData");
  auto& data = hub.AddComponent<Data::GameData>();
  assets.AttachTo(data);
  // After the hub: the save component reads the file in its creation step.
  data.saveData = &hub.AddComponent<Data::SaveData>();
  // The game-wide sound player lives with the hub; its clips are rendered once per process.
  static std::vector<engine::audio::ClipRef> clips =
      Sound::SoundController::LoadGameSounds(options.contentDir / "sounds.json");
  Sound::SoundController::AddTo(hub, clips);
  // Advertising for the whole run: with no ad provider in the build it takes the offline
  // network on its first frame, whose rules the reward buttons and interstitials follow.
  runtime.CreateObject("Ads").AddComponent<Ad::AdController>();
  return hub;
}

void RegisterScenes(engine::Runtime& runtime, const BootOptions& options) {
  auto& scenes = runtime.Scenes();
  scenes.Register("boot", [&runtime, options](engine::Scene&) {
    engine::Random::Seed(options.seed);
    engine::Localization::Get().SetFolder(options.contentDir / "locale");
    CreateHub(runtime, options);
    if (auto* renderer = runtime.FindService<engine::render::Renderer>())
      Menu::Settings::QualityLevels::Get().SetBackend(
          std::make_unique<Menu::Settings::RendererQualityLevels>(renderer->Quality()));
    // The player's sound and quality choices hold from the first frame, not only once the
    // settings menu has been opened.
    Menu::Settings::ApplyStoredSettings();
  });
  scenes.Register("menu", [](engine::Scene& scene) { BuildMenuScene(scene); });
  RegisterGameScene(runtime, options.contentDir);
  scenes.Register(kHomeScene, [](engine::Scene& scene) { BuildHomeScene(scene); });
}

}  // namespace Thornquill::Game
