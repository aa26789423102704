/*
 * Starts the real game scenes in a Runtime and plays them from test code: look up objects by path,
 * place the animal, click buttons, step frames. Construction loads the boot and game scenes and
 * runs a few frames, and the accessors then go from the GameState to its quest controller and on
 * to the quest GUI. Those steps dereference unchecked, so they need the game scene loaded.
 */
#include "tests/support/GameTown.h"

#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/UISystem.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGUI.h"
#include "thornquill/Game/Missions/QuestGiver.h"

namespace testing_support {

namespace lv = Thornquill::Data::Levels;

// Members are built in the order data, rt, log, so the temporary data folder is set before the
// runtime exists and is removed after the runtime is gone.
GameTown::GameTown(GameTownOptions options) {
  engine::Application::SetDevelopmentBuild(options.development);
  rt.Service<engine::render::Renderer>();
  Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  rt.Scenes().Load("game");
  rt.StepFrames(5);
  if (!options.quiet) return;
  // Switches off the direct children present by now, not the group itself; a group the scene lacks
  // is skipped.
  for (const char* group : {"Population/Spawners", "Population/Walkers"})
    if (engine::SceneObject* g = Find(group))
      for (int i = 0; i < g->Node().ChildCount(); ++i) g->Node().Child(i)->Owner().SetActive(false);
}

// The flag is static and would otherwise carry over into the next test of the process.
GameTown::~GameTown() { engine::Application::SetDevelopmentBuild(false); }

engine::SceneObject* GameTown::Find(const std::string& path) { return rt.Scenes().Active()->Find(path); }

bool GameTown::Shown(const std::string& path) {
  // A missing object and one hidden by an inactive parent both count as not shown.
  engine::SceneObject* o = Find(path);
  return o && o->ActiveInHierarchy();
}

engine::SceneObject& GameTown::Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }

void GameTown::Put(const glm::vec3& at) {
  Thornquill::Game::OnLevelLoadTeleport::PlaceAt(Animal(), at, Animal().Node().Rotation());
}

Thornquill::Game::GameState& GameTown::Hub() { return *Thornquill::Game::GameState::instance.Get(); }

lv::QuestController& GameTown::Quests() { return *Hub().questController.Get(); }

lv::QuestGUIController& GameTown::Gui() { return *Quests().questGUI.Get(); }

lv::QuestGiver& GameTown::Giver(const std::string& id) {
  // "Baker" looks up QuestGivers/Baker/Trigger. A missing object and a missing component end in
  // the same exception.
  engine::SceneObject* o = Find("QuestGivers/" + id + "/Trigger");
  lv::QuestGiver* giver = o ? o->FindComponent<lv::QuestGiver>() : nullptr;
  if (!giver) throw std::runtime_error("no quest giver " + id);
  return *giver;
}

lv::Level& GameTown::Level(const std::string& id) {
  for (auto& l : Thornquill::Data::GameData::Instance()->levelData->levels)
    if (l->assetName == id) return *l;
  throw std::runtime_error("no mission " + id);
}

lv::Level& GameTown::OfferNext(const std::string& id) {
  // Looked up first, so an unknown id throws before any count is changed.
  lv::Level& wanted = Level(id);
  for (auto& l : Thornquill::Data::GameData::Instance()->levelData->levels) l->startedTimes = 50;
  // Has to follow the loop, which sets this mission to 50 as well.
  wanted.startedTimes = 3;
  return wanted;
}

void GameTown::Meet(lv::QuestGiver& giver) {
  // Two placements instead of a walk: 6 units off along x, then 0.5. The frames between let the
  // game see the animal outside first, even if it already stood at the giver.
  Put(giver.Node().Position() + glm::vec3(6.f, 0.3f, 0.f));
  rt.StepFrames(3);
  Put(giver.Node().Position() + glm::vec3(0.5f, 0.3f, 0.f));
  rt.StepFrames(3);
}

void GameTown::Click(const std::string& path, int frames) {
  engine::SceneObject* o = Find(path);
  // A failed ASSERT returns from Click only; the calling test records the failure and runs on.
  ASSERT_NE(o, nullptr) << path;
  auto* b = o->FindComponent<engine::ui::Button>();
  ASSERT_NE(b, nullptr) << path;
  glm::vec2 c[4];
  ASSERT_TRUE(engine::ui::UISystem::ScreenCorners(*b, c)) << path;
  // The mean of the corners: (100,40), (300,40), (300,100) and (100,100) give (200,70).
  const glm::vec2 at = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
  auto& in = engine::input::Input::Get();
  in.MouseMoved(at);
  in.MouseButtonDown(0, at);
  in.MouseButtonUp(0, at);
  rt.StepFrames(frames);
}

int GameTown::Gold() { return Thornquill::Data::GameData::Instance()->moneyData->Money(); }

// The cast truncates, so adding 0.5 rounds to the nearest frame; a quotient of 29.99 gives 30, not
// 29.
void GameTown::Seconds(float s) { rt.StepFrames(static_cast<int>(s / rt.FixedFrameTime() + 0.5f)); }

}  // namespace testing_support
