#pragma once
// ListenerList: what a widget calls when something happens to it (a click, a new value).
// Listeners are added at run time and can be removed one by one (by the token AddListener
// returned) or all at once; they run in the order they were added. A listener may add or
// remove listeners while the list runs (see engine::EventList for the exact rules).
#include <cstddef>
#include <functional>
#include <utility>

#include "engine/core/EventList.h"

namespace engine::ui {

template <class... Args>
class ListenerList {
 public:
  using Listener = std::function<void(Args...)>;

  EventToken AddListener(Listener listener) { return list_.Subscribe(std::move(listener)); }
  void RemoveListener(EventToken& token) { list_.Unsubscribe(token); }
  void RemoveAllListeners() { list_.Clear(); }
  // Replaces every listener by this one (a common pattern: "its listeners replaced by…").
  EventToken SetOnlyListener(Listener listener) {
    list_.Clear();
    return list_.Subscribe(std::move(listener));
  }
  std::size_t ListenerCount() const { return list_.Count(); }
  void Invoke(Args... args) { list_.Invoke(args...); }

 private:
  EventList<Args...> list_;
};

}  // namespace engine::ui
