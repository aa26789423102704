#pragma once
// Races: the player's animal runs (or swims) through a chain of checkpoints against animal
// contestants. Only the checkpoint the player needs next is in the scene; the contestants,
// sent off when the countdown ends, head for every checkpoint in turn on their navigation
// agents, steered by the animal locomotion's AI. The player wins by passing the last
// checkpoint; a contestant passing its last one first makes the player lose.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Missions/ArrowTarget.h"
#include "thornquill/Game/Races/StartLine.h"

namespace engine {
class AnimalAIControl;
class NavAgent;
namespace render {
class MeshRenderer;
}
}  // namespace engine
namespace Thornquill::Game {
class PopupController;
}

namespace Thornquill::Data::Levels {

class RaceQuest;

// Walks a course of points on a navigation agent, steered by the locomotion AI: the agent
// (on an object of its own, kept at the animal's feet) finds the way, the AI control runs it.
// A point counts when the agent has less than kReachDistance left to it, at most once every
// kMinSecondsBetweenPoints, and never in the first frame after the agent came back on.
class CourseRunner : public engine::SceneComponent {
 public:
  static constexpr float kReachDistance = 2.f;
  static constexpr float kMinSecondsBetweenPoints = 1.5f;

  engine::Ref<engine::NavAgent> agent;
  engine::Ref<engine::AnimalAIControl> animalControl;
  std::vector<engine::Ref<engine::SceneObject>> points;
  int currentPointIndex = 0;
  bool finished = false;
  bool started = false;
  bool lastFrameNavmeshEnabled = true;
  float timeDelay = 0.f;

  // Heads for `point`: the AI's target and the agent's destination.
  void SetDestination(engine::SceneObject& point);
  bool AgentOn() const;

 protected:
  // Places the runner at `position` (a warp) facing as it faces, and sends it off after the
  // countdown.
  void Place(engine::SceneNode& position);
  // The runner has passed its last point.
  virtual void Arrived() = 0;
  void OnFrame() override;

 private:
  engine::Routine SendOff();
};

// A checkpoint: a ring the player runs through.
class RacePoint : public engine::SceneComponent, public IArrowTarget {
 public:
  static constexpr const char* PLAYER_TAG = "Player";
  engine::Ref<RaceQuest> raceQuest;

  void Initialize(RaceQuest& quest) { raceQuest = engine::Ref<RaceQuest>(&quest); }

  engine::SceneNode& GetTransform() override { return Node(); }
  bool IsActive() const override;
  void SetActive(bool) override {}
  float DistDrawArrow() const override { return 5.f; }

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};

// An animal in the race.
class RaceContestant : public CourseRunner {
 public:
  // Its uniform size against a small, a middle and a full-grown player's animal.
  float scale08 = 0.8f, scale09 = 0.9f, scale10 = 1.f;
  engine::Ref<RaceQuest> quest;

  void Initialize(RaceQuest& quest, engine::SceneNode& position);

 protected:
  void Arrived() override;
};

class RaceQuest : public StartLineQuest {
 public:
  // The checkpoints in race order (the race's child checkpoints when empty).
  std::vector<engine::Ref<RacePoint>> points;
  std::vector<engine::Ref<engine::SceneObject>> contestantPos;
  std::vector<engine::Ref<RaceContestant>> contestants;
  int currentPlayerPointIndex = 0;

  virtual void Initialize();
  void PlayerEnter(RacePoint& racePoint);
  void ContestantArrived(RaceContestant& raceContestant);

 protected:
  void OnFirstFrame() override { Initialize(); }
};

// The same race in the water.
class RaceSwimQuest : public RaceQuest {};

// A hazard on the course: it hurts the animal that runs into it, then rests for
// kRestSeconds (or for good, with destroyAfterEntering, when its mesh is hidden too).
class RaceObstacle : public engine::SceneComponent, public Game::IDamageable {
 public:
  static constexpr const char* PLAYER_TAG = "Player";
  static constexpr float kRestSeconds = 4.f;
  engine::Ref<engine::render::MeshRenderer> renderer;
  bool destroyAfterEntering = false;
  float damage = 1.f;
  std::string fxName;
  engine::Ref<Game::PopupController> popup;
  std::string DAMAGE_STR;
  bool destroyed = false;
  int layerPlayerInteraction = -1;

  void GetHit(Game::IDamageable*, float) override {}
  engine::SceneNode* Position() override { return &Node(); }
  bool IsDead() const override { return true; }

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Routine Rearm();
  engine::Routine ReleaseFx(engine::Ref<engine::SceneObject> fx);
};

}  // namespace Thornquill::Data::Levels
