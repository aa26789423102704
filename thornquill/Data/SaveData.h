#pragma once
// The save component: reads the player's progress from <data folder>/fernhollow.dat when
// it is created and writes it on quit and whenever the game asks. The file holds seven
// savable records; each copies one data asset's changing fields (see the *SaveData
// records).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneComponent.h"

namespace Thornquill::Data {

// A record of the save file: copies its asset's state in (Save), out (Load), or puts the
// asset in the state of a new game (LoadDefault).
class ISavable {
 public:
  virtual ~ISavable() = default;
  virtual void Save() = 0;
  virtual void Load() = 0;
  virtual void LoadDefault() = 0;
};

using SavableList = std::vector<std::unique_ptr<ISavable>>;

class CustomizationData;
class UpgradeData;

// The bytes of a save file, read in one place for the game and the save command. A file
// that is missing is not an error; one that is there but cannot be read (a directory, a
// FIFO or device in its place, no permission, a read error) is Unreadable, with the reason
// in one line. Only regular files are read, so reading always ends.
struct SaveFileBytes {
  enum class Status { Missing, Read, Unreadable };
  Status status = Status::Missing;
  std::vector<std::uint8_t> bytes;
  std::string error;
};
SaveFileBytes ReadSaveFile(const std::filesystem::path& file);

// What the content allows for the saved values that index it or are bounded by it.
struct SaveLimits {
  std::vector<int> upgradeMaxLevels;  // per upgrade
  std::vector<int> skinCounts;        // per breed
  static SaveLimits Of(const UpgradeData& upgrades, const CustomizationData& customization);
};

// A value of a save that would break play, and what is used instead.
struct SaveValueFix {
  std::string field;  // "UpgradeSaveData.currentUpgradeLevel[0]"
  std::string read;   // "-20"
  std::string used;   // "0"
  std::string allowed;
  // "UpgradeSaveData.currentUpgradeLevel[0]: read -20, using 0 (allowed 0 to 8)"
  std::string Text() const;
};

// Puts every value of the records that is out of range back in range, in place: upgrade
// levels to 0 … their maximum, negative gold and food to 0, character levels to 1 … the
// maximum, negative experience and skill points to 0, breed and skin indices outside the
// content to the first breed or skin. A character list without a Player record gets the
// new-game one first. Everything else is kept. Returns one entry per changed field.
std::vector<SaveValueFix> FixSaveValues(SavableList& records, const SaveLimits& limits);

class SaveData : public engine::SceneComponent {
 public:
  static constexpr const char* savePath = "/fernhollow.dat";

  // Writes the file safely: a new file in the same folder, flushed, then renamed over the
  // old one. An unreadable file found by Load is first moved aside. Returns false (and
  // logs why) when nothing was written.
  bool Save();
  // Reads the file into the assets. Without a file, or with one that is not a save, the
  // new-game state applies; a file that cannot be read at all leaves the state as it is.
  // Values out of range are fixed (FixSaveValues) and logged, one line each.
  void Load();
  void LoadDefault();
  // Deletes the file and every preferences key, then applies the new-game state.
  void ClearData();
  // Seven new, empty records in file order.
  static SavableList GetISavableData();

  static std::string FilePath();
  // Renames a file that cannot be read to "<name>.unreadable-<UTC time>" beside it, so the
  // progress in it can still be recovered. Returns the new path, or empty (with the reason
  // in `error`) when it could not be moved.
  static std::filesystem::path MoveFileAside(const std::filesystem::path& file, std::string* error = nullptr);
  // Where the last unreadable file was moved, if one was.
  const std::filesystem::path& MovedAsidePath() const { return movedAside_; }

 protected:
  void OnCreate() override;
  void OnApplicationQuit() override;

 private:
  bool MoveUnreadableAside();
  // A state kept as it was (an unreadable file) still needs someone to earn experience.
  void EnsurePlayerRecord();

  // Load found a file it could not read; the first save keeps it under another name.
  bool unreadableFile_ = false;
  std::filesystem::path movedAside_;
};

}  // namespace Thornquill::Data
