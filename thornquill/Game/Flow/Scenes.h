#pragma once
// The game's scenes: "boot" (creates the data hub), "menu" and "game", built in code from
// the content folder.
#include <filesystem>
#include <functional>

namespace engine {
class Runtime;
class Scene;
}  // namespace engine

namespace Thornquill::Game {

struct BootOptions;
class GameState;

// Decides the hub's links (GameLinks.h) while the game scene is built: the features the game
// has. Every link it leaves undecided is logged as an error of the scene's build.
using GameFeatureLinks = std::function<void(engine::Scene& scene, GameState& hub)>;
// The game as it is: the missions are the scene's quest controller; no achievements yet.
void LinkShippedFeatures(engine::Scene& scene, GameState& hub);

void BuildMenuScene(engine::Scene& scene);
// The game scene in stages, one per frame when loaded in the background.
void RegisterGameScene(engine::Runtime& runtime, const std::filesystem::path& contentDir,
                       GameFeatureLinks linkFeatures = LinkShippedFeatures);
// The pooled world-space texts "Popup" and "PopupXp".
void RegisterPopupTemplates(engine::Runtime& runtime);

}  // namespace Thornquill::Game
