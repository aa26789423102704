#pragma once
// Follow runs: a leader animal walks a fixed route (by the same rule as a race contestant),
// stands and waits whenever the player's animal is more than `distanceWaitPlayer` behind,
// and the run is won when the player comes within kWinDistance of a leader that has
// arrived. The quest arrow points at the leader.
#include <vector>

#include "engine/core/Ref.h"
#include "thornquill/Game/Missions/ArrowTarget.h"
#include "thornquill/Game/Races/Race.h"
#include "thornquill/Game/Races/StartLine.h"

namespace Thornquill::Data::Levels {

class FollowQuest;

// A waypoint of the leader's route: a marker, nothing more.
class FollowPoint : public engine::SceneComponent {
 public:
  engine::Ref<FollowQuest> raceQuest;
};

class FollowContestant : public CourseRunner, public IArrowTarget {
 public:
  static constexpr float kWinDistance = 4.f;
  float distanceWaitPlayer = 25.f;
  engine::Ref<FollowQuest> quest;
  bool playerFinished = false;
  // The agent's walking speed as authored.
  float speedCached = 0.f;

  void Initialize(FollowQuest& quest, engine::SceneNode& position);
  // Whether it stands waiting for the player now.
  bool Waiting() const { return waiting_; }

  engine::SceneNode& GetTransform() override { return Node(); }
  bool IsActive() const override;
  void SetActive(bool) override {}
  float DistDrawArrow() const override { return 5.f; }

 protected:
  void Arrived() override;
  void OnPhysicsStep() override;

 private:
  bool waiting_ = false;
};

class FollowQuest : public StartLineQuest {
 public:
  std::vector<engine::Ref<FollowPoint>> points;
  std::vector<engine::Ref<engine::SceneObject>> contestantPos;
  std::vector<engine::Ref<FollowContestant>> contestants;
  bool npcArrivedToFinish = false;
  int currentPlayerPointIndex = 0;

  void Initialize();
  void PlayerFinished() { ReportWin(); }
  void ContestantArrived(FollowContestant&) { npcArrivedToFinish = true; }

 protected:
  void OnFirstFrame() override { Initialize(); }
};

}  // namespace Thornquill::Data::Levels
