#pragma once
// A list of callbacks invoked in subscription order. Invoking an empty list does nothing.
// A handler may subscribe or unsubscribe (itself or others) while the list is being invoked:
// handlers added during a call first run on the next call; a handler removed during a call
// is not called any more, not even later in the same call.
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// Shared by every event list of every type: an id is handed out once per process.
inline std::atomic<std::uint64_t> nextEventTokenId{1};
}  // namespace detail

// Returned by Subscribe; hand it back to Unsubscribe. Zero is "no subscription".
struct EventToken {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(EventToken, EventToken) = default;
};

template <class... Args>
class EventList {
 public:
  using Handler = std::function<void(Args...)>;

  EventList() = default;
  // Copying an event list copies no subscribers: a copied asset starts with no listeners.
  EventList(const EventList&) {}
  EventList& operator=(const EventList&) { return *this; }
  // Moving carries the subscribers over; their tokens stay valid with the new owner. Token
  // ids are unique in the whole process (not per list), so a token left over from a list
  // that was moved into or out of never matches a newer subscriber.
  EventList(EventList&& o) noexcept : entries_(std::move(o.entries_)), dirty_(o.dirty_) {
    o.entries_.clear();
    o.dirty_ = false;
  }
  EventList& operator=(EventList&& o) noexcept {
    if (this == &o) return *this;
    entries_ = std::move(o.entries_);
    dirty_ = o.dirty_;
    o.entries_.clear();
    o.dirty_ = false;
    return *this;
  }

  EventToken Subscribe(Handler handler) {
    EventToken token{NextTokenId()};
    entries_.push_back({token.id, std::move(handler)});
    return token;
  }

  // Removes the subscription; an unknown or already removed token is ignored.
  void Unsubscribe(EventToken& token) {
    if (!token) return;
    for (auto& e : entries_) {
      if (e.id == token.id) {
        e.id = 0;
        e.handler = nullptr;
        dirty_ = true;
        break;
      }
    }
    token = {};
    if (depth_ == 0) Compact();
  }

  void Invoke(Args... args) {
    if (entries_.empty()) return;
    ++depth_;
    const std::size_t n = entries_.size();  // handlers added now wait for the next call
    for (std::size_t i = 0; i < n; ++i) {
      if (entries_[i].id == 0) continue;
      // Copy: the handler may unsubscribe itself (which clears the stored function).
      Handler h = entries_[i].handler;
      h(args...);
    }
    if (--depth_ == 0 && dirty_) Compact();
  }

  void Clear() {
    for (auto& e : entries_) {
      e.id = 0;
      e.handler = nullptr;
    }
    dirty_ = true;
    if (depth_ == 0) Compact();
  }

  std::size_t Count() const {
    std::size_t n = 0;
    for (auto& e : entries_) n += e.id != 0;
    return n;
  }
  bool Empty() const { return Count() == 0; }

 private:
  struct Entry {
    std::uint64_t id;
    Handler handler;
  };
  void Compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
    dirty_ = false;
  }

  static std::uint64_t NextTokenId() { return detail::nextEventTokenId.fetch_add(1, std::memory_order_relaxed); }

  std::vector<Entry> entries_;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace engine
