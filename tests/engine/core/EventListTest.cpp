#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EventList.h"

TEST(EventList, CallsInSubscriptionOrderAndEmptyInvokeIsHarmless) {
  engine::EventList<int> e;
  e.Invoke(1);
  std::vector<std::string> calls;
  e.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
  e.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  e.Invoke(7);
  EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7"}));
}

TEST(EventList, SubscribeAndUnsubscribeDuringACall) {
  engine::EventList<> e;
  std::vector<std::string> calls;
  engine::EventToken tb, tc, ta;
  ta = e.Subscribe([&] {
    calls.push_back("a");
    e.Unsubscribe(ta);   // itself
    e.Unsubscribe(tc);   // one that comes later in this very call
    e.Subscribe([&] { calls.push_back("late"); });  // waits for the next call
  });
  tb = e.Subscribe([&] { calls.push_back("b"); });
  tc = e.Subscribe([&] { calls.push_back("c"); });
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  calls.clear();
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "late"}));
  EXPECT_EQ(e.Count(), 2u);
  e.Unsubscribe(ta);  // already gone: ignored
  EXPECT_FALSE(ta);
}

TEST(EventList, CopiesCarryNoSubscribers) {
  engine::EventList<> e;
  int n = 0;
  e.Subscribe([&] { ++n; });
  engine::EventList<> copy = e;
  copy.Invoke();
  EXPECT_EQ(n, 0);
  e.Invoke();
  EXPECT_EQ(n, 1);
}
