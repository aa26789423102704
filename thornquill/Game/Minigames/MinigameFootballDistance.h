#pragma once
// The distance kick: balls kicked as far as possible against the clock. Each kick is two
// presses of one button (a click, a tap, Space or pad A): the first freezes the power
// gauge, which fills again and again from empty; the second freezes the aim, which swings
// from side to side; half a second later the ball flies with an impulse scaled by the power,
// in the aimed direction. The minigame camera chases the ball and the distance from the
// kick point shows while it flies; a ball lands where it first touches something, or drops
// into water. Won as soon as the best distance reaches the target,
// lost when the clock runs out (a ball in flight does not delay that).
//
//   MinigameFootballDistance                      rules and clock
//   MinigameFootballDistanceGauge                 power, aim, kick, camera chase
//   MinigameFootballDistanceBall                  one ball's landing
//   MiniGameBallToTargetSpawnerFootballDistance   creates the balls at the spawn points
//   MinigameFootballUIDistance                    the overlay
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"

namespace engine {
class RigidBody;
class SceneObject;
namespace render {
class Camera;
}
namespace ui {
class Button;
class Image;
class RectNode;
class Text;
}  // namespace ui
}  // namespace engine

namespace Thornquill::Game {
class PopupController;
}

namespace Thornquill::Data::Levels {

class MiniGameBallToTargetSpawnerFootballDistance;
class MinigameFootballDistanceGauge;
class MinigameFootballUIDistance;

class MinigameFootballDistance : public MiniGameLogic {
 public:
  // Best distance (whole metres) that wins.
  int bestScoreTarget = 25;
  engine::Ref<MinigameFootballUIDistance> minigameUI;
  engine::Ref<MiniGameBallToTargetSpawnerFootballDistance> spawner;
  engine::Ref<MinigameFootballDistanceGauge> gauge;
  float timeToFinish = 60.f;
  int bestScore = 0;
  float currentTime = 0.f;

  void Init() override;
  void StartMiniGame() override;
  // A ball in flight is `currentDist` metres from where it was kicked (each frame).
  void CurrentDistance(int currentDist);

 private:
  engine::Routine Countdown(float time);
};

class MinigameFootballUIDistance : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> wrongTargetsText;    // the best distance
  engine::Ref<engine::ui::Text> correctTargetsText;  // the current distance
  engine::Ref<engine::ui::Text> timer;
  engine::Ref<MinigameFootballDistance> game;

  void Init(MinigameFootballDistance& game, Game::GameTime time);
  void RefreshTimer(Game::GameTime gameTime);
  void RefreshUI(const std::string& bestDist, const std::string& currentDist);
};

class MinigameFootballDistanceBall : public engine::SceneComponent {
 public:
  // Seconds a landed ball stays before it goes.
  static constexpr float kRemoveAfterSeconds = 4.f;

  engine::Ref<MiniGameBallToTargetSpawnerFootballDistance> spawner;
  // The ball has touched something since its kick.
  bool collided = false;
  int layer = 0;
  bool inited = false;
  engine::Ref<engine::RigidBody> rb;

  // At the kick.
  void Init(engine::RigidBody& body);

 protected:
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnPhysicsStep() override;

 private:
  engine::Routine RemoveLater();
};

class MiniGameBallToTargetSpawnerFootballDistance : public engine::SceneComponent {
 public:
  // Layers on which a collider makes a spawn point count as taken.
  std::uint32_t layerMaskSpawnBall = 0;
  engine::Ref<engine::SceneObject> ballParent;
  // Runtime templates of the balls; one is drawn for each ball.
  std::vector<std::string> itemTemplates;
  // The spawn points, in order of preference.
  std::vector<engine::Ref<engine::SceneObject>> spawnPositions;
  std::vector<engine::Ref<MinigameFootballDistanceBall>> spawnedObj;

  // A fresh list of live balls.
  void Init();
  // A new ball on the first free spawn point, or nullptr (too many out, every point taken).
  engine::SceneObject* Spawn();
  // Destroys a live ball's object and drops it from the list (when it is on the list).
  void DestroyObj(MinigameFootballDistanceBall& ball);

 protected:
  void OnDisabled() override;
};

class MinigameFootballDistanceGauge : public engine::SceneComponent {
 public:
  // Distance the camera keeps behind a flying ball, and how much of the way it turns to
  // look along the ball's path each frame.
  static constexpr float kChaseDistance = 6.f;
  static constexpr float kChaseTurn = 0.2f;
  static constexpr float kKickDelaySeconds = 0.5f;
  static constexpr float kLandedSeconds = 2.f;
  // Upward share of a kick's impulse.
  static constexpr float kLift = 0.15f;

  engine::Ref<MinigameFootballDistance> gameControl;
  engine::Ref<engine::render::Camera> minigameCamera;
  engine::Ref<engine::SceneObject> minigameTransform;
  glm::vec3 initialCameraPosition{0.f};
  glm::quat initialRotation{1.f, 0.f, 0.f, 0.f};
  // Impulse of a kick at full power.
  float maxForce = 15.f;
  engine::Ref<engine::ui::Button> gaugeButton;
  // Swing of the aim (degrees a second) and filling of the gauge (a second).
  float directionScale = 1.f;
  float changeForceScale = 1.f;
  engine::Ref<MiniGameBallToTargetSpawnerFootballDistance> spawner;
  engine::Ref<engine::SceneObject> currentBall;
  bool activeChangeForce = false;
  bool activeChangeDirection = false;
  engine::Ref<Game::PopupController> popup;
  std::string popupText;
  glm::vec4 minColor{0.3f, 0.85f, 0.3f, 1.f};
  glm::vec4 maxColor{0.95f, 0.2f, 0.15f, 1.f};
  engine::Ref<engine::ui::Image> fillAmountGauge;
  engine::Ref<engine::ui::RectNode> pivotGauge;
  float sign = 1.f;
  engine::RoutineId changeForceCr, changeDirectionCr;
  glm::vec3 startPos{0.f};
  engine::Ref<MinigameFootballDistanceBall> ball;
  bool followBall = false;

  // Starts an attempt: power and aim from 0, the button freezes the power first.
  void Init();
  float CurrentFillAmount() const { return currentFillAmount_; }
  // Values above 1 or below 0 become 0: the gauge is a sawtooth.
  void SetCurrentFillAmount(float v);
  float CurrentDirection() const { return currentDirection_; }
  void SetCurrentDirection(float v);
  // The impulse a kick at `power` gives, in the ball's own frame.
  glm::vec3 KickImpulse(float power) const;
  // What a press of the button does now (freeze the power, then the aim).
  void Press();
  // Waiting for the kick, or the ball flying or landed: the button does nothing until the
  // next attempt.
  bool Kicking() const { return !activeChangeForce && !activeChangeDirection; }

 protected:
  void OnEnabled() override;
  void OnFrame() override;

 private:
  engine::Routine ChangeForce();
  engine::Routine ChangeDirection();
  engine::Routine Kick();
  engine::Routine Chase();
  float currentFillAmount_ = 0.f;
  float currentDirection_ = 0.f;
  bool poseTaken_ = false;
  bool pressed_ = false;
  std::uint64_t lastPressFrame_ = 0;
};

}  // namespace Thornquill::Data::Levels
