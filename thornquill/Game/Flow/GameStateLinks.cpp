/*
 * Carries out the hub's requests to the player's data and to scene loading. The calls that need
 * the data hub fetch it anew and check it together with the asset they use. When either is absent,
 * the record comes back empty, the save is skipped or the first launch counts as not pending.
 */
#include "thornquill/Game/Flow/GameStateLinks.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/SceneLoader.h"
#include "thornquill/Data/SaveData.h"

namespace Thornquill::Game::Links {

using Skills::SkillData;

std::shared_ptr<SkillData::CharacterSkills> FindPlayerSkills() {
  Data::GameData* data = Data::GameData::Instance();
  return data && data->skillData ? data->skillData->GetPlayerStats() : nullptr;
}

void AddXp(SkillData::CharacterSkills& skills, int xp) { skills.AddXp(xp); }

void SaveGame() {
  Data::GameData* data = Data::GameData::Instance();
  if (!data || !data->saveData) {
    engine::Log::Warning("GameState: no save component, the game is not saved");
    return;
  }
  data->saveData->Save();
}

bool FirstLaunchWithTutorialPending() {
  Data::GameData* data = Data::GameData::Instance();
  if (!data || !data->customizationData) return false;
  return data->customizationData->firstLaunch && data->customizationData->showTutorial;
}

void LoadScene(Data::Levels::SceneLoader* loader, const std::string& sceneName) {
  if (loader) {
    loader->Load(sceneName);
    return;
  }
  // Reached only without a loader, so no loading screen covers this load.
  engine::Runtime::Current().Scenes().LoadAsync(sceneName);
}

}  // namespace Thornquill::Game::Links
