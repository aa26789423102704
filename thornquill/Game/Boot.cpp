#include "thornquill/Game/Boot.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"

namespace Thornquill::Game {
namespace {
// The wallet lives for the whole process, like every data asset.
Data::MoneyData& Wallet() {
  static Data::MoneyData wallet;
  return wallet;
}
}  // namespace

engine::SceneObject& CreateHub(engine::Runtime& runtime, const BootOptions& /*options*/) {
  engine::Runtime::DeferScope defer(runtime);
  engine::SceneObject& hub = runtime.CreateObject("GameData");
  auto& data = hub.AddComponent<Data::GameData>();
  data.moneyData = &Wallet();
  return hub;
}

void RegisterScenes(engine::Runtime& runtime, const BootOptions& options) {
  auto& scenes = runtime.Scenes();
  scenes.Register("boot", [&runtime, options](engine::Scene&) {
    engine::Random::Seed(options.seed);
    CreateHub(runtime, options);
  });
  scenes.Register("menu", [](engine::Scene& scene) { scene.CreateObject("Menu"); });
  scenes.Register("game", [](engine::Scene& scene) { scene.CreateObject("World"); });
}

}  // namespace Thornquill::Game
