// A damaged content file met while a scene loads in the frame loop (the menu's Play button
// loads the world) ends the run with the message and exit code 2, as at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/Session.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"

namespace fs = std::filesystem;

namespace {

// The game's menu, booted on a copy of the content whose town file is damaged. The town is
// read when the world scene is built, not at start-up, so the menu comes up and Play meets it.
class DamagedTown : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy(THORNQUILL_CONTENT_DIR, content, fs::copy_options::recursive);
    testing_support::WriteText(content / "world.json", R"({"size": "large"})");
    Thornquill::Game::LoadAssets(THORNQUILL_CONTENT_DIR);
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {content, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("menu");
    rt.StepFrames(3);
  }
  void PressPlay() {
    auto* play = rt.Scenes().Active()->Find("MenuCanvas/PlayButton");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->FindComponent<engine::ui::Button>()->Click());
  }

  testing_support::TempDir dir;
  const fs::path content = dir / "content";
  engine::Runtime rt;
};

}  // namespace

TEST_F(DamagedTown, ADamagedFileMetByASceneLoadInTheFrameLoopExitsWith2) {
  PressPlay();

  std::ostringstream err;
  int frames = 0;
  const int code = Thornquill::App::ExitOnContentError(err, [&] {
    for (; frames < 600 && !rt.QuitRequested(); ++frames) rt.StepFrames(1);
    return 0;
  });
  EXPECT_EQ(code, 2);
  EXPECT_LT(frames, 600);  // it stopped at the load
  EXPECT_EQ(err.str().rfind("thornquill: the game's content is damaged: ", 0), 0u) << err.str();
  EXPECT_NE(err.str().find("world.json"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("size"), std::string::npos) << err.str();
}

// In a window the player is not thrown out: the same damaged town brings the game back to the
// main menu, which says what is wrong, and the game plays on from there.
TEST_F(DamagedTown, InAWindowADamagedFileMetByASceneLoadGoesBackToTheMenuWithTheMessage) {
  PressPlay();

  std::ostringstream err;
  int frames = 0;
  const int code = Thornquill::App::ReturnToMenuOnContentError(rt, err, [&] {
    for (; frames < 240 && !rt.QuitRequested(); ++frames) rt.StepFrames(1);
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(frames, 240) << "the game played on after the error";
  EXPECT_NE(err.str().find("world.json"), std::string::npos) << err.str();
  ASSERT_NE(rt.Scenes().Active(), nullptr);
  EXPECT_EQ(rt.Scenes().Active()->Name(), "menu");
  auto* shown = rt.Scenes().Active()->Find("MenuCanvas/ContentProblem");
  ASSERT_NE(shown, nullptr) << "the menu says what went wrong";
  const std::string text = shown->FindComponent<engine::ui::Text>()->GetText();
  EXPECT_NE(text.find("world.json"), std::string::npos) << text;
  EXPECT_NE(text.find("size"), std::string::npos) << text;
  // And again: the menu still works, and the same fault brings the player back once more.
  PressPlay();
  std::ostringstream again;
  EXPECT_EQ(Thornquill::App::ReturnToMenuOnContentError(rt, again,
                                                        [&] {
                                                          rt.StepFrames(120);
                                                          return 0;
                                                        }),
            0);
  EXPECT_NE(again.str().find("world.json"), std::string::npos) << again.str();
  EXPECT_EQ(rt.Scenes().Active()->Name(), "menu");
}
