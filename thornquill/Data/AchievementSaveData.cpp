#include "thornquill/Data/AchievementSaveData.h"

#include "thornquill/Data/Achievement/AchievementData.h"
#include "thornquill/Data/GameData.h"

namespace Thornquill::Data {

Achievement::AchievementData* AchievementSaveData::Data() const {
  auto* hub = GameData::Instance();
  return hub ? hub->achievementData : nullptr;
}

void AchievementSaveData::Save() {
  auto* data = Data();
  if (!data) return;
  achievementTutorFinished = data->achievementTutorialFinished;
  achieveSavings.clear();
  for (const auto& a : data->achievements)
    achieveSavings.emplace_back(AchieveSave(a->acquired, a->achievementVal, a->completed));
}

// Stored entries beyond the list are ignored; achievements beyond the stored entries keep
// their current values (at a game start, those of a new game). A null entry resets its
// achievement to nothing.
void AchievementSaveData::Load() {
  auto* data = Data();
  if (!data) return;
  data->achievementTutorialFinished = achievementTutorFinished;
  for (std::size_t i = 0; i < data->achievements.size() && i < achieveSavings.size(); ++i) {
    auto& a = *data->achievements[i];
    const AchieveSave* stored = achieveSavings[i] ? &*achieveSavings[i] : nullptr;
    a.achievementVal = stored ? stored->value : 0;
    a.acquired = stored && stored->acquired;
    a.completed = stored && stored->completed;
  }
}

void AchievementSaveData::LoadDefault() {
  auto* data = Data();
  if (!data) return;
  data->achievementTutorialFinished = false;
  for (auto& a : data->achievements) {
    a->achievementVal = 0;
    a->acquired = false;
    a->completed = false;
  }
}

}  // namespace Thornquill::Data
