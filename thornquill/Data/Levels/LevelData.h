#pragma once
// The missions of the game, in the order of content/levels.json. Each level's start
// counter is saved (LevelSaveData); the goals, rewards and texts are authored.
//
// A level is one goal of a small set of kinds, one subclass each. The data (authored fields
// and the counters of the running mission) live here; how each kind counts on the game
// state hub while its mission runs (Listen, Unlisten, the progress text) is in
// LevelRun.cpp, against the part of the hub a mission needs (LevelHub.h).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DataAsset.h"
#include "engine/core/EventList.h"

namespace Thornquill::Data::Levels {

class LevelHub;

// A mission with no goal of its own: the base of every kind.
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

  // True for every kind that has a progress text.
  virtual bool RefreshGameInfo() const { return true; }
  // Starts counting for a new run on `state` (counters to 0, subscriptions, countdown).
  virtual void Listen(LevelHub& state);
  // Stops counting: removes exactly what Listen subscribed, stops a countdown.
  virtual void Unlisten();
  // The progress text shown while the mission runs.
  virtual std::string GetLevelInfo() const;
  // The text of the lose window.
  virtual std::string GetLoseMessage() const;
  // False for the kinds whose play is not in the game yet: quest givers skip them.
  virtual bool Playable() const { return true; }
  // The localization keys this level's texts look up (its description included).
  virtual std::vector<std::string> TextKeys() const { return {description}; }

  void LevelInfoChanged() { InfoChanged.Invoke(); }

 protected:
  // Asks the hub to finish the level, once per run: a second goal event in the same step
  // (or after the win) does not win the mission again.
  void Finish();
  // The hub given to Listen, until Unlisten.
  LevelHub* state = nullptr;
  bool finished_ = false;
};

class LevelKill : public Level {
 public:
  int needKills = 0;
  int kills = 0;
  bool needToKillSpecialName = false;
  // Part of the killed animal's scene-object name that counts (case-sensitive).
  std::string specialName;
  std::string specialNameLocalizationName;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  std::vector<std::string> TextKeys() const override;
  void OnBotKill(const std::string& name);

 private:
  engine::EventToken token_;
};

class LevelCollectItems : public Level {
 public:
  std::string itemName;
  int needItems = 0;
  int currentItems = 0;
  std::string itemLocalizationName;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  std::vector<std::string> TextKeys() const override;
  virtual void OnItemCollected(const std::string& item);

 private:
  engine::EventToken token_;
};

class LevelCollectItemsTime : public LevelCollectItems {
 public:
  float time = 0.f;
  std::string loseMessage;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLoseMessage() const override;
  std::vector<std::string> TextKeys() const override;
  void OnItemCollected(const std::string& item) override;
};

class LevelCollectItemsMultipleKeys : public Level {
 public:
  std::vector<std::string> itemName;
  int needItems = 0;
  int currentItems = 0;
  std::string itemLocalizationName;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  std::vector<std::string> TextKeys() const override;
  virtual void OnItemCollected(const std::string& item);

 private:
  engine::EventToken token_;
};

class LevelCollectCoins : public Level {
 public:
  int needCoins = 0;
  int currentCoins = 0;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  void OnCoinPicked();

 private:
  engine::EventToken token_;
};

class LevelDestruction : public Level {
 public:
  int needScores = 0;
  int currentScores = 0;
  std::string scoresLocalizationName;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  std::vector<std::string> TextKeys() const override;
  virtual void OnItemCollected(int points);

 private:
  engine::EventToken token_;
  // The hub's score multiplier as Listen found it, put back by Unlisten.
  float multiplierBefore_ = 1.f;
};

class LevelScores : public Level {
 public:
  int needScores = 0;
  int currentScores = 0;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  void OnLevelScoresChanged(int score);

 private:
  engine::EventToken token_;
};

class LevelScoresTime : public LevelScores {
 public:
  float time = 0.f;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
};

class LevelReachPoint : public Level {
 public:
  std::string shortDescriptionLocalizationKey;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  std::vector<std::string> TextKeys() const override;

 private:
  engine::EventToken token_;
};

// A race (Game/Races): the race wins through the hub's PointReached when the player passes
// the last checkpoint, and loses through the hub when a contestant finishes first.
class LevelRace : public Level {
 public:
  std::string shortDescriptionLocalizationKey;
  std::string loseMessage;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  std::string GetLoseMessage() const override;
  std::vector<std::string> TextKeys() const override;
  virtual void OnPointReached() { Finish(); }

 private:
  engine::EventToken token_;
};

class LevelRaceTime : public LevelRace {
 public:
  float time = 0.f;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  // Won: the clock stops before the win, so it cannot run out under the win screen.
  void OnPointReached() override;
};

class LevelMiniGame : public Level {
 public:
  std::string shortDescriptionLocalizationKey;
  std::string loseMessage;

  void Listen(LevelHub& state) override;
  void Unlisten() override;
  std::string GetLevelInfo() const override;
  std::string GetLoseMessage() const override;
  std::vector<std::string> TextKeys() const override;
};

class LevelTutorial : public Level {
 public:
  bool RefreshGameInfo() const override { return false; }
  void Listen(LevelHub&) override {}
  void Unlisten() override {}
  std::string GetLevelInfo() const override { return {}; }
  // No goal: a giver offering it would start a mission that never ends.
  bool Playable() const override { return false; }
};

class LevelData : public engine::DataAsset {
 public:
  std::vector<std::unique_ptr<Level>> levels;

  int Count() const { return static_cast<int>(levels.size()); }
  Level& operator[](int i) { return *levels[static_cast<std::size_t>(i)]; }
  const Level& operator[](int i) const { return *levels[static_cast<std::size_t>(i)]; }

  // The goal kinds a level may name.
  static const std::vector<std::string>& Kinds();

  // Reads content/levels.json; throws Utils::ContentError naming the file, the mission id
  // and the field.
  static LevelData FromFile(const std::filesystem::path& file);
};

}  // namespace Thornquill::Data::Levels
