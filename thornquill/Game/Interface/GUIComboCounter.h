#pragma once
// The combo counter: turns the hub's raw score points into the level score. Points that
// arrive within comboCooldown of the previous ones raise the multiplier by one, a longer
// gap starts it over at 1. It is the one writer of the hub's level score: a scene without
// a combo counter earns no level score.
#include <glm/vec4.hpp>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace Thornquill::Game {

class GameState;

class GUIComboCounter : public engine::SceneComponent {
 public:
  static constexpr float kFadeStep = 0.05f;

  engine::Ref<engine::ui::Text> totalScores;
  engine::Ref<engine::ui::Text> comboTextStatic;
  // Longest gap (seconds of game time) that still continues a combo; also how long the
  // combo display stays up.
  float comboCooldown = 2.f;
  engine::Ref<engine::ui::Text> comboText;
  engine::Ref<engine::SceneObject> comboHitObject;
  engine::Ref<engine::ui::Image> comboHitImage;
  float lastTimeBotDied = 0.f;
  int comboCount = 0;
  bool newScoreAdding = false;
  glm::vec4 totalScoresStartColor{1.f};

  int ComboCount() const { return comboCount; }
  void ChangeComboCounter(int scores);
  // Shows the hub's level score, with a short green flash.
  void ChangeScores();

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  engine::Routine ComboFade();
  void SetAlpha(float a);

  engine::Ref<GameState> hub_;
  engine::EventToken scoresToken_;
};

}  // namespace Thornquill::Game
