#pragma once
// The level-up panel of the game scene and its marker on the HUD.
namespace Thornquill::Game {

struct GameScreenParts;
class GameStateFinish;
class LevelUpMenu;

// The panel (hidden) on the screen overlay, its component on the hub's object, and the
// marker on the HUD's upgrades button — the way to the skills until the character menu comes:
// shown by a level-up, hidden when the button is pressed.
LevelUpMenu& BuildLevelUpPanel(const GameScreenParts& parts, GameStateFinish& win);

}  // namespace Thornquill::Game
