#pragma once
// Routines: resumable sequences written as C++20 coroutines and started from a component.
//
//   engine::Routine Blink(Light& l) {
//     for (;;) { l.Toggle(); co_await engine::WaitSeconds(0.5f); }
//   }
//   StartRoutine(Blink(light));
//
// A routine runs at once until its first wait. Waits: game seconds (stop while the time
// scale is 0), real seconds, the next frame, the next physics step, a condition; a routine
// may also co_await another routine, which then runs to its end first. Stopping, disabling
// or destroying the component stops its routines at their current wait.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class RoutineScheduler;

struct RoutineId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(RoutineId, RoutineId) = default;
};

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    std::uint32_t slot = 0;
    std::coroutine_handle<> continuation;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto c = h.promise().continuation;
        return c ? c : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  bool Valid() const { return static_cast<bool>(h_); }
  Handle Release() { return std::exchange(h_, {}); }

  // Awaiting a routine runs it inside the awaiting one.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
      child.promise().scheduler = parent.promise().scheduler;
      child.promise().slot = parent.promise().slot;
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() & noexcept { return Awaiter{h_}; }
  Awaiter operator co_await() && noexcept { return Awaiter{h_}; }

 private:
  Handle h_;
};

enum class WaitKind : std::uint8_t { None, Frame, PhysicsStep, GameSeconds, RealSeconds, Condition };

namespace detail {
void SuspendRoutine(Routine::Handle h, WaitKind kind, double amount, std::function<bool()> condition);
}

struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};

// Waits `seconds` of game time (scaled: no progress while paused). Zero or less waits one frame.
struct WaitSeconds : WaitBase {
  explicit WaitSeconds(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Routine::Handle h) { detail::SuspendRoutine(h, WaitKind::GameSeconds, seconds, {}); }
};

// Waits `seconds` of real time, whatever the time scale.
struct WaitRealSeconds : WaitBase {
  explicit WaitRealSeconds(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Routine::Handle h) { detail::SuspendRoutine(h, WaitKind::RealSeconds, seconds, {}); }
};

// Resumes in the next frame, after the per-frame callbacks.
struct NextFrame : WaitBase {
  void await_suspend(Routine::Handle h) { detail::SuspendRoutine(h, WaitKind::Frame, 0, {}); }
};

// Resumes right after the next physics step.
struct NextPhysicsStep : WaitBase {
  void await_suspend(Routine::Handle h) { detail::SuspendRoutine(h, WaitKind::PhysicsStep, 0, {}); }
};

// Resumes in the first frame (checked after the per-frame callbacks) in which the condition
// holds; the condition is first checked in the next frame.
struct WaitUntil : WaitBase {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  void await_suspend(Routine::Handle h) { detail::SuspendRoutine(h, WaitKind::Condition, 0, std::move(condition)); }
};

struct WaitWhile : WaitBase {
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  void await_suspend(Routine::Handle h) {
    detail::SuspendRoutine(h, WaitKind::Condition, 0, [c = std::move(condition)] { return !c(); });
  }
};

}  // namespace engine
