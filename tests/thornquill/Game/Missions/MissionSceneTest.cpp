// The missions in the game scene as the game builds it: meeting a quest giver, the offer and
// its portrait, playing a mission to the win screen and its reward, the giver left dark, the
// lose window's restart and a faint during a timed mission.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/pool/Pool.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/GameTown.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/LevelSaveData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Autoplay/AutoPlayer.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Interface/HUDController.h"
#include "thornquill/Game/Missions/QuestArrow.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGUI.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace {

namespace lv = Thornquill::Data::Levels;
using Thornquill::Game::GameState;

struct MissionTown : testing_support::GameTown {
  // `quiet`: the spawners and walkers are switched off.
  explicit MissionTown(bool quiet = true, bool development = false) : GameTown({quiet, development}) {}
  std::string MissionText() { return Gui().missionText->GetText(); }
  bool MissionTextShown() { return Gui().missionText->Owner().ActiveInHierarchy(); }
  std::string FastMessage() { return Hub().fastMessage->textUI->GetText(); }
  int Saves() { return log.Count("File saved at"); }
  // Kills `count` rats beside the animal in one step.
  void KillRats(int count) {
    std::vector<Thornquill::Game::AnimalBotBase*> rats;
    for (int i = 0; i < count; ++i) {
      auto* rat = engine::Pool::Get().Acquire("Rat", Animal().Node().Position() + glm::vec3(3.f + i, 0.2f, 3.f));
      ASSERT_NE(rat, nullptr);
      rats.push_back(rat->FindComponent<Thornquill::Game::AnimalBotBase>());
      ASSERT_NE(rats.back(), nullptr);
    }
    rt.StepFrames(2);
    for (auto* r : rats) r->GetHit(nullptr, 1000.f);
  }
};

TEST(MissionScene, AtLeastSixGiversStandOnOpenGroundAndLightUpFromAfar) {
  MissionTown t;
  auto& givers = t.Quests().questGivers;
  ASSERT_GE(givers.size(), 6u);
  for (auto& ref : givers) {
    lv::QuestGiver* g = ref.Get();
    ASSERT_NE(g, nullptr);
    SCOPED_TRACE(g->Owner().Parent()->Name());
    EXPECT_TRUE(g->Active());
    EXPECT_TRUE(g->billBoard->ActiveInHierarchy()) << "the marker shows while the giver has a mission";
    EXPECT_GT(g->billBoard->Node().Position().y, 2.5f) << "high enough to be seen over fences and cars";
    // Feet on what is under them (a pavement stands 15 cm above the street).
    const glm::vec3 feet = g->Owner().Parent()->Node().Position();
    auto below = engine::PhysicsWorld::Get().Raycast(feet + glm::vec3(0.f, 3.f, 0.f), {0.f, -1.f, 0.f}, 6.f,
                                                     engine::Layers::Mask(Thornquill::Game::WorldLayers::kGround));
    ASSERT_TRUE(below.has_value());
    EXPECT_NEAR(below->point.y, feet.y, 0.02f);
    EXPECT_NE(g->giverCamera.Get(), nullptr);
    EXPECT_FALSE(g->giverCamera->Enabled()) << "the portrait camera only renders on an offer";
  }
  // The one in front of the animal at the start glows while it has a mission, and not once dark.
  auto& near = t.Giver("Postwoman");
  EXPECT_TRUE(near.glowFxParticles->IsPlaying());
  EXPECT_TRUE(near.glowFxParticles2->IsPlaying());
  near.SetActiveStatus(false);
  EXPECT_FALSE(near.glowFxParticles->IsPlaying());
  EXPECT_FALSE(near.billBoard->ActiveSelf());
  t.rt.StepFrames(2);
  EXPECT_FALSE(near.glowFxParticles->IsPlaying()) << "seen, but it has no mission";
  near.SetActiveStatus(true);
  EXPECT_TRUE(near.glowFxParticles->IsPlaying());
}

