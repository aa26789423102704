// The save and the wallet in the game scene as the game builds it, headless: what a player
// meets after a damaged save, and a full wallet picking up a coin.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Data/UpgradeSaveData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Items/ItemController.h"
#include "thornquill/Game/Items/WorldItems.h"
#include "thornquill/Game/Player/CharacterStats.h"

using namespace Thornquill;
namespace fs = std::filesystem;

namespace {

// The game started on a data folder that may already hold a save file.
struct StartedGame {
  explicit StartedGame(const Data::SavableList* save = nullptr) {
    if (save) {
      const auto bytes = Data::WriteSaveBytes(*save);
      EXPECT_TRUE(engine::WriteFileAtomically(Data::SaveData::FilePath(), std::span<const std::uint8_t>(bytes)));
    }
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(30);
  }
  engine::SceneObject* Find(const char* path) { return rt.Scenes().Active()->Find(path); }
  testing_support::TempDir data;
  engine::Runtime rt;
};

// A save whose life upgrade is at -20 used to give the player a negative maximum health,
// so the animal fainted on every start; the level is read as 0 and the game plays.
TEST(SaveInTheGame, AnUpgradeLevelOutOfRangeNoLongerFaintsThePlayerOnStart) {
  Data::SavableList save;
  auto upgrades = std::make_unique<Data::UpgradeSaveData>();
  upgrades->currentUpgradeLevel = {-20, 0, 0, 0, 0, 0};
  save.push_back(std::move(upgrades));
  engine::LogCapture log;
  StartedGame game(&save);
  EXPECT_EQ(log.Count("UpgradeSaveData.currentUpgradeLevel[0]: read -20, using 0"), 1);
  auto* hub = Data::GameData::Instance();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->upgradeData->elements[0].currentUpgradeLevel, 0);
  auto* state = Thornquill::Game::GameState::instance.Get();
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(state->player);
  EXPECT_GT(state->player->MaxHealth(), 0.f);
  EXPECT_GT(state->player->Health(), 0.f);
  auto* over = game.Find("GameCanvas/GameOver");
  ASSERT_NE(over, nullptr);
  EXPECT_FALSE(over->ActiveSelf()) << "the player fainted";
}

// Gold at the int limit plus a coin picked up in the town stays at the limit, and is saved
// so, instead of wrapping to -2147483648.
TEST(SaveInTheGame, AFullWalletStaysFullWhenACoinIsPickedUp) {
  StartedGame game;
  auto* hub = Data::GameData::Instance();
  ASSERT_NE(hub, nullptr);
  hub->moneyData->SetMoney(INT_MAX);
  auto* itemsObj = game.Find("Items");
  ASSERT_NE(itemsObj, nullptr);
  auto* items = itemsObj->FindComponent<Thornquill::Game::ItemController>();
  ASSERT_NE(items, nullptr);
  const std::size_t before = items->spawnedObjects.size();
  items->Spawn(Thornquill::Game::kCoinTemplate);
  ASSERT_EQ(items->spawnedObjects.size(), before + 1);
  engine::SceneObject* coin = items->spawnedObjects.back().Get();
  ASSERT_NE(coin, nullptr);
  auto& animal = game.Find("Player/Models")->Node().Child(0)->Owner();
  animal.Node().SetPosition(coin->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  ASSERT_TRUE(game.rt.StepUntil([&] { return !coin->ActiveSelf(); }, 60)) << "the coin was not picked up";
  EXPECT_EQ(hub->moneyData->Money(), INT_MAX);
  ASSERT_TRUE(hub->saveData->Save());
  const auto read = Data::ReadSaveFile(Data::SaveData::FilePath());
  ASSERT_EQ(read.status, Data::SaveFileBytes::Status::Read);
  const auto records = Data::ReadSaveBytes(read.bytes);
  EXPECT_EQ(dynamic_cast<const Data::MoneySaveData&>(*records[3]).gold, INT_MAX);
}

}  // namespace
