// A first launch as the player has it: a new data folder, the main menu's Play, the sex and
// name screen over the paused town — typed through SDL's text events into the input layer,
// clicked through the pointer — and into the game with the name kept in the save file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/SkillSaveData.h"
#include "thornquill/Game/Customization/CustomizationSexAndName.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Skills/SkillData.h"

namespace {

using Thornquill::Skills::SkillData;

constexpr const char* kScreen = "GameCanvas/FirstLaunch";

struct FirstLaunch {
  testing_support::TempDir data;
  engine::Runtime rt;
  engine::LogCapture log;
  engine::input::Input& in = engine::input::Input::Get();

  FirstLaunch() {
    engine::Application::SetDevelopmentBuild(false);
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("menu");
    rt.StepFrames(2);
  }
  engine::SceneObject* Find(const std::string& path) { return rt.Scenes().Active()->Find(path); }
  bool Shown(const std::string& path) {
    auto* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  glm::vec2 Centre(const std::string& path) {
    auto* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    auto* el = o ? o->FindComponent<engine::ui::UIElement>() : nullptr;
    glm::vec2 c[4]{};
    EXPECT_TRUE(el && engine::ui::UISystem::ScreenCorners(*el, c)) << path;
    return (c[0] + c[1] + c[2] + c[3]) * 0.25f;
  }
  // A mouse click through the input layer.
  void Click(const std::string& path) {
    const glm::vec2 at = Centre(path);
    in.MouseMoved(at);
    in.MouseButtonDown(0, at);
    in.MouseButtonUp(0, at);
    rt.StepFrames(2);
  }
  // Typing as the window hands it over: SDL text events (at most 31 bytes each).
  void Type(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, utf8.data(), std::min(utf8.size(), sizeof(e.text.text) - 1));
    in.HandleSdlEvent(e);
    rt.StepFrames(1);
  }
  void Backspace() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_BACKSPACE;
    in.HandleSdlEvent(e);
    e.type = SDL_KEYUP;
    in.HandleSdlEvent(e);
    rt.StepFrames(1);
  }
  std::string Message() {
    return Find(std::string(kScreen) + "/Message")->FindComponent<engine::ui::Text>()->GetText();
  }
  float Alpha(const std::string& button) {
    return Find(std::string(kScreen) + "/" + button)->FindComponent<engine::ui::Image>()->Color().a;
  }
  SkillData::CharacterSkills& Player() { return *Thornquill::Data::GameData::Instance()->skillData->GetPlayerStats(); }
  engine::SceneObject& Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }
  float Yaw() {
    const glm::vec3 f = Animal().Node().Rotation() * glm::vec3(0.f, 0.f, 1.f);
    return glm::degrees(std::atan2(f.x, f.z));
  }
};

