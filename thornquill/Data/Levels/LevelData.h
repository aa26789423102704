#pragma once
// The missions of the game, in the order of content/levels.json. Each level's start
// counter is saved (LevelSaveData); the goals, rewards and texts are authored.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DataAsset.h"
#include "engine/core/EventList.h"

namespace Thornquill::Data::Levels {

class Level : public engine::DataAsset {
 public:
  std::string sceneName;
  std::string description;
  int startedTimes = 0;
  int reward = 0;
  int xpReward = 0;
  std::vector<std::string> levelTemplates;
  engine::EventList<> InfoChanged;

  // The kind of goal as authored ("LevelKill", "LevelRace"…).
  std::string kind;
};

class LevelData : public engine::DataAsset {
 public:
  std::vector<std::unique_ptr<Level>> levels;

  int Count() const { return static_cast<int>(levels.size()); }
  Level& operator[](int i) { return *levels[static_cast<std::size_t>(i)]; }
  const Level& operator[](int i) const { return *levels[static_cast<std::size_t>(i)]; }

  // The goal kinds a level may name.
  static const std::vector<std::string>& Kinds();

  // Reads content/levels.json; throws Utils::ContentError naming the file and field.
  static LevelData FromFile(const std::filesystem::path& file);
};

}  // namespace Thornquill::Data::Levels
