#pragma once
// Ball-to-target (basketball): balls wait at spawn points; a swipe that starts on a ball
// throws it (a mouse drag or a finger, as the input layer reports swipes; or the keyboard's
// reticle and power, BallThrowKeys). A throw scores when every marker volume of the ball has
// entered a basket volume. Won at a number of scores, lost when the clock runs out.
//
//   MiniGameBallToTarget         rules and clock; listens to the baskets' trigger relays
//   MiniGameBallToTargetUI       the overlay (lives, scores, clock)
//   MiniGameBallToTargetSpawner  the ball supply; its trigger volume covers the landing ground
//   SwipeBall                    a ball: kinematic until a swipe that starts on it throws it
//   BasketballTrigger            a marker volume of a ball
//   BallThrowKeys                the keyboard's (and a pad's) way to throw: a reticle moved
//                                with the arrows / WASD / the stick, Space (pad A) held for
//                                power; letting go flicks straight up from the reticle, as a
//                                swipe would
// The football (Football.h) shares the ball supply and the swipe.
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/input/Input.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"
#include "thornquill/Game/Minigames/TriggerCallback.h"

namespace engine {
class RigidBody;
class SceneNode;
class SceneObject;
namespace render {
class Camera;
}
namespace ui {
class Image;
class RectNode;
class Text;
}  // namespace ui
}  // namespace engine

namespace Thornquill::Data::Levels {

class BasketballTrigger;
class MiniGameBallToTargetSpawner;
class MiniGameBallToTargetUI;

// The ray of a swipe that starts at `screen` (pixels, y down) through `cam`, on a screen of
// the input layer's size.
void SwipeRay(const engine::render::Camera& cam, glm::vec2 screen, glm::vec3& origin, glm::vec3& direction);

class SwipeBall : public engine::SceneComponent {
 public:
  std::vector<engine::Ref<BasketballTrigger>> triggers;
  // Layers a swipe's ray can hit (our engine has no layer that rays ignore).
  std::uint32_t LayerMask = engine::Layers::kAll;
  float forceMultiplierX = 1.f;
  float forceMultiplierY = 1.f;
  float forceMultiplierZ = 1.f;
  // Seconds of game time from the throw until the ball is removed.
  float destroyTimer = 3.f;
  bool touched = false;
  engine::Ref<engine::render::Camera> cam;
  engine::Ref<engine::RigidBody> rb;
  engine::Ref<MiniGameBallToTargetSpawner> controller;

  void Init(MiniGameBallToTargetSpawner& spawner, engine::render::Camera* camera);
  // Thrown: the body is no longer kinematic.
  bool ReadyToBeDestroyed() const;
  // The force a swipe of `d` (scaled units, y up) gives, in world axes.
  glm::vec3 ThrowForce(glm::vec2 d) const;
  // One swipe, as the input layer reports it: throws the ball when the swipe starts on it.
  void OnSwipe(const engine::input::Swipe& swipe);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  engine::Routine DestroyLater();
  engine::EventToken swipeToken_;
};

class BasketballTrigger : public engine::SceneComponent {
 public:
  bool enabledTrigger = false;
  engine::Ref<SwipeBall> controller;

  // Names the ball (in the template) and switches itself off: it only carries the marker's
  // state.
  void Init(SwipeBall& ball);
};

class MiniGameBallToTargetSpawner : public engine::SceneComponent {
 public:
  // Seconds of game time a landed ball stays.
  static constexpr float kLandedBallSeconds = 7.f;
  // Radius of the sphere that finds a spawn point taken.
  static constexpr float kSpawnCheckRadius = 0.1f;

  engine::Ref<engine::SceneObject> ballParent;
  // Runtime templates of the balls (each carries a SwipeBall and a rigid body).
  std::vector<std::string> itemTemplates;
  // In order of preference.
  std::vector<engine::Ref<engine::SceneObject>> spawnPositions;
  float spawnTime = 1.f;
  std::uint32_t checkMask = engine::Layers::kAll;
  std::vector<engine::Ref<SwipeBall>> spawnedObj;
  engine::Ref<engine::render::Camera> cam;
  // The ball that entered the landing volume last.
  engine::Ref<SwipeBall> ball;