TEST(MissionScene, AnOfferIsTheLeastOfferedPlayableMissionAndCountsEvenWhenCancelled) {
  MissionTown t;
  auto& giver = t.Giver("Postwoman");
  // Three missions offered 2, 1 and 1 times; everything else far more often.
  for (auto& l : Thornquill::Data::GameData::Instance()->levelData->levels) l->startedTimes = 50;
  t.Level("killRats").startedTimes = 2;
  t.Level("killDucks").startedTimes = 1;
  t.Level("killSquirrels").startedTimes = 1;
  // A mission with no goal is never offered, however rarely it was.
  t.Level("tutorial").startedTimes = 0;

  t.Meet(giver);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the offer pauses the game";
  const int ducks = t.Level("killDucks").startedTimes, squirrels = t.Level("killSquirrels").startedTimes;
  EXPECT_EQ(ducks + squirrels, 3) << "one of the two offered once was offered";
  const lv::Level& first = ducks == 2 ? t.Level("killDucks") : t.Level("killSquirrels");
  EXPECT_EQ(t.Gui().questText->GetText(), engine::Localization::Get().Text(first.description));
  EXPECT_EQ(t.Level("tutorial").startedTimes, 0) << "no goal: not a mission a giver offers";
  const auto portrait = t.Gui().Portrait();
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->Width(), 256);
  EXPECT_EQ(portrait->Height(), 256);
  EXPECT_EQ(portrait->RenderCount(), 1u) << "the giver's camera rendered into it once";

  t.Click("GameCanvas/QuestProposal/Cancel");
  EXPECT_FALSE(t.Shown("GameCanvas/QuestProposal"));
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  EXPECT_TRUE(giver.Active()) << "cancelling leaves the giver offering";

  // Walking in again: the other one of the two, and the cancelled offer still counted.
  t.Meet(giver);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  EXPECT_EQ(t.Level("killDucks").startedTimes, 2);
  EXPECT_EQ(t.Level("killSquirrels").startedTimes, 2);
  EXPECT_EQ(t.Level("killRats").startedTimes, 2) << "not before the others caught up";
  EXPECT_EQ(t.Gui().Portrait(), portrait) << "every offer reuses the one portrait";
  EXPECT_EQ(portrait->RenderCount(), 2u);
  t.Click("GameCanvas/QuestProposal/Cancel");
}

// An offer answered from the keyboard: Escape is "Not now", and Enter takes it at once (the
// keys start on Accept).
TEST(MissionScene, TheKeyboardAnswersAnOffer) {
  MissionTown t;
  auto& giver = t.Giver("Postwoman");
  auto press = [&](engine::input::Key k) {
    engine::input::Input::Get().KeyDown(k);
    t.rt.StepFrames(1);
    engine::input::Input::Get().KeyUp(k);
    t.rt.StepFrames(1);
  };
  t.OfferNext("killRats");
  t.Meet(giver);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  press(engine::input::Key::Escape);
  EXPECT_FALSE(t.Shown("GameCanvas/QuestProposal")) << "Escape declined it";
  EXPECT_FALSE(t.Shown("GameCanvas/Pause")) << "and did not pause as well";
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);

  t.Put(giver.Node().Position() + glm::vec3(8.f, 0.3f, 0.f));
  t.rt.StepFrames(5);
  t.OfferNext("killRats");
  t.Meet(giver);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  press(engine::input::Key::Return);
  EXPECT_FALSE(t.Shown("GameCanvas/QuestProposal"));
  ASSERT_NE(t.Quests().currentQuest, nullptr) << "Enter accepted it";
  EXPECT_EQ(t.Quests().currentQuest->assetName, "killRats");
}