TEST(FirstLaunchScene, ANewPlayerNamesTheAnimalAndChoosesItsSexBeforeTheGameGoesOn) {
  FirstLaunch g;
  auto& loc = engine::Localization::Get();
  g.Click("MenuCanvas/PlayButton");
  ASSERT_TRUE(g.rt.StepUntil([&] { return g.rt.Scenes().Active() && g.rt.Scenes().Active()->Name() == "game"; }, 600));
  g.rt.StepFrames(3);
  ASSERT_TRUE(g.Shown(kScreen)) << "a first launch asks for the sex and name";
  EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the town waits";
  auto* field = g.Find(std::string(kScreen) + "/Name")->FindComponent<engine::ui::InputField>();
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->IsFocused()) << "the name is typed straight away";
  EXPECT_FALSE(g.Shown("GameCanvas/ControlsCard")) << "the first game's controls card waits behind the screen";

  // Start with neither: both problems, the name first.
  g.Click(std::string(kScreen) + "/Start");
  EXPECT_EQ(g.Message(), loc.Text("charNameTooShort") + " " + loc.Text("alsoNeedToChooseSex"));
  EXPECT_TRUE(g.Shown(kScreen));

  // A name with accents and Cyrillic letters: every change is the record's name at once.
  g.Click(std::string(kScreen) + "/Name");
  g.Type("Zoë");
  EXPECT_EQ(g.Player().Name(), "Zoë");
  g.Type(" Лисичка-сестрич");  // 19 characters in all
  g.Type("ка Рыжая");          // 27 offered: the 26th and 27th are refused
  EXPECT_EQ(engine::ui::InputField::CountCharacters(g.Player().Name()), 25);
  EXPECT_EQ(g.Player().Name(), "Zoë Лисичка-сестричка Рыж");
  g.Backspace();  // a whole Cyrillic letter (two bytes)
  EXPECT_EQ(g.Player().Name(), "Zoë Лисичка-сестричка Ры");
  g.Type("сь");  // one more than fits again
  EXPECT_EQ(g.Player().Name(), "Zoë Лисичка-сестричка Рыс");

  // A good name but no sex yet.
  g.Click(std::string(kScreen) + "/Start");
  EXPECT_EQ(g.Message(), loc.Text("chooseMaleFemale"));
  EXPECT_TRUE(g.Shown(kScreen));

  // Female, then male: male it is.
  g.Click(std::string(kScreen) + "/Female");
  EXPECT_EQ(g.Player().gender, SkillData::Gender::Female);
  g.Click(std::string(kScreen) + "/Male");
  EXPECT_EQ(g.Player().gender, SkillData::Gender::Male);
  EXPECT_FLOAT_EQ(g.Alpha("Male"), 1.f);
  EXPECT_FLOAT_EQ(g.Alpha("Female"), 0.5f);

  // The preview turns while a turn button is held — in both directions while the game is
  // paused — and stops at once when it is let go.
  for (const char* button : {"TurnLeft", "TurnRight"}) {
    const float before = g.Yaw();
    const glm::vec2 at = g.Centre(std::string(kScreen) + "/" + button);
    g.in.MouseMoved(at);
    g.in.MouseButtonDown(0, at);
    g.rt.StepFrames(30);
    const float turned = g.Yaw();
    g.in.MouseButtonUp(0, at);
    g.rt.StepFrames(2);
    const float after = g.Yaw();
    g.rt.StepFrames(20);
    float delta = turned - before;
    if (delta > 180.f) delta -= 360.f;
    if (delta < -180.f) delta += 360.f;
    EXPECT_GT(std::fabs(delta), 20.f) << button << " held half a second did not turn the animal";
    EXPECT_EQ(delta < 0.f, std::string(button) == "TurnLeft") << button;
    EXPECT_NEAR(g.Yaw(), after, 1e-3f) << button << " released, the animal still turns";
    EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  }

  // A controller's shoulders turn it as well.
  g.in.PadConnected(0);
  for (auto [shoulder, clockwise] : {std::pair{engine::input::PadButton::LeftShoulder, true},
                                     std::pair{engine::input::PadButton::RightShoulder, false}}) {
    const float before = g.Yaw();
    g.in.PadButtonDown(0, shoulder);
    g.rt.StepFrames(30);
    g.in.PadButtonUp(0, shoulder);
    g.rt.StepFrames(2);
    float delta = g.Yaw() - before;
    if (delta > 180.f) delta -= 360.f;
    if (delta < -180.f) delta += 360.f;
    EXPECT_GT(std::fabs(delta), 20.f);
    EXPECT_EQ(delta < 0.f, clockwise);
  }

  // Start: into the game, the name kept and saved, the tutorial told to begin.
  auto* screen = g.rt.FindFirst<Thornquill::Game::CustomizationSexAndName>();
  ASSERT_NE(screen, nullptr);
  int tutorials = 0;
  screen->tutorial.Subscribe([&] { ++tutorials; });
  g.Click(std::string(kScreen) + "/Start");
  EXPECT_EQ(tutorials, 1);
  EXPECT_FALSE(g.Shown(kScreen));
  EXPECT_TRUE(g.Shown("GameCanvas/ControlsCard")) << "the controls card comes once the animal is named";
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(Thornquill::Data::GameData::Instance()->customizationData->firstLaunch);
  const auto read = Thornquill::Data::ReadSaveFile(Thornquill::Data::SaveData::FilePath());
  ASSERT_EQ(read.status, Thornquill::Data::SaveFileBytes::Status::Read);
  const auto records = Thornquill::Data::ReadSaveBytes(read.bytes);
  const Thornquill::Data::SkillSaveData* skills = nullptr;
  const Thornquill::Data::CustomizationSaveData* look = nullptr;
  for (const auto& r : records) {
    if (auto* s = dynamic_cast<const Thornquill::Data::SkillSaveData*>(r.get())) skills = s;
    if (auto* c = dynamic_cast<const Thornquill::Data::CustomizationSaveData*>(r.get())) look = c;
  }
  ASSERT_NE(skills, nullptr);
  ASSERT_NE(look, nullptr);
  ASSERT_FALSE(skills->characters.empty());
  EXPECT_EQ(skills->characters[0]->Name(), "Zoë Лисичка-сестричка Рыс");
  EXPECT_EQ(skills->characters[0]->gender, SkillData::Gender::Male);
  EXPECT_FALSE(look->firstLaunch);
}

TEST(FirstLaunchScene, AGameStartedStraightIntoTheWorldDoesNotAsk) {
  testing_support::TempDir data;
  engine::Runtime rt;
  engine::LogCapture log;
  rt.Service<engine::render::Renderer>();
  Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  rt.Scenes().Load("game");
  rt.StepFrames(5);
  auto* screen = rt.Scenes().Active()->Find(kScreen);
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->ActiveInHierarchy());
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
}

}  // namespace
