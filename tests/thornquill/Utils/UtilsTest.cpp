/*
 * Covers small helpers: a list that raises events, an enum stepper, clock text, a cooldown timer
 * and a delayed destroyer. The two time-based ones run in a runtime with a fixed frame time, so a
 * number of frames stands for an exact wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Utils/EnumGenerator.h"
#include "thornquill/Utils/ObservableList.h"
#include "thornquill/Utils/TimeDestroyer.h"
#include "thornquill/Utils/Timer.h"

namespace {
// Values are out of order and one is negative, so declaration order and numeric order differ.
enum class Abc { C = 7, A = -1, B = 3 };
}  // namespace

// The specialization stands outside the unnamed namespace because it must be declared in a
// namespace enclosing the template, and it has to precede the first use of EnumGenerator<Abc>.
template <>
struct Thornquill::Utils::EnumValues<Abc> {
  static constexpr std::array<Abc, 3> values{Abc::C, Abc::A, Abc::B};
};

namespace {

using Thornquill::Game::GameTime;

TEST(ObservableList, OnlyAddAndRemoveRaiseEvents) {
  Thornquill::Utils::ObservableList<int> list;
  int added = 0, removed = 0;
  list.Added.Subscribe([&] { ++added; });
  list.Removed.Subscribe([&] { ++removed; });
  list.Add(1);
  list.Add(2);
  list.Add(1);
  list.AddRange(std::vector<int>{5, 6});
  list.insert(list.begin(), 9);
  // Three from Add; AddRange and insert change the list without an event.
  EXPECT_EQ(added, 2 + 1);
  list.Remove(1);  // the first occurrence only
  EXPECT_EQ(list, (std::vector<int>{9, 2, 1, 5, 6}));
  list.Remove(42);  // absent: still raises
  EXPECT_EQ(removed, 2);
  list.clear();
  EXPECT_EQ(removed, 2);
}

TEST(EnumGenerator, StepsInAscendingNumericOrderRoundAndRound) {
  Thornquill::Utils::EnumGenerator<Abc> gen;
  std::vector<Abc> got;
  for (int i = 0; i < 5; ++i) got.push_back(gen.GetNext());
  EXPECT_EQ(got, (std::vector<Abc>{Abc::A, Abc::B, Abc::C, Abc::A, Abc::B}));
  EXPECT_EQ(gen.GetEnumValues(), (std::vector<Abc>{Abc::A, Abc::B, Abc::C}));
}

TEST(GameTime, PrintsMinutesAndPaddedSeconds) {
  // Seconds are cut off, not rounded: 59.9 stays 0:59. Negative times print as zero. Huge ones are
  // capped at 2147483520, the largest float below 2^31, which is exactly 35791392 minutes.
  const std::pair<float, const char*> cases[] = {
      {59.9f, "0:59"},  {60.f, "1:00"}, {0.f, "0:00"},   {3600.f, "60:00"},      {125.7f, "2:05"},
      {600.f, "10:00"}, {9.f, "0:09"},  {-5.5f, "0:00"}, {1e20f, "35791392:00"},
  };
  for (auto& [sec, text] : cases) EXPECT_EQ(GameTime(sec).ToString(), text) << sec;
  EXPECT_EQ(GameTime(125.7f).Minutes(), 2);
  EXPECT_EQ(GameTime(125.7f).Seconds(), 5);
}

TEST(Timer, ReadyOnceTheCooldownHasPassed) {
  engine::Runtime rt;
  // Half a second is exact in binary, so four frames add up to exactly 2 s and the boundary itself
  // can be tested.
  rt.SetFixedFrameTime(0.5f);
  auto& t = rt.CreateObject("t").AddComponent<Thornquill::Utils::Timer>();
  t.SetCooldown(2.f);
  rt.StepFrames(3);
  EXPECT_FALSE(t.Ready());
  rt.StepFrames(1);
  EXPECT_TRUE(t.Ready()) << "exactly 2 seconds is ready";
  t.SetCooldown(1.f);
  EXPECT_FALSE(t.Ready()) << "a new cooldown starts a full wait";
  rt.StepFrames(2);
  EXPECT_TRUE(t.Ready());
  t.Reset();
  EXPECT_FALSE(t.Ready());
}

TEST(TimeDestroyer, DestroysAfterItsTimeCountingFromEachEnable) {
  engine::Runtime rt;
  rt.SetFixedFrameTime(0.1f);
  auto& now = rt.CreateObject("now");
  // The object is switched off first so that destroyTime is set before enabling starts the wait.
  now.SetActive(false);
  now.AddComponent<Thornquill::Utils::TimeDestroyer>().destroyTime = 0.f;
  engine::Ref<engine::SceneObject> rnow(&now);
  now.SetActive(true);
  EXPECT_TRUE(rnow);
  rt.StepFrames(1);
  EXPECT_FALSE(rnow) << "zero seconds: gone on the frame after it is enabled";

  auto& later = rt.CreateObject("later");
  later.SetActive(false);
  later.AddComponent<Thornquill::Utils::TimeDestroyer>().destroyTime = 0.5f;
  engine::Ref<engine::SceneObject> rlater(&later);
  later.SetActive(true);
  rt.StepFrames(3);
  later.SetActive(false);  // stops the wait
  rt.StepFrames(10);
  EXPECT_TRUE(rlater);
  later.SetActive(true);  // a full wait again
  // The wait is five frames of 0.1 s. Had the three frames before the pause counted, the object
  // would already be gone after two of these.
  rt.StepFrames(4);
  EXPECT_TRUE(rlater);
  rt.StepFrames(1);
  EXPECT_FALSE(rlater);
}

}  // namespace
