#pragma once
// The save component: reads the player's progress from <data folder>/fernhollow.dat when
// it is created and writes it on quit and whenever the game asks. The file holds seven
// savable records; each copies one data asset's changing fields (see the *SaveData
// records).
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

class SaveData : public engine::SceneComponent {
 public:
  static constexpr const char* savePath = "/fernhollow.dat";

  // Writes the file safely: a new file in the same folder, flushed, then renamed over the
  // old one. An unreadable file found by Load is first moved aside. Returns false (and
  // logs why) when nothing was written.
  bool Save();
  // Reads the file into the assets; without a file, or with one that cannot be read, the
  // new-game state applies.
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

  // Load found a file it could not read; the first save keeps it under another name.
  bool unreadableFile_ = false;
  std::filesystem::path movedAside_;
};

}  // namespace Thornquill::Data
