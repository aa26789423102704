#pragma once
// The player's animal in the game scene's UI: its picture on the HUD's player card and the
// first-launch screen that asks for its sex and name.
namespace engine {
class SceneObject;
}

namespace Thornquill::Game {

struct GameScreenParts;
class CustomizationSexAndName;
class PlayerCustomization;

// The picture component on the player's root object `player`, shown on the HUD's player card.
PlayerCustomization& BuildPlayerCard(const GameScreenParts& parts, engine::SceneObject& player);
// The first-launch panel (hidden) and its component on the hub's object; it opens on a first
// launch of a game started from the main menu.
CustomizationSexAndName& BuildFirstLaunchScreen(const GameScreenParts& parts, engine::SceneObject& player,
                                                PlayerCustomization& picture);

}  // namespace Thornquill::Game
