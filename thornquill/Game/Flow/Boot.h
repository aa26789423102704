#pragma once
// Start-up: the game's data assets are read from the content folder once; the first scene
// creates the data hub (with the save component on the same object, which loads the save
// file) before anything reads it; then the menu takes over.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace Thornquill::Data {
class GameAssets;
}

namespace Thornquill::Game {

struct BootOptions {
  std::filesystem::path contentDir;
  std::uint64_t seed = 0;
};

// Reads every data asset (once per process; later calls return the same assets).
// Throws Utils::ContentError naming the file and field of a bad value.
Data::GameAssets& LoadAssets(const std::filesystem::path& contentDir);

// Registers every scene of the game with the runtime ("boot", "menu", "game", areas).
void RegisterScenes(engine::Runtime& runtime, const BootOptions& options);

// Creates the hub object ("GameData") in the current scene, kept across loads: the hub,
// then the save component, which loads the save file into the assets. Beside it, the ad
// controller ("Ads"), also kept. Returns the hub object.
engine::SceneObject& CreateHub(engine::Runtime& runtime, const BootOptions& options);

}  // namespace Thornquill::Game