TEST(MissionScene, AKillMissionFromAGiverToTheWinScreenPaysOnceAndSaves) {
  MissionTown t;
  auto& giver = t.Giver("Postwoman");
  lv::Level& mission = t.OfferNext("killRats");
  const int goldBefore = t.Gold();
  t.Meet(giver);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  EXPECT_EQ(mission.startedTimes, 4);
  t.Click("GameCanvas/QuestProposal/Accept");
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  EXPECT_FALSE(t.Shown("GameCanvas/QuestProposal"));
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_TRUE(t.MissionTextShown());
  EXPECT_NE(t.MissionText().find("0/5"), std::string::npos) << t.MissionText();
  auto* firstGoal = t.Find("GameCanvas/Hud/FirstGoal")->FindComponent<engine::ui::Text>();
  ASSERT_NE(firstGoal, nullptr);
  EXPECT_FALSE(firstGoal->IsActiveAndEnabled()) << "the first goal's line sits over the mission's";
  // The other givers leave the town while it runs; this one stays, dark.
  EXPECT_FALSE(giver.Active());
  EXPECT_TRUE(giver.Owner().ActiveInHierarchy());
  EXPECT_FALSE(t.Giver("Angler").Owner().ActiveInHierarchy());

  t.KillRats(3);
  EXPECT_NE(t.MissionText().find("3/5"), std::string::npos) << t.MissionText();
  EXPECT_FALSE(t.Shown("GameCanvas/Win"));
  const int savesBefore = t.Saves();
  // The last two in one step: the goal and one more.
  t.KillRats(3);
  ASSERT_TRUE(t.Shown("GameCanvas/Win"));
  EXPECT_FALSE(t.MissionTextShown());
  EXPECT_EQ(t.Gold(), goldBefore + mission.reward);
  // The reward's experience may raise a level: its panel saves once more.
  const bool levelled = t.Shown("GameCanvas/LevelUpPanel");
  EXPECT_EQ(t.Saves(), savesBefore + 1 + (levelled ? 1 : 0));
  // Another win while the screen is up pays nothing and saves nothing.
  t.Hub().LevelFinished();
  t.rt.StepFrames(2);
  EXPECT_EQ(t.Gold(), goldBefore + mission.reward);
  EXPECT_EQ(t.Saves(), savesBefore + 1 + (levelled ? 1 : 0));

  // The save file holds the reward and the offer count.
  const auto read = Thornquill::Data::ReadSaveFile(Thornquill::Data::SaveData::FilePath());
  ASSERT_EQ(read.status, Thornquill::Data::SaveFileBytes::Status::Read);
  const auto records = Thornquill::Data::ReadSaveBytes(read.bytes);
  bool sawGold = false, sawLevels = false;
  for (auto& r : records) {
    if (auto* m = dynamic_cast<const Thornquill::Data::MoneySaveData*>(r.get())) {
      EXPECT_EQ(m->gold, goldBefore + mission.reward);
      sawGold = true;
    }
    if (auto* l = dynamic_cast<const Thornquill::Data::LevelSaveData*>(r.get())) {
      ASSERT_GT(l->startedLevels.size(), 1u);
      EXPECT_EQ(l->startedLevels[1], 4) << "killRats keeps its place in the file";
      sawLevels = true;
    }
  }
  EXPECT_TRUE(sawGold && sawLevels);

  // Back to play (the button grows in, in real time): the quest ends; the giver beside the
  // animal stays dark and says so.
  t.rt.Frame(4.f);
  if (levelled) t.Click("GameCanvas/LevelUpPanel/Close");
  t.Click("GameCanvas/Win/Resume");
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  EXPECT_FALSE(t.Shown("GameCanvas/Win"));
  EXPECT_FALSE(giver.Active());
  EXPECT_FALSE(giver.billBoard->ActiveSelf());
  EXPECT_EQ(t.FastMessage(), engine::Localization::Get().Text("findAnotherQuestGiverForNewMission"));
  EXPECT_TRUE(t.Giver("Angler").Owner().ActiveInHierarchy()) << "a far giver lights up again";
  EXPECT_TRUE(t.Giver("Angler").Active());
  EXPECT_EQ(t.Gold(), goldBefore + mission.reward);
  EXPECT_TRUE(firstGoal->IsActiveAndEnabled()) << "the first goal comes back after the mission";

  // The dark giver offers nothing; a far one does.
  t.OfferNext("killDucks");
  t.Hub().fastMessage->Reset();
  t.Meet(giver);
  EXPECT_FALSE(t.Shown("GameCanvas/QuestProposal"));
  EXPECT_EQ(t.FastMessage(), engine::Localization::Get().Text("findAnotherQuestGiverForNewMission"));
  t.Meet(t.Giver("Angler"));
  EXPECT_TRUE(t.Shown("GameCanvas/QuestProposal"));
}

// A test's own mission pieces: one target 30 m off, counted as it is built.
struct Pieces {
  int built = 0;
  std::vector<engine::Ref<engine::SceneObject>> made;
  lv::MissionTemplateBuilder Builder(MissionTown& t) {
    return [this, &t](const lv::Level&, engine::Scene& scene) {
      ++built;
      auto& o = scene.CreateObject("Piece" + std::to_string(built));
      o.Node().SetPosition(t.Animal().Node().Position() + glm::vec3(30.f, 0.f, 0.f));
      o.AddComponent<lv::DefaultArrowTarget>();
      made.emplace_back(&o);
      return std::vector<engine::SceneObject*>{&o};
    };
  }
};

