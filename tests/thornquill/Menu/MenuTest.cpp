/*
 * Builds a small menu scene in code and follows two paths through it: opening and closing the
 * settings panel, and pressing play until the loader has replaced the menu with the game scene.
 * The fixture registers both scenes with its runtime and loads the menu, whose builder fills in
 * the widget pointers that the tests click and read. These widgets go away with the menu scene, so
 * a raw pointer is good only until the game scene takes over.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "thornquill/Data/Levels/SceneLoader.h"
#include "thornquill/Menu/Menu.h"
#include "thornquill/Utils/UiBuild.h"

using Thornquill::Data::Levels::SceneLoader;
namespace ub = Thornquill::Utils;

namespace {

// A menu like the real one: a loader with its loading screen, play and settings buttons.
struct MenuFixture {
  engine::Runtime rt;
  SceneLoader* loader = nullptr;
  engine::ui::Image* bar = nullptr;
  engine::ui::Button *play = nullptr, *settings = nullptr, *close = nullptr;
  engine::SceneObject* loading = nullptr;
  engine::SceneObject* panel = nullptr;
  std::vector<float> fills;

  MenuFixture() {
    engine::SceneDefinition game{"game", {}};
    // Loading has several stages, so the bar can be read at more than one value before the menu is
    // replaced.
    for (int i = 0; i < 4; ++i) game.stages.push_back({"part", [](engine::Scene& s) { s.CreateObject("part"); }});
    rt.Scenes().Register(std::move(game));
    rt.Scenes().Register("menu", [this](engine::Scene& s) {
      auto& canvas = ub::MakeCanvas(s, "Canvas");
      play = &ub::MakeButton(canvas, "Play", {}, "Play");
      settings = &ub::MakeButton(canvas, "Settings", {}, "Settings");
      panel = &ub::MakePanel(canvas, "SettingsPanel", {}).Owner();
      close = &ub::MakeButton(*panel, "Close", {}, "Close");
      panel->SetActive(false);
      loading = &ub::MakePanel(canvas, "Loading", {}).Owner();
      bar = &ub::MakeBar(*loading, "Progress", {});
      loading->SetActive(false);
      auto& obj = s.CreateObject("Menu");
      loader = &obj.AddComponent<SceneLoader>();
      loader->loading = loading;
      loader->loadingProgress = bar;
      auto& menu = obj.AddComponent<Thornquill::Menu::Menu>();
      menu.playButton = play;
      menu.settings = settings;
      menu.closeSettings = close;
      menu.settingsObject = panel;
      menu.loader = loader;
    });
    rt.Scenes().Load("menu");
  }
};

TEST(Menu, StartsUnpausedAndSettingsOpenAndClose) {
  MenuFixture f;
  engine::Time::SetTimeScale(0.f);  // as if we came from a paused game
  f.rt.StepFrames(1);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_TRUE(f.settings->Click());
  EXPECT_TRUE(f.panel->ActiveSelf());
  EXPECT_TRUE(f.close->Click());
  EXPECT_FALSE(f.panel->ActiveSelf());
}

TEST(Menu, PlayLoadsTheWorldBehindAGrowingProgressBar) {
  MenuFixture f;
  f.rt.StepFrames(1);
  // The Ref turns false once the image is destroyed, where the raw f.bar would dangle; that is
  // also how the loop notices the scene change.
  engine::Ref<engine::ui::Image> bar(f.bar);
  EXPECT_TRUE(f.play->Click());
  EXPECT_TRUE(f.loading->ActiveSelf());
  std::vector<float> fills;
  for (int i = 0; i < 20 && bar; ++i) {
    f.rt.StepFrames(1);
    // Checked again because the frame just stepped may have destroyed the image.
    if (bar) fills.push_back(bar->FillAmount());
  }
  EXPECT_FALSE(bar) << "the loading screen goes with the old scene";
  ASSERT_GE(fills.size(), 3u);
  for (std::size_t i = 1; i < fills.size(); ++i) EXPECT_GE(fills[i], fills[i - 1]);
  EXPECT_GT(fills.back(), 0.5f);
  ASSERT_NE(f.rt.Scenes().Active(), nullptr);
  EXPECT_EQ(f.rt.Scenes().Active()->Name(), "game");
}

}  // namespace
