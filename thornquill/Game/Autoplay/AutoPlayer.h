#pragma once
// Plays the game as a cautious player would, for headless runs and soak tests: takes the
// missions the lit quest givers offer (walking to the nearest one whenever no mission runs,
// picking up only what lies right by the way), plays them (the animals a kill mission
// names, looked for where they live; coins for a coin mission; props, coins and safe fights
// for points; the quest arrow's target for the rest, pressing a dig spot's button and
// jumping for a point up on a roof, walking onto a dig spot when nothing else is left, and
// going to the walks' point beside a goal behind a fence and hopping in), collects the
// reward and counts the missions won and lost by kind (and the races, follow runs and
// minigames by mission, with the longest kick). Between missions and on the way it
// runs to coins, health packs and food, eats, bites the props it meets, fights the animals
// that come near while it has more than half its health and the fight is one it would win
// with health to spare (on a hunt that names its animals, only those and the ones that come
// at it), eats their bodies, goes for food first when hurt, turns on an angry animal that
// is on it whenever it would come through the fight (a pursuer runs at twice its pace), runs
// away from the other angry animals it cannot take on, gives up on an animal its bites do
// not reach, keeps clear of cars, of the home door and of spots where it got stuck, hops a
// garden's fence when shut in, goes into and out of a garden by its gate (its walks lead
// straight through the fences), walks out of the home yard by where it arrived, runs a race
// or a follow run along the course (sprinting, stepping off only a car's own line, turning
// aside for nothing else), plays the minigames, says not now to a mission it
// cannot play (among them a hunt for runaways one bite does not bring down), tries again
// after fainting, and keeps count (with what made it faint each time). It only presses
// what a player can press (the stick, the buttons).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Minigames/MiniGamePlayer.h"
#include "thornquill/Game/Vehicles/AutoDriver.h"

namespace Thornquill::Game {

class AnimalBotBase;
class Car;
class GameState;

class AutoPlayer : public engine::SceneComponent {
 public:
  engine::Ref<engine::SceneObject> animal;  // the model: the body that moves

  struct Tally {
    float distance = 0.f;  // metres walked, run and swum
    int bites = 0;
    int propsKnocked = 0;
    int coins = 0;
    int meals = 0;
    int jumps = 0;
    int digs = 0;                      // a dig spot's button pressed
    std::map<std::string, int> kills;  // by the animal's name
    int deaths = 0;
    // What made it faint, one entry per faint: "a wolf", "a car", "something else".
    std::vector<std::string> faintCauses;
    // Missions by their kind ("LevelKill"…).
    std::map<std::string, int> missionsWon, missionsLost;
    // The races, follow runs and minigames by mission id: won and lost.
    struct Outcomes {
      int won = 0, lost = 0;
    };
    std::map<std::string, Outcomes> races, followRuns, miniGames;
    int longestKick = 0;                      // metres, in the long-kick games
    int vehiclesDriven = 0, vehiclesWon = 0;  // the boat races and driving courses
  };
  // The counts survive the world being reloaded after a faint: the driver hands the same
  // tally to the player of the new world.
  std::shared_ptr<Tally> tally = std::make_shared<Tally>();
  const Tally& Counts() const { return *tally; }
  // One line for the end of a run.
  std::string Summary() const { return Summarize(*tally); }
  static std::string Summarize(const Tally& tally);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisabled() override;

