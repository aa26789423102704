// The whole game scene, headless: what a player does with the pause button, fainting and
// winning, and the camera switch — the real scene as the game builds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/camera/CameraRig.h"
#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Home/HomeData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Autoplay/AutoPlayer.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/CharacterStats.h"

namespace {

// The members are destroyed in reverse order, so the runtime is gone before the directory in which
// the tests look for the save file.
struct World {
  testing_support::TempDir data;
  engine::Runtime rt;
  World() {
    engine::Application::SetDevelopmentBuild(true);  // F9 and F10 are development keys
    rt.Service<engine::render::Renderer>();
    // The scenes are registered before they are loaded by name, and boot is loaded before game.
    // The five frames then run before a test touches anything.
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
  }
  // Searches the active scene. The tests reach things in the home through Scenes().Get("home")
  // instead.
  engine::SceneObject* Find(const char* path) { return rt.Scenes().Active()->Find(path); }
  // Null both when the object is missing and when it has no button, so one check in a test covers
  // the two.
  engine::ui::Button* Button(const char* path) {
    auto* o = Find(path);
    return o ? o->FindComponent<engine::ui::Button>() : nullptr;
  }
  engine::input::Input& In() { return engine::input::Input::Get(); }
  // The key is down for one whole frame and up for the next, so the game sees both changes. Each
  // press therefore moves the game on by two frames.
  void Press(engine::input::Key k) {
    In().KeyDown(k);
    rt.StepFrames(1);
    In().KeyUp(k);
    rt.StepFrames(1);
  }
};

TEST(GameScene, ThePauseButtonPausesAndContinueResumes) {
  World w;
  auto* pause = w.Button("GameCanvas/Hud/PauseButton");
  ASSERT_NE(pause, nullptr);
  ASSERT_TRUE(pause->Click());
  // Frames can still be stepped while the time scale is 0, so this same wait also works for
  // leaving the pause.
  w.rt.StepFrames(2);
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  EXPECT_TRUE(w.Find("GameCanvas/Pause")->ActiveSelf());
  ASSERT_TRUE(w.Button("GameCanvas/Pause/Continue")->Click());
  w.rt.StepFrames(2);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(w.Find("GameCanvas/Pause")->ActiveSelf());
}

TEST(GameScene, FaintingShowsGameOverAndTryAgainReloadsTheWorld) {
  World w;
  auto* hub = Thornquill::Game::GameState::instance.Get();
  ASSERT_NE(hub, nullptr);
  ASSERT_TRUE(hub->player);
  w.Press(engine::input::Key::F9);  // the development build's faint key
  w.rt.StepFrames(5);
  auto* over = w.Find("GameCanvas/GameOver");
  ASSERT_NE(over, nullptr);
  EXPECT_TRUE(over->ActiveSelf());
  // Unlike the plain pointer, this reference turns false once the object is destroyed, which is
  // how the test can tell that the old world is gone.
  engine::Ref<Thornquill::Game::GameState> old(hub);
  ASSERT_TRUE(w.Button("GameCanvas/GameOver/Restart")->Click());
  // Both halves are needed: an instance alone could still be the old one, and the old one's end
  // alone does not mean that the new world is ready.
  ASSERT_TRUE(w.rt.StepUntil([&] { return !old && Thornquill::Game::GameState::instance; }, 30));
  EXPECT_EQ(w.rt.Scenes().Active()->Name(), "game");
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
}

TEST(GameScene, WinningAPracticeMissionShowsTheWinScreenWithItsReward) {
  World w;
  // The balance is read before the mission is won and compared after the win screen is left. The
  // test asks for more gold than before, not for a particular sum.
  auto* wallet = Thornquill::Data::GameData::Instance()->moneyData;
  const int before = wallet->Money();
  w.Press(engine::input::Key::F10);
  w.rt.StepFrames(3);
  EXPECT_TRUE(w.Find("GameCanvas/Win")->ActiveSelf());
  // The stars come in on real time, even though the game stands still behind the screen.
  w.rt.StepFrames(120);
  auto* resume = w.Button("GameCanvas/Win/Resume");
  ASSERT_NE(resume, nullptr);
  resume->Click();
  w.rt.StepFrames(5);
  EXPECT_GT(wallet->Money(), before);
}

TEST(GameScene, TheAnimalWalksWhereTheKeysSayAndTheCameraSwitches) {
  World w;
  auto* models = w.Find("Player/Models");
  ASSERT_NE(models, nullptr);
  auto& animal = models->Node().Child(0)->Owner();
  // A copy of the position, so it stays put while the animal walks.
  const glm::vec3 start = animal.Node().Position();
  w.In().KeyDown(engine::input::Key::W);
  w.rt.StepFrames(90);
  w.In().KeyUp(engine::input::Key::W);
  const glm::vec3 moved = animal.Node().Position() - start;
  // Height is left out, so dropping or climbing does not count as walking. At 60 frames a second
  // the 90 frames are 1.5 seconds, and 2 m in that time is a little over 1.3 m/s.
  EXPECT_GT(glm::length(glm::vec2(moved.x, moved.z)), 2.f) << "W walks the animal on";
  auto* rig = w.Find("MainCamera")->FindComponent<engine::camera::CameraRig>();
  ASSERT_NE(rig, nullptr);
  // The mode is checked before the key as well, or a camera that had started in free look would
  // pass the check after it.
  EXPECT_EQ(rig->CurrentMode(), engine::camera::CameraRig::Mode::Follow);
  w.Press(engine::input::Key::C);
  EXPECT_EQ(rig->CurrentMode(), engine::camera::CameraRig::Mode::FreeLook);
  // The camera stays near the animal it follows.
  EXPECT_LT(glm::distance(w.Find("MainCamera")->Node().Position(), animal.Node().Position()), 15.f);
}

}  // namespace

