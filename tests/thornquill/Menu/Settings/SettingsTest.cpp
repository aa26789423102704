/*
 * Drives the sound and graphics settings through their two buttons and checks that the preference
 * store, the running engine and the label agree. A test writes its preferences first, then adds
 * the component and steps one frame, and only then looks at the label or presses a button.
 * Preferences, master volume and quality levels are reached through static access, so they are
 * shared by the tests. The fixture reloads the preferences around each test, while the quality
 * tests install their own backend with a known starting level.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"
#include "thornquill/Menu/Settings/GraphicSettingsController.h"
#include "thornquill/Menu/Settings/QualityLevels.h"
#include "thornquill/Menu/Settings/SoundSettings.h"
#include "thornquill/Menu/Settings/StoredSettings.h"

using namespace Thornquill::Menu::Settings;

namespace {

// The label and the two buttons the settings components work on, plus a small English text file.
// Its texts differ from the state names, as "Low" reads "Fast", so a label check also proves that
// the name went through localization.
struct Menu {
  testing_support::TempDir dir;
  engine::Runtime rt;
  engine::ui::Text* text = nullptr;
  engine::ui::Button* right = nullptr;
  engine::ui::Button* left = nullptr;
  engine::SceneObject* obj = nullptr;

  Menu() {
    // A test that expects nothing stored depends on this, since values set by an earlier test live
    // in the same static store.
    engine::PrefsStore::Reload();
    testing_support::WriteText(dir / "en.json", R"({"language": "en", "font": "Serif", "texts":
      {"On": "Sound on", "Off": "Sound off", "Low": "Fast", "Medium": "Balanced", "High": "Pretty"}})");
    rt.AddService<engine::Localization>(dir.Path());
    obj = &rt.CreateObject("settings");
    text = &obj->CreateChild("text").AddComponent<engine::ui::Text>();
    // Both buttons are built alike and stored through pointers to the members, so the order of the
    // list decides which child is the right one.
    for (auto** b : {&right, &left}) {
      auto& o = obj->CreateChild("button");
      o.AddComponent<engine::ui::RectNode>();
      *b = &o.AddComponent<engine::ui::Button>();
    }
  }
  ~Menu() { engine::PrefsStore::Reload(); }
  template <class T>
  T& Add() {
    // The buttons are wired before the caller steps a frame. The label is left to the caller,
    // because the two components name that field differently.
    auto& c = obj->AddComponent<T>();
    c.moveRightButton = right;
    c.moveLeftButton = left;
    return c;
  }
};

TEST(SoundSettings, StartingWithSoundOffIsSilentAndOnePressTurnsItOn) {
  Menu m;
  engine::PrefsStore::SetString("sndState", "Off");
  auto& s = m.Add<SoundSettings>();
  s.textCurrentState = m.text;
  m.rt.StepFrames(1);
  EXPECT_EQ(engine::audio::AudioSystem::Get().MasterVolume(), 0.f);
  EXPECT_EQ(m.text->GetText(), "Sound off");
  EXPECT_EQ(m.text->GetFont().name, "Serif");
  m.right->Click();
  EXPECT_EQ(engine::PrefsStore::GetString("sndState"), "On");
  EXPECT_EQ(engine::audio::AudioSystem::Get().MasterVolume(), 1.f);
  EXPECT_EQ(m.text->GetText(), "Sound on");
  m.left->Click();
  EXPECT_EQ(engine::PrefsStore::GetString("sndState"), "Off");
  EXPECT_EQ(engine::audio::AudioSystem::Get().MasterVolume(), 0.f);
}

TEST(SoundSettings, WithNothingStoredSoundIsOnAndTheFirstPressTurnsItOff) {
  Menu m;
  auto& s = m.Add<SoundSettings>();
  s.textCurrentState = m.text;
  m.rt.StepFrames(1);
  EXPECT_EQ(m.text->GetText(), "Sound on");
  // With two states both directions toggle: here the left button turns the sound off, in the test
  // above the right one turned it on.
  m.left->Click();
  EXPECT_EQ(engine::PrefsStore::GetString("sndState"), "Off");
  EXPECT_EQ(m.text->GetText(), "Sound off");
}

TEST(SoundSettings, ADamagedStoredValueReadsAsOnWithAWarning) {
  Menu m;
  // Differs from "Off" in its first letter and its trailing space, so an exact comparison must
  // reject it.
  engine::PrefsStore::SetString("sndState", "off ");
  engine::LogCapture log;
  EXPECT_EQ(SoundSettings::CurrentSoundState(), SoundState::On);
  EXPECT_TRUE(log.Contains("neither \"On\" nor \"Off\""));
  ApplyStoredSettings();
  EXPECT_EQ(engine::audio::AudioSystem::Get().MasterVolume(), 1.f);
}

TEST(GraphicSettings, TheButtonsWrapRoundTheLevelsAndStoreTheChoice) {
  Menu m;
  auto& levels = QualityLevels::Get();
  levels.SetBackend(std::make_unique<NamedQualityLevels>(std::vector<std::string>{"Low", "Medium", "High"}, 1));
  // The stored index 2 differs from the backend's 1, so the check after the first frame shows that
  // the stored value wins. From there right wraps 2 to 0, left wraps 0 back to 2, and left again
  // gives 1.
  engine::PrefsStore::SetInt("indQual", 2);
  auto& g = m.Add<GraphicSettingsController>();
  g.textCurrentQuailty = m.text;
  m.rt.StepFrames(1);
  EXPECT_EQ(levels.CurrentIndex(), 2);
  EXPECT_EQ(m.text->GetText(), "Pretty");
  m.right->Click();
  EXPECT_EQ(levels.CurrentIndex(), 0);
  EXPECT_EQ(engine::PrefsStore::GetInt("indQual"), 0);
  EXPECT_EQ(m.text->GetText(), "Fast");
  m.left->Click();
  EXPECT_EQ(levels.CurrentIndex(), 2);
  EXPECT_EQ(engine::PrefsStore::GetInt("indQual"), 2);
  m.left->Click();
  EXPECT_EQ(levels.CurrentIndex(), 1);
  EXPECT_EQ(m.text->GetText(), "Balanced");
}

TEST(GraphicSettings, TheFirstOpeningKeepsTheLevelTheGameRunsAt) {
  Menu m;
  auto& levels = QualityLevels::Get();
  levels.SetBackend(std::make_unique<NamedQualityLevels>(std::vector<std::string>{"Low", "Medium", "High"}, 1));
  EXPECT_EQ(GraphicSettingsController::IndexCurrentQuality(), 1);
  ApplyStoredSettings();  // nothing stored: the engine's level holds
  EXPECT_EQ(levels.CurrentIndex(), 1);
  auto& g = m.Add<GraphicSettingsController>();
  g.textCurrentQuailty = m.text;
  m.rt.StepFrames(1);
  // The default of -1 tells a missing value from a stored one: reading 1 proves that opening the
  // menu wrote the current level.
  EXPECT_EQ(engine::PrefsStore::GetInt("indQual", -1), 1);
  EXPECT_EQ(levels.CurrentIndex(), 1);
  EXPECT_EQ(m.text->GetText(), "Balanced");
  m.right->Click();
  EXPECT_EQ(levels.CurrentIndex(), 2);
  EXPECT_EQ(engine::PrefsStore::GetInt("indQual"), 2);
}

TEST(StoredSettings, TheStoredQualityIsAppliedAtGameStart) {
  Menu m;
  auto& levels = QualityLevels::Get();
  // The backend starts at 2 and the store holds 0, so reaching 0 without any settings component in
  // the scene can only come from ApplyStoredSettings.
  levels.SetBackend(std::make_unique<NamedQualityLevels>(std::vector<std::string>{"Low", "Medium", "High"}, 2));
  engine::PrefsStore::SetInt("indQual", 0);
  engine::PrefsStore::SetString("sndState", "Off");
  ApplyStoredSettings();
  EXPECT_EQ(levels.CurrentIndex(), 0);
  EXPECT_EQ(engine::audio::AudioSystem::Get().MasterVolume(), 0.f);
}

}  // namespace
