#pragma once
// The game scene's screens and the pieces that sit on its hub, one builder each. The game
// scene's interface stage (Scenes.cpp) calls them in order: the order is the canvas's
// drawing order (later is on top) and the order the hub object's components are created in.
// A new screen is one more builder here and one call there.
#include <filesystem>

namespace engine {
class Runtime;
class Scene;
class SceneObject;
}  // namespace engine
namespace Thornquill::Data::Levels {
class QuestController;
class SceneLoader;
}  // namespace Thornquill::Data::Levels
namespace Thornquill::Menu::Upgrades {
class UpgradeController;
}

namespace Thornquill::Game {

class CharacterStats;
class FoodController;
class GameMessage;
class GameOverState;
class GameState;
class GameStateFinish;
class GameTimeController;
class GUITextFadeOut;
class HUDController;
class PauseState;
class PopupController;
struct WorldLayout;

// What every screen of the game scene is built on.
struct GameScreenParts {
  engine::Scene& scene;
  engine::SceneObject& canvas;     // the screen overlay the windows go on (keyboard and controllers reach them)
  engine::SceneObject& hud;        // the HUD's canvas under it: what stays up during play (bars, counters,
                                   // the buttons played with); navigation passes it by, so the arrows walk
  engine::SceneObject& hubObject;  // the object the screens' components live on
  GameState& hub;
  GameTimeController& time;
};

// The HUD's canvas, drawn under the windows of `canvas` and left out of navigation.
engine::SceneObject& AddHudCanvas(engine::SceneObject& canvas);
// The loading screen (hidden) on `canvas` and the scene loader on `host` that shows it.
Data::Levels::SceneLoader& AddSceneLoader(engine::SceneObject& canvas, engine::SceneObject& host);

// The short message that fades out at the top of the screen.
GUITextFadeOut& BuildFastMessage(const GameScreenParts& parts);
// The message window with its OK button; it stops the clock while it is shown.
GameMessage& BuildMessageWindow(const GameScreenParts& parts);
// Health, energy and experience bars, gold and food counters and the mission countdown.
HUDController& BuildHud(const GameScreenParts& parts, CharacterStats* player);
// The level score and the combo that raises it.
void BuildComboCounter(const GameScreenParts& parts);
// The pause button (on the HUD) and the pause screen.
PauseState& BuildPauseScreen(const GameScreenParts& parts, Data::Levels::SceneLoader& loader);
// The screen shown when the player faints: try again or back to the menu.
GameOverState& BuildGameOverScreen(const GameScreenParts& parts, Data::Levels::SceneLoader& loader);
// The screen shown when a mission is won: stars, the reward and the way back to play.
GameStateFinish& BuildWinScreen(const GameScreenParts& parts);
// The missions: the quest givers of content/questgivers.json about the town, the proposal
// window with the giver's portrait, the progress line, the lose window and the quest arrow
// over `playerModel`. Sets the hub's quest controller; the win screen pays the missions and
// the pause screen counts the mission windows among the screens that keep the world still.
Data::Levels::QuestController& BuildMissions(const GameScreenParts& parts, const std::filesystem::path& contentDir,
                                             engine::SceneObject* playerModel, GameStateFinish& win, PauseState& pause);
// The countdown shown before an interstitial.
void BuildAdBreak(const GameScreenParts& parts);
// The eat button (and the E key that presses it) with the food controller behind it.
FoodController& BuildEatButton(const GameScreenParts& parts, CharacterStats* player);
// Coins, health packs and food about the town (around `playerModel`, when there is one), and
// its animals, people and cars.
void PlaceTownLife(const GameScreenParts& parts, const WorldLayout& layout, const std::filesystem::path& contentDir,
                   engine::SceneObject* playerModel, PopupController& popups);
// The upgrade shop: gold buys levels of life, power, speed, jump, hunting and economy.
Menu::Upgrades::UpgradeController& BuildUpgradeShop(const GameScreenParts& parts);
// Preferences: 1 once the first goal (bite kFirstGoalBins bins, then eat) has been done.
inline constexpr const char* kFirstGoalDoneKey = "firstGoalDone";
inline constexpr int kFirstGoalBins = 3;
// The first goal's line on the HUD, until it is done: it counts the bins bitten, then a meal
// from `food`.
void BuildFirstGoal(const GameScreenParts& parts, FoodController& food);
// Preferences: 1 once the controls card has been shown by itself (on the first game).
inline constexpr const char* kControlsCardShownKey = "controlsCardShown";
// The card of the game's keys: shown on the first game and from the pause screen's
// "Controls" button; any key or click puts it away.
void BuildControlsCard(const GameScreenParts& parts, PauseState& pause);
// The windows "back" closes (the message window, the upgrade shop) for the pause screen.
void LetBackClose(PauseState& pause, GameMessage& message, Menu::Upgrades::UpgradeController& shop);
// The home's door in the world: walking in loads the home on top of the world; a sign and a
// floating label mark it, and the player comes back out onto the pavement in front of it.
void AttachHomeDoor(engine::Scene& scene, const Data::Levels::SceneLoader& loader, const WorldLayout& layout);

}  // namespace Thornquill::Game
