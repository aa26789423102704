/*
 * Waits for the hub's Dead event, then pauses the game, fills in the heading and shows the
 * game-over screen. OnCreate wires the buttons and the event beforehand, while the screen is
 * hidden.
 */
#include "thornquill/Game/Interface/GameOverState.h"

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateLinks.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Player/CharacterStats.h"

namespace Thornquill::Game {

void GameOverState::OnCreate() {
  active = false;
  if (gameOverScreen) gameOverScreen->SetActive(false);
  // Searches direct children only, and only when no heading was assigned.
  if (!heading && gameOverScreen)
    for (auto* child : gameOverScreen->Node().Children())
      if (child->Owner().Name() == "Heading") heading = child->Owner().FindComponent<engine::ui::Text>();
  if (menuButton) menuButton->Clicked().AddListener([this] { Links::LoadScene(sceneLoader.Get(), "menu"); });
  if (restartButton)
    restartButton->Clicked().AddListener([this] {
      // OnDead paused the game, so a restart lifts that pause before loading.
      if (gameTime) gameTime->Resume();
      Links::LoadScene(sceneLoader.Get(), "game");
    });
  if (!game) game = GameState::instance;
  if (game) deadToken_ = game->Dead.Subscribe([this] { OnDead(); });
}

void GameOverState::OnDisabled() {
  if (game) game->Dead.Unsubscribe(deadToken_);
  deadToken_ = {};
}

void GameOverState::OnDead() {
  if (gameTime) gameTime->Pause();
  if (heading && game)
    if (CharacterStats* stats = game->player.Get()) heading->SetText(stats->FaintLine());
  // A repeated Dead event does not activate the screen again, though it still refreshes the
  // heading and requests the ad.
  if (!active && gameOverScreen) gameOverScreen->SetActive(true);
  active = true;
  if (game) game->ShowInterstitialMobileAd();
}

}  // namespace Thornquill::Game
