#pragma once
// Tap-the-icons: icons pop up at random places of a play area on the screen and go again
// after a short life. Some kinds are targets, the others are not. A tap on a target (a mouse
// click or a finger's tap, as the input layer reports taps) counts a hit; a tap on any other
// icon costs a life. Won with enough hits; lost when the lives run out or the clock reaches
// zero. Icons that time out cost nothing.
//
//   MiniGameTapIcon      rules, spawning, clock
//   MiniGameTapIconUI    the overlay
//   IconObject           an icon that pops up in place; MovableIconObject drifts as it lives
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"

namespace engine {
class SceneObject;
namespace input {
struct Tap;
}
namespace ui {
class Image;
class RectNode;
class Text;
}  // namespace ui
}  // namespace engine

namespace Thornquill::Data::Levels {

class MiniGameTapIcon;
class MiniGameTapIconUI;

// One kind of icon, as authored.
struct IconSettings {
  glm::vec4 sprite{1.f};  // the icon's colour
  bool isTarget = false;
  float timeToLive = 2.f;
};

class IconObject : public engine::SceneComponent {
 public:
  static constexpr float kPopSeconds = 0.25f;

  engine::Ref<engine::SceneObject> correctSpriteBack;
  engine::Ref<engine::ui::RectNode> rectNode;
  engine::Ref<engine::ui::Image> icon;
  engine::Ref<MiniGameTapIcon> gameController;
  IconSettings settings;

  // Puts the icon at (xPos, yPos) of the play area and starts its life.
  virtual void Initialize(float xPos, float yPos, MiniGameTapIcon& game, const IconSettings& settings);
  // The icon was tapped: the rules decide.
  void Tapped();
  // The point (play-area units) is on the icon.
  bool Contains(glm::vec2 screen) const;

 protected:
  engine::Routine Live(float seconds);
  virtual float FullScale() const { return 1.f; }
};

class MovableIconObject : public IconObject {
 public:
  void Initialize(float xPos, float yPos, MiniGameTapIcon& game, const IconSettings& settings) override;

 protected:
  float FullScale() const override { return 0.44f; }
};

class MiniGameTapIcon : public MiniGameLogic {
 public:
  // The rectangle in which icon centres are placed (play-area units, y down).
  struct GameField {
    float xMin = 0.f, xMax = 0.f, yMin = 0.f, yMax = 0.f;
    float GetRandomX() const;
    float GetRandomY() const;
  };

  // The play area; icons are created as its children.
  engine::Ref<engine::SceneObject> gameCanvas;
  engine::Ref<MiniGameTapIconUI> minigameUI;
  // Makes one icon under the play area (its template); the icon's rectangle gives its size.
  std::function<IconObject&(engine::SceneObject& parent)> iconTemplate;
  glm::vec2 iconSize{120.f, 120.f};
  std::vector<IconSettings> icons;
  float timeToSpawn = 0.5f;
  int needCorrectTargets = 50;
  int lifes = 3;
  float timeToFinish = 60.f;
  int maxObjectCount = 50;
  std::vector<engine::Ref<engine::ui::RectNode>> correctImageEffects;
  std::vector<engine::Ref<engine::ui::RectNode>> wrongImageEffects;
  std::vector<engine::Ref<IconObject>> iconObjects;
  float currentTime = 0.f;
  int currentObjectCount = 0;
  GameField gameField;
  engine::EventList<> CurrentTargetsChanged;

  int NeedCorrectTargets() const { return needCorrectTargets; }
  int Lifes() const { return lifes; }
  int CurrentCorrectTargets() const { return currentCorrectTargets_; }
  void SetCurrentCorrectTargets(int v);
  int CurrentLifes() const { return currentLifes_; }
  void SetCurrentLifes(int v);

  void Init() override;
  void StartMiniGame() override;
  IconObject* AddNewIcon(const GameField& field);
  glm::vec3 GetRandomPos() const;
  void ReactCorrectTarget(IconObject& obj);
  void ReactWrongTarget(IconObject& obj);
  void UseImageEffect(IconObject& obj, const std::vector<engine::Ref<engine::ui::RectNode>>& effects);
  void DisposeOf(IconObject& obj);
  // A tap at a screen point: the topmost live icon under it, if any, is tapped.
  void TapAt(glm::vec2 screen);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  engine::Routine SpawnIcons();
  engine::Routine Clock();
  int currentCorrectTargets_ = 0;
  int currentLifes_ = 0;
  bool playing_ = false;
  engine::EventToken tapToken_;
};

class MiniGameTapIconUI : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> wrongTargetsText;    // lives left / lives
  engine::Ref<engine::ui::Text> correctTargetsText;  // hits / hits needed
  engine::Ref<engine::ui::Text> timer;
  engine::Ref<MiniGameTapIcon> game;

  void Init(MiniGameTapIcon& game, Game::GameTime time);
  void RefreshTimer(Game::GameTime gameTime);
  void RefreshTargetsInfo();
};

}  // namespace Thornquill::Data::Levels
