#include "thornquill/Data/LevelSaveData.h"

#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"

namespace Thornquill::Data {

using Levels::LevelData;

LevelData* LevelSaveData::Data() const {
  auto* hub = GameData::Instance();
  return hub ? hub->levelData : nullptr;
}

void LevelSaveData::Save() {
  auto* data = Data();
  if (!data) return;
  startedLevels.assign(data->levels.size(), 0);
  for (std::size_t i = 0; i < data->levels.size(); ++i) startedLevels[i] = data->levels[i]->startedTimes;
}

// Missions the save does not know have not been started; stored counters beyond the list
// are ignored.
void LevelSaveData::Load() {
  auto* data = Data();
  if (!data) return;
  for (std::size_t i = 0; i < data->levels.size(); ++i)
    data->levels[i]->startedTimes = i < startedLevels.size() ? startedLevels[i] : 0;
}

void LevelSaveData::LoadDefault() {
  auto* data = Data();
  if (!data) return;
  for (auto& l : data->levels) l->startedTimes = 0;
}

}  // namespace Thornquill::Data