namespace {

TEST(GameScene, TheHomeDoorLeadsIntoTheYardWhereImprovementsAreBoughtAndBackOut) {
  World w;
  auto& animal = w.Find("Player/Models")->Node().Child(0)->Owner();
  auto* door = w.Find("World/Entrance_home");
  ASSERT_NE(door, nullptr);
  animal.Node().SetPosition(door->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  ASSERT_TRUE(w.rt.StepUntil([&] { return w.rt.Scenes().Get("home") != nullptr; }, 120)) << "the door loads the home";
  w.rt.StepFrames(5);
  // The yard lies far out along x, so a position beyond 900 shows that the animal was moved there
  // and is not still at the door in town.
  EXPECT_GT(animal.Node().Position().x, 900.f) << "the animal stands in its yard";
  auto* home = w.rt.Scenes().Get("home");

  // Buying the bed with the gold a good run brings.
  auto* data = Thornquill::Data::GameData::Instance();
  // Sets the balance outright, so the purchase does not depend on what the game starts with, and
  // anything below 5000 later means that gold was spent.
  data->moneyData->SetMoney(5000);
  auto* plot = home->Find("HomeYard/Plot_improvementBed");
  ASSERT_NE(plot, nullptr);
  // The animal has to be on the plot first: the Buy button used below belongs to the offer for the
  // place where it stands.
  animal.Node().SetPosition(plot->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  w.rt.StepFrames(10);
  auto* buy = home->Find("HomeCanvas/Offer/Buy");
  ASSERT_NE(buy, nullptr);
  ASSERT_TRUE(buy->FindComponent<engine::ui::Button>()->Click());
  w.rt.StepFrames(2);
  auto* bed = data->homeData->FindImprovement("improvementBed");
  ASSERT_NE(bed, nullptr);
  EXPECT_TRUE(bed->bought);
  EXPECT_LT(data->moneyData->Money(), 5000);
  EXPECT_TRUE(plot->Node().Find("Built")->Owner().ActiveSelf());
  EXPECT_TRUE(std::filesystem::exists(w.data / "fernhollow.dat")) << "a purchase saves at once";

  // Out through the gate: back at the door, and the home is gone a frame later.
  auto* exit = home->Find("HomeYard/Exit");
  ASSERT_NE(exit, nullptr);
  animal.Node().SetPosition(exit->Node().Position() + glm::vec3(0.f, 0.2f, 0.f));
  // The home's objects go with it, so home, plot, buy and exit must not be used after this wait.
  // The door belongs to the town, which stays loaded, and can still be read.
  ASSERT_TRUE(w.rt.StepUntil([&] { return w.rt.Scenes().Get("home") == nullptr; }, 120));
  EXPECT_LT(glm::distance(animal.Node().Position(), door->Node().Position()), 6.f);
}

}  // namespace

namespace {

TEST(GameScene, TheUpgradeShopSellsALevelAndMaximumHealthGrows) {
  World w;
  auto* data = Thornquill::Data::GameData::Instance();
  data->moneyData->SetMoney(1000);
  w.rt.StepFrames(2);
  auto* stats = Thornquill::Game::GameState::instance->player.Get();
  ASSERT_NE(stats, nullptr);
  // Kept as a number before the shop is opened, because the same stats object is read again after
  // the purchase.
  const float before = stats->MaxHealth();
  ASSERT_TRUE(w.Button("GameCanvas/Hud/UpgradesButton")->Click());
  w.rt.StepFrames(2);
  auto* rows = w.Find("GameCanvas/Upgrades/Rows");
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(w.Find("GameCanvas/Upgrades")->ActiveInHierarchy());
  // Stops the test before the first row is taken by index.
  ASSERT_EQ(rows->Node().ChildCount(), 6) << "one row per upgrade";
  auto* buy = rows->Node().Child(0)->Find("Buy");  // the first row is life
  ASSERT_NE(buy, nullptr);
  ASSERT_TRUE(buy->Owner().FindComponent<engine::ui::Button>()->Click());
  w.rt.StepFrames(2);
  EXPECT_LT(data->moneyData->Money(), 1000);
  EXPECT_GT(stats->MaxHealth(), before) << "a level of life raises maximum health";
  EXPECT_TRUE(std::filesystem::exists(w.data / "fernhollow.dat"));
}

}  // namespace

namespace {

TEST(GameScene, AutoplayRoamsPicksUpCoinsAndBitesProps) {
  World w;
  auto* hubObj = w.Find("GameState");
  ASSERT_NE(hubObj, nullptr);
  auto& player = hubObj->AddComponent<Thornquill::Game::AutoPlayer>();
  // Set before any further frame runs, so the player has its animal from its first step.
  player.animal = &w.Find("Player/Models")->Node().Child(0)->Owner();
  // Roaming alone: no giver offers a mission (whose reward would add to the gold).
  auto* givers = w.Find("QuestGivers");
  ASSERT_NE(givers, nullptr);
  givers->SetActive(false);
  // Taken after the givers are switched off and before the roaming starts, so the difference below
  // covers just the roaming.
  const int goldBefore = Thornquill::Data::GameData::Instance()->moneyData->Money();
  // 3600 frames, a minute of play at 60 frames a second.
  w.rt.StepFrames(60 * 60);
  const auto& c = player.Counts();
  EXPECT_GT(c.distance, 80.f);
  EXPECT_GT(c.coins, 0);
  // An exact match: with 30 gold before and 12 coins picked up the wallet must hold 42. Gold from
  // any other source would break it, which is why the missions are kept out.
  EXPECT_EQ(Thornquill::Data::GameData::Instance()->moneyData->Money() - goldBefore, c.coins)
      << "each coin pays one gold";
  EXPECT_GE(c.propsKnocked, 1);
  EXPECT_NE(player.Summary().find("coins"), std::string::npos);
}

}  // namespace
