/*
 * Exercises the GameData hub, the MoneyData wallet and the label that shows the wallet's gold. A
 * hub added to an object becomes GameData::Instance(), and code that needs the wallet reaches it
 * through the hub's moneyData pointer. Writes to the wallet raise events, and a refreshed label
 * follows them without another frame. The label test therefore sets up hub, wallet pointer and
 * text reference before the first StepFrames call.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/ui/Text.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/MoneyTextRefresh.h"

using Thornquill::Data::GameData;
using Thornquill::Data::MoneyData;

namespace {

// Records whether OnCreate ran, which shows if a component added after the hub was started.
class Probe : public engine::SceneComponent {
 public:
  bool created = false;

 protected:
  void OnCreate() override { created = true; }
};

TEST(GameDataHub, ADuplicateHubIsSwitchedOffAtOnceAndTheFirstStays) {
  engine::Runtime rt;
  MoneyData wallet;
  auto& first = rt.CreateObject("GameData");
  auto& hub = first.AddComponent<GameData>();
  hub.moneyData = &wallet;
  EXPECT_EQ(GameData::Instance(), &hub);

  engine::Ref<engine::SceneObject> dup;
  Probe* probe = nullptr;
  {
    engine::Runtime::DeferScope scope(rt);  // as a scene builder makes it
    auto& second = rt.CreateObject("GameData");
    second.AddComponent<GameData>();
    probe = &second.AddComponent<Probe>();
    // Held as a Ref because the object is gone after the next frame; the Ref then tests false,
    // where a raw pointer would dangle.
    dup = engine::Ref<engine::SceneObject>(&second);
  }
  EXPECT_FALSE(probe->created) << "nothing else on the duplicate runs";
  EXPECT_FALSE(dup->ActiveSelf());
  // The duplicate is inactive at once but is removed by this step.
  rt.StepFrames(1);
  EXPECT_FALSE(dup);
  EXPECT_EQ(GameData::Instance(), &hub);
  EXPECT_EQ(GameData::Instance()->moneyData, &wallet);

  // The hub survives a scene load; once its object is gone the next hub takes over.
  rt.Scenes().Register("empty", [](engine::Scene&) {});
  rt.Scenes().Load("empty");
  EXPECT_EQ(GameData::Instance(), &hub);
  engine::DestroyImmediate(first);
  EXPECT_EQ(GameData::Instance(), nullptr);
  auto& next = rt.CreateObject("GameData").AddComponent<GameData>();
  EXPECT_EQ(GameData::Instance(), &next);
}

TEST(Wallet, EveryWriteRaisesItsEventAndNothingIsClamped) {
  MoneyData w;
  int money = 0, food = 0;
  w.MoneyChanged.Subscribe([&] { ++money; });
  w.FoodChanged.Subscribe([&] { ++food; });
  w.SetMoney(0);  // the value it already holds
  EXPECT_EQ(money, 1);
  w.SetMoney(-25);
  EXPECT_EQ(w.Money(), -25);
  EXPECT_EQ(money, 2);
  w.SetFood(3);
  EXPECT_EQ(food, 1);
  EXPECT_EQ(money, 2);
}

TEST(MoneyTextRefresh, ShowsGoldFromTheFirstFrameUntilDestroyed) {
  engine::Runtime rt;
  MoneyData wallet;
  wallet.money = 1234567;
  rt.CreateObject("GameData").AddComponent<GameData>().moneyData = &wallet;
  auto& label = rt.CreateObject("label");
  auto& text = label.AddComponent<engine::ui::Text>();
  auto& refresh = label.AddComponent<Thornquill::Data::MoneyTextRefresh>();
  refresh.moneyText = engine::Ref<engine::ui::Text>(&text);
  EXPECT_EQ(text.GetText(), "");
  rt.StepFrames(1);
  EXPECT_EQ(text.GetText(), "1234567");
  // The text is checked with no frame in between, so the change must arrive through the event.
  wallet.SetMoney(-3);
  EXPECT_EQ(text.GetText(), "-3");
  engine::DestroyImmediate(label);
  wallet.SetMoney(10);  // no listener left behind on a dead text
  EXPECT_EQ(wallet.MoneyChanged.Count(), 0u);
}

}  // namespace