 private:
  // What the stick is doing this frame, for the steps after steering.
  struct Stick {
    float dist = 0.f;      // flat distance to the target
    float reach = 0.f;     // how close it walks up to the target to bite it
    float biteFrom = 0.f;  // how close the target must be for the bite button
    float ahead = 0.f;     // the forward push
  };
  // The steps of a frame, in order.
  bool TryAgain();  // after a faint: true when it pressed restart (the frame ends there)
  // Answers the mission windows (the offer, the win, the lose window): true when it pressed
  // something (the frame ends there).
  bool AnswerMissionWindows();
  // What the running mission asks for, if one runs: true when it chose a target.
  bool ChooseMissionTarget(const glm::vec3& here);
  // Presses a dig spot's button, once each time it shows: true when it pressed it.
  bool PressDigButton();
  engine::Ref<engine::SceneObject> pressedCanvas_;
  // The nearest quest giver with a mission, when no mission runs: true when it chose one.
  bool ChooseGiver(const glm::vec3& here);
  void CountDistance(const glm::vec3& here);
  void Rethink(const glm::vec3& here, float dt);  // forget, choose a new target, watch the cars
  // `dodging`: straight to the target, running; `fleeing`: along the way there, running.
  Stick Steer(const glm::vec3& here, bool dodging, bool fleeing, float dt);
  void Bite(const Stick& stick, bool dodging, float dt);
  void Eat();
  void GetUnstuck(const glm::vec3& here, const Stick& stick, float dt);
  void ChooseTarget();
  // A point to run to when a car is close and coming this way; false when none is.
  // `racing`: only a car coming straight at it counts.
  bool DodgeCars(const glm::vec3& here, glm::vec3& away, bool racing) const;
  // A point to run to when an angry animal it cannot take on is close; false when none is.
  bool Flee(const glm::vec3& here, glm::vec3& away, float dt);
  glm::vec3 fleeTo_{0.f};
  float fleeClock_ = 0.f;
  bool fleeing_ = false;
  // The nearest angry animal on it (close enough to bite) that it would come through a fight
  // with, if there is one.
  AnimalBotBase* FoeOnIt(const glm::vec3& here) const;
  engine::Rng rng_{20261223};
  glm::vec3 target_{0.f};
  bool targetToBite_ = false;  // something to bite: a prop or an animal
  bool targetIsAnimal_ = false;
  engine::Ref<engine::SceneObject> targetObject_;
  float rethink_ = 0.f;
  glm::vec3 last_{0.f};
  bool haveLast_ = false;
  glm::vec3 stuckFrom_{0.f};
  float stuckClock_ = 0.f;
  // The animal it stands at to bite, its health when last hurt and the seconds since.
  engine::Ref<engine::SceneObject> fought_;
  float foughtHealth_ = 0.f;
  float noBiteClock_ = 0.f;
  // A way round what stopped it on the way to a point, for a few seconds.
  glm::vec3 detour_{0.f};
  float detourClock_ = 0.f;
  float straightClock_ = 0.f;  // going straight for the goal, off its walks, while positive
  float straightFor_ = 0.f;    // seconds gone straight for the present goal
  // Where it got stuck although its walks lead on (a gap too narrow for the body), and a
  // way round them: whether a way passes one, and a detour by a point around it.
  struct Blocked {
    glm::vec3 at{0.f};
    float left = 0.f;  // seconds until it is tried again
  };
  std::vector<Blocked> blocked_;
  bool PassesBlocked(const std::vector<glm::vec3>& path, const glm::vec3& here) const;
  void GoRoundBlocked(const glm::vec3& here, const glm::vec3& goal);
  float atTargetClock_ = 0.f;
  float chaseClock_ = 0.f;  // seconds running after the same runaway  // seconds on top of the item it is after
  float jumpClock_ = 0.f;   // the jump button is held while positive
  float climbClock_ = 0.f;  // until the next jump for a target up on something
  // The walk to the target around houses and fences: the corners of a nav-mesh path.
  std::vector<glm::vec3> path_;
  std::size_t corner_ = 0;
  glm::vec3 pathGoal_{0.f};
  float pathAge_ = 0.f;
  // For a goal no walk reaches (behind a fence): the walks' point beside it, gone to first.
  bool FindApproach(const glm::vec3& here, const glm::vec3& goal, glm::vec3& at) const;
  glm::vec3 approach_{0.f}, approachGoal_{1e9f};
  bool haveApproach_ = false;
  bool towardApproach_ = false;  // the present path leads to `approach_`
  // Where to head for now on the way to `goal` (the next corner, or the goal itself).
  glm::vec3 Waypoint(const glm::vec3& here, const glm::vec3& goal, float dt);
  // The fenced gardens, found from their fences: the walks know nothing of a garden's fence
  // (too thin for them) and lead straight through it, so into a garden and out of it it
  // goes by the gate, the gap in the fence.
  struct Garden {
    glm::vec2 min{0.f}, max{0.f};
    glm::vec2 gate{0.f}, out{0.f};  // the gate's middle and the way out through it
    float gateHalf = 0.f;
    bool Inside(const glm::vec3& p) const { return p.x > min.x && p.x < max.x && p.z > min.y && p.z < max.y; }
  };
  std::vector<Garden> gardens_;
  bool gardensFound_ = false;
  void FindGardens();
  // `next` on the way from `here`, or the gate of a garden to go out or in by first.
  glm::vec3 ThroughGate(const glm::vec3& here, const glm::vec3& goal, const glm::vec3& next);
  int biteFrames_ = 0;
  // The kinds of mission won this session (without their timed or several-names variants),
  // and how many offers of those it said not now to since it last took one.
  std::set<std::string> wonFamilies_;
  int repeatsDeclined_ = 0;
  bool justAccepted_ = false;  // clicked Accept: the next mission seen is the one taken
  static constexpr int kRepeatsDeclined = 3;
  float biteClock_ = 0.f;
  std::vector<engine::Ref<engine::SceneObject>> ignored_;  // targets it could not reach or beat
  float forgetClock_ = 0.f;
  std::vector<engine::Ref<Car>> cars_;
  engine::EventToken coinToken_, killToken_, deadToken_, loseToken_;
  // The mission running when last looked (its kind), counted once when it ends.
  std::string runningKind_;
  // Its id, and where it is counted by id too (races, follow runs, minigames), if anywhere.
  std::string runningId_;
  std::map<std::string, Tally::Outcomes>* runningGroup_ = nullptr;
  void CountOutcome(bool won);
  engine::Ref<GameState> hub_;
  Data::Levels::MiniGamePlayer miniGames_;  // plays a running minigame
  Data::Levels::AutoDriver vehicles_;       // steers a vehicle race's boat or car
  bool restartPending_ = false;
};

// Keeps an AutoPlayer on the game scene for a whole run: fainting reloads the world, and the
// new world's animal gets a new player that goes on with the same counts. Every
// `reportEvery` seconds of play it logs a progress line (time played, distance so far and
// since the last line, deaths, the process's memory) for soak runs; the environment
// variable THORNQUILL_AUTOPLAY_REPORT (seconds) sets another interval.
class AutoPlayDriver {
 public:
  explicit AutoPlayDriver(engine::Runtime& runtime);
  float reportEvery = 3600.f;
  // Steps `frames` frames one by one (stops early when the game quits).
  void Step(int frames);
  bool Playing() const { return static_cast<bool>(player_); }
  const AutoPlayer::Tally& Counts() const { return *tally_; }
  std::string Summary() const { return AutoPlayer::Summarize(*tally_); }

 private:
  bool Attach();
  void Report();
  engine::Runtime& rt_;
  long long frames_ = 0;
  double nextReport_ = 0.0;
  float reportedDistance_ = 0.f;
  std::shared_ptr<AutoPlayer::Tally> tally_ = std::make_shared<AutoPlayer::Tally>();
  engine::Ref<AutoPlayer> player_;
};

}  // namespace Thornquill::Game