TEST(MissionScene, RestartingFromTheLoseWindowRunsTheMissionAgainWithFreshCountersPiecesAndArrow) {
  MissionTown t;
  Pieces pieces;
  t.Quests().buildTemplates = pieces.Builder(t);
  auto& giver = t.Giver("Angler");
  auto& mission = dynamic_cast<lv::LevelCollectItemsTime&>(t.OfferNext("collectEggsTime"));
  t.Meet(giver);
  t.Click("GameCanvas/QuestProposal/Accept");
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  ASSERT_EQ(pieces.built, 1);
  lv::QuestArrow& arrow = *t.Quests().questArrow.Get();
  EXPECT_TRUE(arrow.Shown());
  auto& hud = *t.Hub().hud.Get();
  EXPECT_TRUE(hud.IsRoutineRunning(hud.timerRoutine));
  t.Hub().GotItem("egg");
  t.Hub().GotItem("egg");
  EXPECT_EQ(mission.currentItems, 2);

  // Time runs out.
  t.Hub().TimeIsUp();
  t.rt.StepFrames(2);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestLose"));
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  EXPECT_EQ(t.Quests().LastQuest(), &mission);
  EXPECT_EQ(t.Find("GameCanvas/QuestLose/Text")->FindComponent<engine::ui::Text>()->GetText(),
            mission.GetLoseMessage());
  EXPECT_FALSE(pieces.made[0].Get() && pieces.made[0]->ActiveInHierarchy()) << "the pieces go with the quest";
  EXPECT_FALSE(arrow.Shown());
  EXPECT_FALSE(t.MissionTextShown());
  EXPECT_TRUE(t.Shown("GameCanvas/QuestLose/Restart"));

  t.rt.Frame(2.f);  // the buttons grow in, in real time
  t.Click("GameCanvas/QuestLose/Restart");
  EXPECT_FALSE(t.Shown("GameCanvas/QuestLose"));
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  EXPECT_EQ(mission.currentItems, 0) << "fresh counters";
  EXPECT_EQ(pieces.built, 2) << "fresh pieces";
  EXPECT_EQ(pieces.made[0].Get(), nullptr) << "the old ones destroyed";
  EXPECT_TRUE(arrow.Shown()) << "the arrow points again";
  EXPECT_EQ(arrow.currentTarget.Get(), &pieces.made[1]->Node());
  EXPECT_TRUE(hud.IsRoutineRunning(hud.timerRoutine)) << "a new countdown";
  EXPECT_FALSE(t.MissionTextShown()) << "a restart leaves the progress line hidden";
  t.Hub().GotItem("egg");
  EXPECT_EQ(mission.currentItems, 1);
}

TEST(MissionScene, FaintingDuringATimedMissionEndsItAndStopsItsCountdown) {
  MissionTown t;
  Pieces pieces;
  t.Quests().buildTemplates = pieces.Builder(t);
  auto& mission = t.OfferNext("scoresTime");
  t.Meet(t.Giver("Jogger"));
  t.Click("GameCanvas/QuestProposal/Accept");
  ASSERT_EQ(t.Quests().currentQuest, &mission);
  auto& hud = *t.Hub().hud.Get();
  EXPECT_TRUE(hud.IsRoutineRunning(hud.timerRoutine));
  int loses = 0;
  t.Hub().Lose.Subscribe([&] { ++loses; });
  t.Hub().CharDied();
  t.rt.StepFrames(2);
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  EXPECT_FALSE(hud.IsRoutineRunning(hud.timerRoutine));
  EXPECT_FALSE(t.MissionTextShown());
  EXPECT_FALSE(t.Shown("GameCanvas/QuestLose")) << "a faint shows no lose window";
  EXPECT_EQ(loses, 0);
}

TEST(MissionScene, AnAnswerGivenUnderTheAdBreakNoticeWaitsSoTheWorldDoesNotStopForGood) {
  MissionTown t(true, true);  // a development build shows the ad break before every ad
  t.OfferNext("killRats");
  t.Meet(t.Giver("Postwoman"));
  ASSERT_TRUE(t.Shown("GameCanvas/QuestProposal"));
  ASSERT_TRUE(t.Shown("GameCanvas/AdBreak")) << "the offer asks for an interstitial";
  auto* accept = t.Find("GameCanvas/QuestProposal/Accept")->FindComponent<engine::ui::Button>();
  EXPECT_FALSE(accept->Click()) << "not while the notice counts down";
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  ASSERT_TRUE(t.rt.StepUntil([&] { return !t.Shown("GameCanvas/AdBreak"); }, 60 * 10));
  t.rt.StepFrames(1);
  EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the offer still holds the game";
  EXPECT_TRUE(accept->Click());
  EXPECT_NE(t.Quests().currentQuest, nullptr);
  t.rt.StepFrames(60 * 4);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f) << "the world runs once the offer is answered";
}

