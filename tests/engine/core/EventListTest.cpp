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
    e.Unsubscribe(ta);                              // itself
    e.Unsubscribe(tc);                              // one that comes later in this very call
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

TEST(EventList, AStaleTokenNeverRemovesASubscriberAfterAMove) {
  std::vector<std::string> calls;
  auto record = [&](const char* name) { return [&calls, name] { calls.push_back(name); }; };
  // A list that has handed out three tokens is replaced by one that handed out one.
  engine::EventList<> list;
  std::vector<engine::EventToken> stale;
  for (int i = 0; i < 3; ++i) stale.push_back(list.Subscribe(record("old")));
  engine::EventList<> other;
  other.Subscribe(record("moved"));
  list = std::move(other);
  list.Subscribe(record("new1"));
  list.Subscribe(record("new2"));
  // Those three subscriptions went with the replaced list: their tokens match nothing now.
  for (auto& t : stale) list.Unsubscribe(t);
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"moved", "new1", "new2"}));

  // The list moved from counts on as well: a token it gave out before the move (now
  // naming a subscription of the new owner) never matches what it is given later.
  calls.clear();
  engine::EventList<> source;
  engine::EventToken before = source.Subscribe(record("carried"));
  engine::EventList<> target(std::move(source));
  source.Subscribe(record("later"));
  source.Unsubscribe(before);
  source.Invoke();
  target.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"later", "carried"}));
  EXPECT_EQ(target.Count(), 1u);
}