  // A fresh list of live balls and the supply running.
  void Init();
  // From Init until the spawner is switched off: balls come and can be thrown.
  bool Supplying() const { return supplying_; }
  // One spawn attempt: a ball at the first free spawn point (nullptr when none is free or too
  // many are out).
  SwipeBall* SpawnBall();
  void DestroyObj(SwipeBall& ball);
  // Passes a swipe to every live ball (the keyboard's throws come this way).
  void Swipe(const engine::input::Swipe& swipe);

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDisabled() override;

 private:
  engine::Routine Supply();
  engine::Routine DestroyLanded(engine::Ref<SwipeBall> landed);
  bool supplying_ = false;
};

class MiniGameBallToTarget : public MiniGameLogic, public ITriggerListener {
 public:
  engine::Ref<MiniGameBallToTargetUI> minigameUI;
  engine::Ref<MiniGameBallToTargetSpawner> spawner;
  int needCorrectTargets = 50;
  int lifes = 3;
  float timeToFinish = 60.f;
  std::vector<engine::Ref<TriggerCallback>> baskets;
  float currentTime = 0.f;
  engine::EventList<> CurrentTargetsChanged;
  // The marker that entered a basket last.
  engine::Ref<BasketballTrigger> currentTrigger;

  int NeedCorrectTargets() const { return needCorrectTargets; }
  int Lifes() const { return lifes; }
  int CurrentCorrectTargets() const { return currentCorrectTargets_; }
  void SetCurrentCorrectTargets(int v);
  int CurrentLifes() const { return currentLifes_; }
  void SetCurrentLifes(int v);

  void Init() override;
  void StartMiniGame() override;

  std::string Tag() const override { return "Ball"; }
  void SetTag(std::string) override {}
  void OnEnter(engine::SceneObject& obj) override;
  void OnExit() override {}

 private:
  engine::Routine Clock();
  int currentCorrectTargets_ = 0;
  int currentLifes_ = 0;
};

class MiniGameBallToTargetUI : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> wrongTargetsText;    // lives left / lives
  engine::Ref<engine::ui::Text> correctTargetsText;  // scores / scores needed
  engine::Ref<engine::ui::Text> timer;
  engine::Ref<MiniGameBallToTarget> game;

  void Init(MiniGameBallToTarget& game, Game::GameTime time);
  void RefreshTimer(Game::GameTime gameTime);
  void RefreshTargetsInfo();
};

class BallThrowKeys : public engine::SceneComponent {
 public:
  // Reticle speed (canvas units a second at full tilt) and the power's filling (a second).
  static constexpr float kReticleSpeed = 450.f;
  static constexpr float kPowerPerSecond = 0.5f;
  // The flick of full power, in the input layer's scaled units.
  static constexpr float kFullFlick = 600.f;
  // Held power below this flicks nothing (a tap of Space).
  static constexpr float kMinPower = 0.05f;

  engine::Ref<MiniGameBallToTargetSpawner> spawner;
  // The reticle on the overlay: anchored at its parent's top left, so its anchored position
  // is where it aims (canvas units, y down); it stays within its parent.
  engine::Ref<engine::ui::RectNode> reticle;
  // The power bar (filled while Space is held).
  engine::Ref<engine::ui::Image> powerBar;
  // When play starts the reticle is put over this point as `cam` shows it (the first ball's
  // spot), when both are set.
  engine::Ref<engine::SceneObject> aimFirst;
  engine::Ref<engine::render::Camera> cam;

  float Power() const { return power_; }
  // Where the reticle aims, in screen pixels.
  glm::vec2 ScreenPoint() const;
  // The flick that letting go at `power` makes from the reticle.
  engine::input::Swipe Flick(float power) const;

 protected:
  void OnFrame() override;

 private:
  float power_ = 0.f;
  bool charging_ = false;
  bool placed_ = false;
};

}  // namespace Thornquill::Data::Levels
