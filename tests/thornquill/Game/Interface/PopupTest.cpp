// World-space popups with the game's own templates: what is listed as on screen is what is
// on screen, whatever time a popup is given.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Text3D.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Flow/Scenes.h"
#include "thornquill/Game/Interface/Popup.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Player/CharacterStats.h"

using Thornquill::Game::PopupController;

namespace {

// Each case starts with a fresh runtime, shows one popup and compares the list with the pool, then
// shows two more to see that the pool still hands out usable ones.
TEST(PopupControllerTest, OnlyPopupsOnScreenAreListed) {
  struct Case {
    const char* what;
    bool xp;
    // Either one above zero keeps a popup up: 0 with a hold of 0.5 is on screen, while 0 with 0,
    // or -1 with 0, is not.
    float time, freezeTime;
    bool onScreen;  // right after it is shown
  };
  const Case cases[] = {
      {"no time at all", false, 0.f, 0.f, false},     {"no time at all, experience", true, 0.f, 0.f, false},
      {"a negative time", false, -1.f, 0.f, false},   {"two seconds", false, 2.f, 0.f, true},
      {"no time but a hold", false, 0.f, 0.5f, true}, {"two seconds, experience", true, 2.f, 0.f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Runtime rt;
    Thornquill::Game::RegisterPopupTemplates(rt);
    auto& camera = rt.CreateObject("MainCamera");
    auto& popups = rt.CreateObject("Popups").AddComponent<PopupController>();
    popups.gameCamera = &camera;
    rt.StepFrames(1);
    // The two kinds come from different templates, so the free count has to be asked for the kind
    // that was shown.
    const char* kind = c.xp ? PopupController::kPopupXpTemplate : PopupController::kPopupTemplate;

    if (c.xp)
      popups.ShowXp({1.f, 2.f, 3.f}, "25", c.time, c.freezeTime);
    else
      popups.Show({1.f, 2.f, 3.f}, "+1", {1.f, 0.9f, 0.f, 1.f}, c.time, c.freezeTime);
    ASSERT_EQ(popups.popups.size(), c.onScreen ? 1u : 0u);
    // One popup of the kind is accounted for either way: on screen it is out and none are free,
    // while with a time of -1 it is already back, with one free and nothing listed.
    EXPECT_EQ(engine::Pool::Get().FreeCount(kind), c.onScreen ? 0 : 1);
    if (c.onScreen) {
      engine::SceneObject* shown = popups.popups[0].Get();
      ASSERT_NE(shown, nullptr);
      EXPECT_TRUE(shown->ActiveSelf());
      // Gone from the list exactly when it goes back to the pool.
      ASSERT_TRUE(rt.StepUntil([&] { return !shown->ActiveSelf(); }, 200));
      // No frame is stepped between the popup going inactive and this check, so its entry may not
      // linger even one frame.
      EXPECT_TRUE(popups.popups.empty());
      EXPECT_EQ(engine::Pool::Get().FreeCount(kind), 1);
    }
    // Whatever went back to the pool comes out again for the next popup, listed once.
    popups.Show({0.f, 0.f, 0.f}, "+2", {1.f, 1.f, 1.f, 1.f}, 2.f, 0.f);
    popups.ShowXp({0.f, 0.f, 0.f}, "5", 2.f, 0.f);
    // One of each kind. An entry left over from the case's first popup would make this three.
    ASSERT_EQ(popups.popups.size(), 2u);
    EXPECT_NE(popups.popups[0].Get(), popups.popups[1].Get());
    for (auto& p : popups.popups) EXPECT_TRUE(p->ActiveSelf());
  }
}

// The colour depends on whether the one hurt is the player that the game state holds, so that must
// be set before any damage is shown.
TEST(PopupControllerTest, DamageThePlayerTakesReadsRedAndDamageOnAnythingElseYellow) {
  engine::Runtime rt;
  Thornquill::Game::RegisterPopupTemplates(rt);
  auto& popups = rt.CreateObject("Popups").AddComponent<PopupController>();
  auto& hub = rt.CreateObject("GameState").AddComponent<Thornquill::Game::GameState>();
  auto& player = rt.CreateObject("Player").AddComponent<Thornquill::Game::CharacterStats>();
  auto& rat = rt.CreateObject("Rat").AddComponent<Thornquill::Game::CharacterStats>();
  hub.player = &player;
  rt.StepFrames(1);
  ASSERT_EQ(Thornquill::Game::GameState::instance.Get(), &hub);

  const struct {
    const char* who;
    Thornquill::Game::IDamageable* hurt;
    glm::vec4 color;
  } cases[] = {{"the player", &player, PopupController::kDamageTakenColor},
               {"a rat", &rat, PopupController::kDamageDealtColor},
               {"nobody known", nullptr, PopupController::kDamageDealtColor}};
  EXPECT_NE(PopupController::kDamageTakenColor, PopupController::kDamageDealtColor);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    popups.ShowDamage({0.f, 0.f, 0.f}, 2.5f, c.hurt);
    ASSERT_FALSE(popups.popups.empty());
    auto* text = popups.popups.back()->FindComponentInChildren<engine::ui::Text3D>(true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "2.5");
    EXPECT_EQ(glm::vec3(text->Color()), glm::vec3(c.color)) << "the alpha fades from the start";
  }
}

}  // namespace
