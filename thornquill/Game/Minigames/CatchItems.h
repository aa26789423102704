#pragma once
// Catch the fruit: fruit drops from spawn points (the tops of the trees) and lives a few
// seconds; each object whose tag contains "Fruit" that falls into the catching volume counts.
// Won when the count reaches its target, lost when the clock reaches zero; a fruit missed
// costs nothing. The catching volume is a basket on the back of the player's animal: the
// player runs the animal under the falling fruit (stick, arrows or WASD, relative to the
// minigame's camera; the sprint button sprints).
//
//   MiniGameCatchItems     rules, clock, the count
//   MiniGameSpawner        makes the objects at the spawn points, at most maxCount + 1 alive
//   SpawnedObject          a catchable object's life (on its template)
//   MiniGameFallingFruit   a fruit that ripens on its branch a moment before it drops
//   MiniGameCatchItemsUI   the overlay: "n/N" and the clock
//   MiniGameCatchBasket    the basket that rides on the animal and steers it during play
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"
#include "thornquill/Game/Minigames/TriggerCallback.h"

namespace engine {
class SceneObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace Thornquill::Data::Levels {

class MiniGameSpawner;
class MiniGameCatchItemsUI;

// The life of a catchable object, on its template (on the object whose collider enters the
// volume).
class SpawnedObject : public engine::SceneComponent {
 public:
  // Set once the object is being destroyed.
  bool destroy = false;
  engine::Ref<MiniGameSpawner> spawner;

  // Remembers the spawner and starts the object's life: after the spawner's objectLiveTime
  // (game seconds) it asks the spawner to destroy it.
  virtual void Init(MiniGameSpawner& spawner);
  // Unless already under way: stops its routines and destroys its object.
  void Destroy();

 protected:
  void OnDisabled() override;

 private:
  engine::Routine Live(float seconds);
};

// A fruit: it ripens on its branch for `hangSeconds` (held still, growing), so the player
// sees where it will fall, then drops.
class MiniGameFallingFruit : public SpawnedObject {
 public:
  float hangSeconds = 1.2f;
  // What grows while it ripens (a child without the collider).
  engine::Ref<engine::SceneObject> look;

  void Init(MiniGameSpawner& spawner) override;
  bool Hanging() const { return hanging_; }

 private:
  engine::Routine Ripen();
  bool hanging_ = false;
};

class MiniGameSpawner : public engine::SceneComponent {
 public:
  // Runtime template names; each must carry a SpawnedObject.
  std::vector<std::string> itemTemplates;
  std::vector<engine::Ref<engine::SceneObject>> spawnPositions;
  // Spawns while the live objects number at most this (so up to maxCount + 1 live).
  int maxCount = 3;
  float spawnTime = 1.f;       // game seconds between spawns
  float objectLiveTime = 5.f;  // game seconds an object lives
  std::vector<engine::Ref<SpawnedObject>> spawnedObj;

  // Starts with no live objects and starts spawning.
  void Init();
  // If the object is one of this spawner's: destroys it and forgets it.
  void DestroyObj(SpawnedObject& obj);
  // One tick of the spawn routine: an object at a random point from a random template when
  // the count allows (the object made, or nullptr).
  SpawnedObject* TrySpawn();
  // The live objects (those not yet gone).
  int LiveCount() const;

 protected:
  void OnDisabled() override;

 private:
  engine::Routine Spawning();
  engine::RoutineId routine_{};
};

class MiniGameCatchItems : public MiniGameLogic, public ITriggerListener {
 public:
  static constexpr const char* kTag = "Fruit";
  static constexpr const char* kCatchSound = "chpok";

  engine::Ref<TriggerCallback> trigger;
  engine::Ref<MiniGameCatchItemsUI> minigameUI;
  engine::Ref<MiniGameSpawner> spawner;
  float timeToFinish = 60.f;
  int needCorrectTargets = 10;
  float currentTime = 0.f;
  int currentCorrectTargets = 0;

  void Init() override;
  void StartMiniGame() override;
  // True from the start of play until it ends.
  bool Playing() const { return playing_ && !Ended(); }

  // ITriggerListener: only fruit is passed on; the tag cannot be changed.
  std::string Tag() const override { return kTag; }
  void SetTag(std::string) override {}
  // A fruit fell into the basket.
  void OnEnter(engine::SceneObject& obj) override;
  void OnExit() override {}

 protected:
  void OnDisabled() override;

 private:
  engine::Routine Clock();
  bool playing_ = false;
};

class MiniGameCatchItemsUI : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> correctTargetsText;  // catches / catches needed
  engine::Ref<engine::ui::Text> timer;
  engine::Ref<MiniGameCatchItems> game;

  void Init(MiniGameCatchItems& game, Game::GameTime time);
  void RefreshTimer(Game::GameTime gameTime);
  void RefreshTargetsInfo();
};

// The catching volume's carrier: each physics step it sits on the back of the player's
// animal (facing as the animal faces), and while the catch is played it turns the stick and
// keys into the animal's movement, as seen from the minigame camera (`steerYaw`).
class MiniGameCatchBasket : public engine::SceneComponent {
 public:
  engine::Ref<MiniGameCatchItems> game;
  // Degrees: the yaw of the camera the player watches (0 looks along +Z).
  float steerYaw = 0.f;
  // Metres above the animal's back.
  float lift = 0.25f;

  // Puts the basket on the animal now.
  void Follow();

 protected:
  void OnPhysicsStep() override;
  void OnDisabled() override;

 private:
  bool steering_ = false;
  void StopSteering();
};

}  // namespace Thornquill::Data::Levels
