#pragma once
// What the game state hub asks of the player's progress: the skill records, the save
// file, the customization flags and the achievements. Kept in one place so the hub reads
// as the game's rules and these few calls follow the data assets as they grow.
#include <functional>
#include <memory>
#include <string>

#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Data::Levels {
class SceneLoader;
}
namespace Thornquill::Game {
class GameState;
}

namespace Thornquill::Game::Links {

// The first Player record of the data hub's skill data, or empty.
std::shared_ptr<Skills::SkillData::CharacterSkills> FindPlayerSkills();
void AddXp(Skills::SkillData::CharacterSkills& skills, int xp);
// Writes the save file through the data hub's save component (skipped, with a warning,
// when there is none).
void SaveGame();
// True on the very first launch while the tutorial is still to come.
bool FirstLaunchWithTutorialPending();
// Subscribes the achievements to this hub / unsubscribes them all. The achievements asset
// does not listen yet: until its StartListen/StopListen exist, these run the two hooks
// below, which the achievements install (and which do nothing while unset).
void StartAchievementListening(GameState& hub);
void StopAchievementListening();
inline std::function<void(GameState&)> achievementsStartListen;
inline std::function<void()> achievementsStopListen;

// Replaces the scene by `sceneName` through the scene loader (behind its loading screen);
// without a loader the scene is loaded in the background directly, never from inside the
// button press that asked for it.
void LoadScene(Data::Levels::SceneLoader* loader, const std::string& sceneName);

}  // namespace Thornquill::Game::Links
