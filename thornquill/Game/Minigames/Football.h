#pragma once
// Football: the ball supply and the swipe of ball-to-target (BallToTarget.h), kicked at
// targets that glide along closed paths in front of a goal. A target hit by a ball scores,
// is knocked away, falls and goes; its path takes a new target at the next spawn attempt.
// Won at a number of hits, lost when the clock runs out.
//
//   MinigameFootball        rules and clock
//   MinigameFootballUI      the overlay (lives, hits, clock)
//   MinigameTargetSpawner   puts a target on the first free path, again and again
//   MinigamePath            a closed route; moves its target along it each physics step
//   MinigameTarget          a target: knocked away by a ball
//   SwipeFootball           a plainer swipe: one force multiplier, thrown on every swipe
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/input/Input.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"

namespace engine {
class RigidBody;
class SceneObject;
namespace render {
class Camera;
}
namespace ui {
class Text;
}
}  // namespace engine

namespace Thornquill::Data::Levels {

class MiniGameBallToTargetSpawner;
class MinigameFootball;
class MinigameFootballUI;
class MinigamePath;
class MinigameTarget;

class MinigameTargetSpawner : public engine::SceneComponent {
 public:
  // Seconds of game time a hit target stays before it goes.
  static constexpr float kHitTargetSeconds = 3.f;

  // Runtime template of the target (carries a MinigameTarget and a rigid body).
  std::string itemTemplate;
  std::vector<engine::Ref<MinigamePath>> paths;
  float spawnTime = 1.f;
  engine::Ref<MinigameFootball> controller;
  std::vector<engine::Ref<engine::SceneObject>> spawnedObj;
  // The path that received the last target.
  engine::Ref<MinigamePath> activePath;

  virtual void Init(MinigameFootball& controller);
  // One spawn attempt: a target on the first free path (nullptr when every path has one).
  engine::SceneObject* SpawnTarget();
  // A target was hit: it counts, and goes a little later.
  void DisposeOfObject(engine::SceneObject* obj);
  void DestroyObj(engine::SceneObject& obj);

 protected:
  void OnDisabled() override;

 private:
  engine::Routine Supply();
  engine::Routine DestroyLater(engine::Ref<engine::SceneObject> obj);
};

class MinigamePath : public engine::SceneComponent {
 public:
  // A target this near its point makes for the next one.
  static constexpr float kReachedDistance = 0.5f;
  // Each step a target covers this share of the way to its point per second of the step.
  static constexpr float kApproachSeconds = 3.f;

  // The closed route; point 0 is the start.
  std::vector<engine::Ref<engine::SceneObject>> path;
  // Free: no target on it, it can take one.
  bool activePath = true;
  bool moveTarget = true;
  engine::Ref<engine::SceneObject> target;
  int currentTargetPathPointIndex = 0;
  glm::vec3 currentTargetPathPointVector{0.f};
  engine::Ref<MinigameTargetSpawner> controller;

  void Init(MinigameTargetSpawner& spawner) { controller = &spawner; }
  // A target from the template at point 0, a child of the path; the path is taken.
  engine::SceneObject* Spawn(const std::string& targetPrefab);
  void TargetHit(MinigameTarget& obj);
  // The point the target makes for (the next one once it is near this one).
  glm::vec3 GetPoint();

 protected:
  void OnEnabled() override { currentTargetPathPointIndex = 0; }
  void OnPhysicsStep() override;
};

class MinigameTarget : public engine::SceneComponent {
 public:
  // Seconds of game time a knocked target falls before it goes, and the knock's strength.
  static constexpr float kFallSeconds = 4.f;
  static constexpr float kKnock = 10.f;

  bool randomRotation = false;
  engine::Ref<MinigamePath> controller;
  // Can still be hit.
  bool activeTarget = false;
  engine::Ref<engine::RigidBody> rb;

  void Init(MinigamePath& path);

 protected:
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  engine::Routine FallAndGo();
};

class MinigameFootball : public MiniGameLogic {
 public:
  engine::Ref<MinigameFootballUI> minigameUI;
  engine::Ref<MiniGameBallToTargetSpawner> spawner;
  engine::Ref<MinigameTargetSpawner> targetSpawner;
  int needCorrectTargets = 50;
  int lifes = 3;
  float timeToFinish = 60.f;
  float currentTime = 0.f;
  engine::EventList<> CurrentTargetsChanged;

  int NeedCorrectTargets() const { return needCorrectTargets; }
  int Lifes() const { return lifes; }
  int CurrentCorrectTargets() const { return currentCorrectTargets_; }
  // Stores the count; reaching needCorrectTargets wins at once.
  void SetCurrentCorrectTargets(int v);
  int CurrentLifes() const { return currentLifes_; }
  void SetCurrentLifes(int v);

  void Init() override;
  void StartMiniGame() override;

 private:
  engine::Routine Clock();
  int currentCorrectTargets_ = 0;
  int currentLifes_ = 0;
};

class MinigameFootballUI : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> wrongTargetsText;    // lives left / lives
  engine::Ref<engine::ui::Text> correctTargetsText;  // hits / hits needed
  engine::Ref<engine::ui::Text> timer;
  engine::Ref<MinigameFootball> game;

  void Init(MinigameFootball& game, Game::GameTime time);
  void RefreshTimer(Game::GameTime gameTime);
  void RefreshTargetsInfo();
};

class SwipeFootball : public engine::SceneComponent {
 public:
  float ForceMultiplier = 1.f;
  std::uint32_t LayerMask = engine::Layers::kAll;
  engine::Ref<engine::render::Camera> cam;

  void Init(engine::render::Camera* camera);
  void OnSwipe(const engine::input::Swipe& swipe);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  engine::EventToken swipeToken_;
};

}  // namespace Thornquill::Data::Levels
