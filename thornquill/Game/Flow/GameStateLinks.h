#pragma once
// What the game state hub and its screens ask of the player's progress and of the scene
// loader: the skill records, the save file, the customization flags, leaving the scene.
// Kept in one place so the hub reads as the game's rules and these few calls follow the
// data assets as they grow. (The missions and the achievements are the hub's links,
// GameLinks.h.)
#include <memory>
#include <string>

#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Data::Levels {
class SceneLoader;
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
// Replaces the scene by `sceneName` through the scene loader (behind its loading screen);
// without a loader the scene is loaded in the background directly, never from inside the
// button press that asked for it.
void LoadScene(Data::Levels::SceneLoader* loader, const std::string& sceneName);

}  // namespace Thornquill::Game::Links