TEST(MissionScene, AResumeUnderTheAdBreakNoticeAfterAWinWaitsSoTheWorldDoesNotStopForGood) {
  MissionTown t(true, true);
  t.OfferNext("killRats");
  t.Meet(t.Giver("Postwoman"));
  ASSERT_TRUE(t.rt.StepUntil([&] { return !t.Shown("GameCanvas/AdBreak"); }, 60 * 10));
  t.rt.StepFrames(1);
  t.Click("GameCanvas/QuestProposal/Accept");
  ASSERT_NE(t.Quests().currentQuest, nullptr);
  t.KillRats(5);
  ASSERT_TRUE(t.Shown("GameCanvas/Win"));
  // The win asks for an interstitial a little later, behind the notice.
  ASSERT_TRUE(t.rt.StepUntil([&] { return t.Shown("GameCanvas/AdBreak"); }, 60 * 5));
  t.rt.StepFrames(1);
  auto* resume = t.Find("GameCanvas/Win/Resume")->FindComponent<engine::ui::Button>();
  EXPECT_FALSE(resume->Click()) << "not while the notice counts down";
  EXPECT_NE(t.Quests().currentQuest, nullptr);
  ASSERT_TRUE(t.rt.StepUntil([&] { return !t.Shown("GameCanvas/AdBreak"); }, 60 * 10));
  t.rt.StepFrames(1);
  EXPECT_TRUE(resume->Click());
  EXPECT_EQ(t.Quests().currentQuest, nullptr);
  t.rt.StepFrames(60 * 4);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f) << "the world runs once play is resumed";
}

TEST(MissionScene, AutoplayTakesMissionsFromGiversPlaysThemToTheWinAndCountsThemByKind) {
  MissionTown t(false);
  // The driver keeps the counts across a faint, which loads the world again.
  Thornquill::Game::AutoPlayDriver driver(t.rt);
  // Up to ten minutes, stopping on the frame the reward is collected (it heads for the next
  // giver straight after).
  auto playUntil = [&](const char* kind) {
    for (int frame = 0; frame < 60 * 600; ++frame) {
      if (driver.Counts().missionsWon.count(kind) > 0) return true;
      driver.Step(1);
    }
    return driver.Counts().missionsWon.count(kind) > 0;
  };
  // A short hunt first, then a few points.
  auto& hunt = dynamic_cast<lv::LevelKill&>(t.OfferNext("huntAny"));
  hunt.needKills = 2;
  ASSERT_TRUE(playUntil("LevelKill")) << driver.Summary();
  EXPECT_EQ(t.Quests().currentQuest, nullptr) << "it collected the reward";
  EXPECT_FALSE(t.Shown("GameCanvas/Win"));

  auto& points = dynamic_cast<lv::LevelScores&>(t.OfferNext("scores"));
  points.needScores = t.Hub().Scores() + 40;
  ASSERT_TRUE(playUntil("LevelScores")) << driver.Summary();
  EXPECT_NE(driver.Summary().find("missions won 2 (LevelKill 1, LevelScores 1)"), std::string::npos)
      << driver.Summary();
}

// Bones in a garden (one of them only dug up by pressing the dig spot's button), then a
// destruction mission, both taken from givers in the living town.
TEST(MissionScene, AutoplayDigsForBonesAndWinsADestructionMissionFromGivers) {
  MissionTown t(false);
  Thornquill::Game::AutoPlayDriver driver(t.rt);
  auto playUntil = [&](const char* kind) {
    for (int frame = 0; frame < 60 * 600; ++frame) {
      if (driver.Counts().missionsWon.count(kind) > 0) return true;
      driver.Step(1);
    }
    return false;
  };
  auto& bones = dynamic_cast<lv::LevelCollectItems&>(t.OfferNext("collectBones"));
  ASSERT_EQ(bones.needItems, 5) << "four bones lie about, the fifth is dug up";
  ASSERT_TRUE(playUntil("LevelCollectItems")) << driver.Summary();
  EXPECT_GE(driver.Counts().digs, 1) << "the dig spot's button was pressed";
  EXPECT_EQ(t.Quests().currentQuest, nullptr);

  t.OfferNext("destroyBins");
  ASSERT_TRUE(playUntil("LevelDestruction")) << driver.Summary();
  EXPECT_EQ(driver.Counts().missionsWon.at("LevelCollectItems"), 1);
  EXPECT_EQ(driver.Counts().missionsLost.count("LevelDestruction"), 0u) << driver.Summary();
}

}  // namespace
