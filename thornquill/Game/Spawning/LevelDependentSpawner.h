#pragma once
// LevelDependentSpawner: keeps one mate candidate (the `consortName` template) roaming near
// the player while the player has no mate and has reached character level 1 or more. It
// also places the family's mate and babies for the family (Spawn(position, name),
// SpawnBaby) and lets go of the candidate that became the mate (RemoveFromSpawner).
//
// The pool and the recall radius are taken on creation; on its first frame it takes the
// player's adapter from the hub and the skill data from the data hub, starts its routines,
// listens to the family list and to the player's level, and decides its names once.
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Routine.h"
#include "thornquill/Game/Spawning/Spawner.h"
#include "thornquill/Skills/SkillData.h"

namespace engine {
class SceneObject;
}

namespace Thornquill::Game {

class LevelDependentSpawner : public Spawner {
 public:
  // Tries per spawn-point search.
  static constexpr int kFindPositionTries = 20;

  // Rewritten by ChangeBots: the candidate's name, or nothing.
  std::vector<std::string> botNames;
  // The data hub's skill data; taken on the first frame when the data hub has one.
  Skills::SkillData* skillData = nullptr;
  // spawnDestroyRadius squared, taken when the spawner is created.
  float spawnDestroyRadiusSquare = 0.f;
  // Pool template of the mate candidate.
  std::string consortName;

  // Puts an instance of the template at a random spot around the player (nothing when no
  // spot is found).
  void Spawn(const std::string& name);
  // Puts an instance of the template at `position` and lists it; Spawned is not raised.
  // nullptr when the template is unknown or has no Bot.
  engine::SceneObject* Spawn(const glm::vec3& position, const std::string& name);
  // As Spawn(position, name), but the bot is not listed (it never counts or is recalled).
  engine::SceneObject* SpawnBaby(const glm::vec3& position, const std::string& name);
  // Takes the bot off the list without releasing it.
  void RemoveFromSpawner(Bot& obj);
  // The candidate while the player has no mate and is level 1 or more; nothing otherwise.
  // Lowering the count recalls nothing.
  void ChangeBots();
  void RedirectChangeBots(int level);

  std::optional<glm::vec3> FindPositionForSpawn() const { return FindPositionInRing(kFindPositionTries); }

 protected:
  void OnCreate() override;
  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnDisabled() override;

 private:
  engine::Routine SpawnRoutine();
  engine::Routine RecallRoutine();
  void Begin();
  void Subscribe();
  void Unsubscribe();
  Bot* Place(const glm::vec3& position, const std::string& name, bool list);

  bool begun_ = false;
  // What the subscriptions were made on, so they are removed from the same lists.
  Skills::SkillData* subscribedData_ = nullptr;
  std::shared_ptr<Skills::SkillData::CharacterSkills> subscribedPlayer_;
  engine::EventToken addedToken_;
  engine::EventToken removedToken_;
  engine::EventToken levelToken_;
};

}  // namespace Thornquill::Game
