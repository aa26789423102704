/*
 * Loads the content once per process and registers the scenes that start the game. Running "boot"
 * seeds the random numbers and builds the hub, which LoadAssets supplies with data; "menu" and
 * "game" each begin with a single named object.
 */
#include "thornquill/Game/Boot.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/SaveData.h"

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
  // The first call decides the folder: a later call with another contentDir gets the assets
  // already loaded.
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
  return hub;
}

void RegisterScenes(engine::Runtime& runtime, const BootOptions& options) {
  auto& scenes = runtime.Scenes();
  // The options are copied because the scene may run after the caller's are gone; the runtime is
  // held by reference and must outlive its scenes.
  scenes.Register("boot", [&runtime, options](engine::Scene&) {
    engine::Random::Seed(options.seed);
    CreateHub(runtime, options);
  });
  scenes.Register("menu", [](engine::Scene& scene) { scene.CreateObject("Menu"); });
  scenes.Register("game", [](engine::Scene& scene) { scene.CreateObject("World"); });
}

}  // namespace Thornquill::Game
