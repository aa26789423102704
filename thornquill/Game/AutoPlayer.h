#pragma once
// Plays the game as a simple player would, for headless runs and soak tests: roams the
// town, runs to coins, health packs and food it sees, eats, bites the props it meets, and
// keeps count. It only presses what a player can press (the stick, the buttons).
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace Thornquill::Game {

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
  };
  const Tally& Counts() const { return tally_; }
  // One line for the end of a run.
  std::string Summary() const;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisabled() override;

 private:
  void ChooseTarget();
  engine::Rng rng_{20261223};
  glm::vec3 target_{0.f};
  bool targetIsProp_ = false;
  engine::Ref<engine::SceneObject> targetObject_;
  float rethink_ = 0.f;
  glm::vec3 last_{0.f};
  bool haveLast_ = false;
  glm::vec3 stuckFrom_{0.f};
  float stuckClock_ = 0.f;
  int biteFrames_ = 0;
  float biteClock_ = 0.f;
  std::vector<engine::Ref<engine::SceneObject>> ignored_;  // props it could not reach
  Tally tally_;
  engine::EventToken coinToken_;
};

}  // namespace Thornquill::Game
