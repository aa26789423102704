/*
 * Stores routines by slot index and pairs the index with a generation, so an id kept after its
 * routine ended cannot touch the slot's next user. A slot is either in use or listed in free_, and
 * the wait lists hold only such pairs, which are checked when their turn comes.
 */
#pragma once
// Keeps every running routine of a runtime and resumes them at their waits.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class SceneComponent;

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineId Start(SceneComponent* owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(SceneComponent& owner);
  void StopEverything();
  bool IsRunning(RoutineId id) const;
  // Still counts a routine that was asked to stop but has not yet reached its next wait.
  std::size_t RunningCount() const { return slots_.size() - free_.size(); }

  // Called by the waits.
  void Suspend(Routine::Handle h, WaitKind kind, double amount, std::function<bool()> condition);
  // Called by the frame loop.
  void ResumeAfterPhysicsStep(std::uint64_t physicsStep);
  void ResumeAfterFrame(std::uint64_t frame, float gameTime, double realTime);

 private:
  struct Slot {
    // The outermost coroutine, the one the slot owns and destroys; current is the one to resume,
    // which may be nested inside it.
    Routine::Handle root;
    Routine::Handle current;
    SceneComponent* owner = nullptr;
    std::uint32_t generation = 1;
    bool inUse = false;
    // True while the coroutine is on the call stack, when it must not be destroyed.
    bool running = false;
    bool stopRequested = false;
    WaitKind kind = WaitKind::None;
    std::uint64_t stamp = 0;  // frame or physics step in which it suspended
    double until = 0;
    std::function<bool()> condition;
  };
  struct Waiter {
    std::uint32_t slot;
    std::uint32_t generation;
  };
  // Stopping a routine leaves its waiter in the list; this test is what weeds it out.
  bool Waiting(const Waiter& w, WaitKind kind) const {
    const Slot& s = slots_[w.slot];
    return s.inUse && s.generation == w.generation && s.kind == kind && !s.stopRequested;
  }
  void Resume(std::uint32_t slot);
  void Free(std::uint32_t slot);

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<Waiter> frame_, physics_, timed_, real_, condition_;
  std::vector<Waiter> scratch_;
  std::uint64_t frame_now_ = 0;
  std::uint64_t physics_now_ = 0;
};

}  // namespace engine
