#pragma once
// Start-up: the first scene creates the data hub (with the save component on the same
// object) before anything reads it, then the menu takes over.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace Thornquill::Game {

struct BootOptions {
  std::filesystem::path contentDir;
  std::uint64_t seed = 0;
};

// Registers every scene of the game with the runtime ("boot", "menu", "game", areas).
void RegisterScenes(engine::Runtime& runtime, const BootOptions& options);

// Creates the hub object ("GameData") in the current scene, kept across loads. Returns it.
engine::SceneObject& CreateHub(engine::Runtime& runtime, const BootOptions& options);

}  // namespace Thornquill::Game
