#pragma once
// The game's scenes: "boot" (creates the data hub), "menu" and "game", built in code from
// the content folder.
#include <filesystem>

namespace engine {
class Runtime;
class Scene;
}  // namespace engine

namespace Thornquill::Game {

struct BootOptions;

void BuildMenuScene(engine::Scene& scene);
// The game scene in stages, one per frame when loaded in the background.
void RegisterGameScene(engine::Runtime& runtime, const std::filesystem::path& contentDir);
// The pooled world-space texts "Popup" and "PopupXp".
void RegisterPopupTemplates(engine::Runtime& runtime);

}  // namespace Thornquill::Game
