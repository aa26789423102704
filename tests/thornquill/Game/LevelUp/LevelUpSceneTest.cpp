// The level-up panel in the town as the game builds it: a level gained pauses the game and
// opens the panel with its headline, the name line and the next level's experience, marks
// the upgrades button, and closes only after a second; over the win screen it adds no second
// sound and no second interstitial.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TempDir.h"
#include "thornquill/Ad/OfflineAdNetwork.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/GameStateFinish.h"
#include "thornquill/Skills/SkillData.h"

namespace {

using Thornquill::Skills::SkillData;

struct Town {
  testing_support::TempDir data;
  engine::Runtime rt;
  engine::LogCapture log;
  explicit Town(bool development = false) {
    engine::Application::SetDevelopmentBuild(development);
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
  }
  ~Town() { engine::Application::SetDevelopmentBuild(false); }
  engine::SceneObject* Find(const std::string& path) { return rt.Scenes().Active()->Find(path); }
  bool Shown(const std::string& path) {
    auto* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  std::string Text(const std::string& path) { return Find(path)->FindComponent<engine::ui::Text>()->GetText(); }
  SkillData::CharacterSkills& Player() { return *Thornquill::Data::GameData::Instance()->skillData->GetPlayerStats(); }
  // Experience up to the next level.
  void LevelUp() { Player().AddXp(Player().NeedXpForLevelUp() - Player().CurrentXp()); }
  void Seconds(float s) { rt.StepFrames(static_cast<int>(s / rt.FixedFrameTime() + 0.5f)); }
  // A mouse click on the middle of the button, through the input layer.
  void Click(const std::string& path) {
    auto* b = Find(path)->FindComponent<engine::ui::Button>();
    ASSERT_NE(b, nullptr) << path;
    glm::vec2 c[4];
    ASSERT_TRUE(engine::ui::UISystem::ScreenCorners(*b, c)) << path;
    const glm::vec2 at = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    auto& in = engine::input::Input::Get();
    in.MouseMoved(at);
    in.MouseButtonDown(0, at);
    in.MouseButtonUp(0, at);
    rt.StepFrames(2);
  }
  static int Wins() { return engine::audio::AudioSystem::Get().CountPlays("win"); }
};

constexpr const char* kPanel = "GameCanvas/LevelUpPanel";

TEST(LevelUpScene, TheHeadlineIsGreenForItsLevelsAndWhiteCongratulationsOtherwise) {
  Town t;
  t.Player().SetName("Fern");
  auto& loc = engine::Localization::Get();
  struct Case {
    int level;
    std::string key;
    bool green;
  };
  const Case cases[] = {{2, "playerGotLevel2", true},
                        {6, "congratulations", false},
                        {7, "playerGotLevel7", true},
                        {8, "congratulations", false},
                        {9, "playerGotLevel9", true}};
  for (const Case& c : cases) {
    t.Player().level = c.level - 1;
    t.Player().currentXp = 0;
    t.LevelUp();
    ASSERT_EQ(t.Player().Level(), c.level);
    ASSERT_TRUE(t.Shown(kPanel)) << c.level;
    EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the level-up pauses the game";
    auto* header = t.Find(std::string(kPanel) + "/Header")->FindComponent<engine::ui::Text>();
    EXPECT_EQ(header->GetText(), loc.Text(c.key)) << c.level;
    const glm::vec4 colour = c.green ? glm::vec4(0.f, 0.83f, 0.f, 1.f) : glm::vec4(1.f);
    EXPECT_EQ(header->Color(), colour) << c.level;
    EXPECT_EQ(t.Text(std::string(kPanel) + "/Message"), "Fern " + loc.Text("getLvl") + " " + std::to_string(c.level));
    EXPECT_EQ(t.Text(std::string(kPanel) + "/NextLevel"), std::to_string(t.Player().NeedXpForLevelUp()));
    t.Seconds(3.2f);  // the close button has grown in
    t.Click(std::string(kPanel) + "/Close");
    ASSERT_FALSE(t.Shown(kPanel));
  }
}

TEST(LevelUpScene, CloseIsIgnoredForTheFirstSecondThenClosesAndResumes) {
  Town t;
  const int winsBefore = Town::Wins();
  t.LevelUp();
  EXPECT_EQ(Town::Wins(), winsBefore + 1) << "a level-up on its own plays the win sound";
  EXPECT_TRUE(t.Shown("GameCanvas/Hud/UpgradesButton/LevelUpMark")) << "the upgrades button is marked";
  EXPECT_TRUE(std::filesystem::exists(Thornquill::Data::SaveData::FilePath())) << "saved at once";
  // Stars and the close button come in real time while the game is paused; the button is
  // pressed at once (Enter on it, say) and does nothing in the first second.
  auto* close = t.Find(std::string(kPanel) + "/Close");
  auto* button = close->FindComponent<engine::ui::Button>();
  EXPECT_EQ(close->Node().LocalScale().x, 0.f);
  t.Seconds(0.5f);
  button->Click();
  t.rt.StepFrames(1);
  EXPECT_TRUE(t.Shown(kPanel)) << "closed half a second after it opened";
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  t.Seconds(0.55f);
  button->Click();
  t.rt.StepFrames(1);
  EXPECT_FALSE(t.Shown(kPanel)) << "not closed after a second";
  EXPECT_EQ(engine::Time::TimeScale(), 1.f) << "closing resumes the game";

  // Again, with the pointer once the button has grown in.
  t.LevelUp();
  ASSERT_TRUE(t.Shown(kPanel));
  t.Seconds(4.2f);
  EXPECT_FLOAT_EQ(close->Node().LocalScale().x, 1.f);
  t.Click(std::string(kPanel) + "/Close");
  EXPECT_FALSE(t.Shown(kPanel));
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  // The upgrades button takes the mark away.
  t.Click("GameCanvas/Hud/UpgradesButton");
  EXPECT_FALSE(t.Shown("GameCanvas/Hud/UpgradesButton/LevelUpMark"));
}

TEST(LevelUpScene, ALevelGainedOnTheWinScreenAddsNoSecondSoundAndNoSecondInterstitial) {
  // A development build shows the ad break before every interstitial: each one is counted.
  Town t(/*development=*/true);
  auto* offline = Thornquill::Ad::OfflineAdNetwork::Instance();
  ASSERT_NE(offline, nullptr);
  t.Seconds(1.f);
  const int adsBefore = offline->interstitialRequests;
  const int winsBefore = Town::Wins();
  Thornquill::Data::Levels::Level mission;
  mission.reward = 10;
  mission.xpReward = t.Player().NeedXpForLevelUp();
  auto* finish = t.rt.FindFirst<Thornquill::Game::GameStateFinish>();
  ASSERT_NE(finish, nullptr);
  finish->Win({}, mission);
  EXPECT_EQ(t.Player().Level(), 2);
  EXPECT_TRUE(t.Shown("GameCanvas/Win"));
  EXPECT_TRUE(t.Shown(kPanel)) << "the panel still opens over the win screen";
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  EXPECT_EQ(Town::Wins(), winsBefore + 1) << "only the win screen's sound";
  t.Seconds(12.f);  // both delays and the ad-break countdown are long over
  EXPECT_EQ(offline->interstitialRequests, adsBefore + 1) << "only the win screen's interstitial";

  // Closed, the panel leaves the win screen up and the game paused until that is left.
  t.Seconds(1.f);
  t.Click(std::string(kPanel) + "/Close");
  EXPECT_FALSE(t.Shown(kPanel));
  EXPECT_TRUE(t.Shown("GameCanvas/Win"));
  EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the game ran on behind the win screen";
  t.Click("GameCanvas/Win/Resume");
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);

  // Without the win screen the level-up has its own sound and interstitial.
  t.Seconds(1.f);
  const int ads = offline->interstitialRequests;
  t.LevelUp();
  EXPECT_EQ(Town::Wins(), winsBefore + 2);
  t.Seconds(12.f);
  EXPECT_EQ(offline->interstitialRequests, ads + 1);
}

}  // namespace
