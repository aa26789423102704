/*
 * Copies the home hint flag and the bought flags between the live HomeData and the saved form.
 * Flags are matched by position, not by name, so reordering the improvements would move ownership
 * to others. Without a hub or home data, saving and loading do nothing.
 */
#include "thornquill/Data/HomeSaveData.h"

#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Home/HomeData.h"

namespace Thornquill::Data {

Home::HomeData* HomeSaveData::Data() const {
  auto* hub = GameData::Instance();
  return hub ? hub->homeData : nullptr;
}

void HomeSaveData::Save() {
  auto* data = Data();
  if (!data) return;
  homeTutorialFinished = data->homeTutorialFinished;
  // The vector is sized first because the loop writes by index.
  boughtImprovements.assign(data->improvements.size(), false);
  for (std::size_t i = 0; i < data->improvements.size(); ++i) boughtImprovements[i] = data->improvements[i].bought;
}

// Improvements the save does not know are not built; stored ones beyond the list are ignored.
void HomeSaveData::Load() {
  auto* data = Data();
  if (!data) return;
  data->homeTutorialFinished = homeTutorialFinished;
  // The size test must come first, as it guards the read: with three stored flags and five
  // improvements, the last two become false.
  for (std::size_t i = 0; i < data->improvements.size(); ++i)
    data->improvements[i].bought = i < boughtImprovements.size() && boughtImprovements[i];
}

void HomeSaveData::LoadDefault() {
  auto* data = Data();
  if (!data) return;
  data->homeTutorialFinished = false;
  boughtImprovements.assign(data->improvements.size(), false);
  for (std::size_t i = 0; i < data->improvements.size(); ++i) data->improvements[i].bought = boughtImprovements[i];
}

}  // namespace Thornquill::Data
