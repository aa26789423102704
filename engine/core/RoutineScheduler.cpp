/*
 * Runs coroutines in reusable slots. Start places a routine in a slot and runs it at once to its
 * first wait; the wait reaches Suspend, which records where to continue and adds a Waiter to the
 * list for that kind of wait. The frame loop then calls the ResumeAfter functions, which resume
 * what is due and keep the rest. Free ends a routine and raises the slot's generation, which makes
 * old ids and waiters stale. The resume passes share scratch_, so a routine must not start another
 * pass.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/Time.h"

namespace engine {

// The error ends only the routine that threw: one that was awaiting it continues as if it had
// finished normally.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("A routine stopped on an error: {}", e.what());
  } catch (...) {
    Log::Error("A routine stopped on an unknown error");
  }
}

namespace detail {
void SuspendRoutine(Routine::Handle h, WaitKind kind, double amount, std::function<bool()> condition) {
  auto* s = h.promise().scheduler;
  // Start sets the scheduler on the root and co_await hands it down to children, so null means
  // that the chain never went through Start.
  if (!s) {
    Log::Error("A routine waited without being started through StartRoutine");
    return;
  }
  s->Suspend(h, kind, amount, std::move(condition));
}
}  // namespace detail

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineId RoutineScheduler::Start(SceneComponent* owner, Routine routine) {
  if (!routine.Valid()) return {};
  std::uint32_t idx;
  if (!free_.empty()) {
    idx = free_.back();
    free_.pop_back();
  } else {
    idx = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[idx];
  s.root = routine.Release();
  s.current = s.root;
  s.owner = owner;
  s.inUse = true;
  s.running = false;
  s.stopRequested = false;
  s.kind = WaitKind::None;
  s.root.promise().scheduler = this;
  s.root.promise().slot = idx;
  // Taken before Resume: the routine may finish in its first run, and Free then raises the
  // generation, so the returned id correctly reads as not running.
  const RoutineId id{idx, s.generation};
  if (owner) owner->routines_.push_back(id);
  Resume(idx);
  return id;
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  if (!id || id.slot >= slots_.size()) return false;
  const Slot& s = slots_[id.slot];
  return s.inUse && s.generation == id.generation && !s.stopRequested;
}

void RoutineScheduler::Stop(RoutineId id) {
  if (!IsRunning(id)) return;
  Slot& s = slots_[id.slot];
  if (s.running)
    s.stopRequested = true;  // it is on the stack right now: stop it at its next wait
  else
    Free(id.slot);
}

void RoutineScheduler::StopAll(SceneComponent& owner) {
  const auto ids = owner.routines_;  // Stop edits the owner's list
  for (auto id : ids) Stop(id);
}

void RoutineScheduler::StopEverything() {
  for (std::uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].inUse) {
      if (slots_[i].running)
        slots_[i].stopRequested = true;
      else
        Free(i);
    }
}

void RoutineScheduler::Suspend(Routine::Handle h, WaitKind kind, double amount, std::function<bool()> condition) {
  const std::uint32_t idx = h.promise().slot;
  Slot& s = slots_[idx];
  // This may be a nested routine rather than the root; resuming has to continue at the innermost
  // one.
  s.current = h;
  s.kind = kind;
  const Waiter w{idx, s.generation};
  switch (kind) {
    case WaitKind::Frame:
      s.stamp = Time::FrameCount();
      frame_.push_back(w);
      break;
    case WaitKind::PhysicsStep:
      s.stamp = Runtime::Current().PhysicsStepCount();
      physics_.push_back(w);
      break;
    case WaitKind::GameSeconds:
      s.stamp = Time::FrameCount();
      s.until = static_cast<double>(Time::GameTime()) + amount;
      timed_.push_back(w);
      break;
    case WaitKind::RealSeconds:
      s.stamp = Time::FrameCount();
      s.until = Time::RealTimeSinceStart() + amount;
      real_.push_back(w);
      break;
    case WaitKind::Condition:
      s.stamp = Time::FrameCount();
      s.condition = std::move(condition);
      condition_.push_back(w);
      break;
    case WaitKind::None:
      break;
  }
}

void RoutineScheduler::Resume(std::uint32_t idx) {
  {
    Slot& s = slots_[idx];
    s.running = true;
    s.kind = WaitKind::None;
    s.condition = nullptr;
  }
  Routine::Handle h = slots_[idx].current;
  h.resume();
  Slot& s = slots_[idx];  // the vector may have grown while the routine ran
  s.running = false;
  // A nested routine that ends continues its parent within the same resume, so only the root tells
  // whether all is done.
  if (s.root.done() || s.stopRequested) Free(idx);
}

void RoutineScheduler::Free(std::uint32_t idx) {
  Slot& s = slots_[idx];
  if (!s.inUse) return;
  // The slot is emptied before the coroutine is destroyed, because destructors in its frame may
  // call back into the scheduler and even grow slots_. Destroying the root also destroys a child
  // held in its frame.
  Routine::Handle root = s.root;
  SceneComponent* owner = s.owner;
  const RoutineId id{idx, s.generation};
  s.inUse = false;
  s.root = {};
  s.current = {};
  s.owner = nullptr;
  s.kind = WaitKind::None;
  s.condition = nullptr;
  s.stopRequested = false;
  // Generation 0 means "no routine", so the wrap skips it.
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(idx);
  if (owner) std::erase(owner->routines_, id);
  if (root) root.destroy();
}

void RoutineScheduler::ResumeAfterPhysicsStep(std::uint64_t step) {
  if (physics_.empty()) return;
  scratch_.clear();
  // Swapped out so that routines which wait again while being resumed land in the fresh list, not
  // in the one being walked.
  std::swap(scratch_, physics_);
  for (const Waiter& w : scratch_) {
    if (!Waiting(w, WaitKind::PhysicsStep)) continue;
    if (slots_[w.slot].stamp >= step)
      physics_.push_back(w);
    else
      Resume(w.slot);
  }
}

void RoutineScheduler::ResumeAfterFrame(std::uint64_t frame, float gameTime, double realTime) {
  auto run = [&](std::vector<Waiter>& list, WaitKind kind, auto&& due) {
    if (list.empty()) return;
    scratch_.clear();
    std::swap(scratch_, list);
    for (const Waiter& w : scratch_) {
      if (!Waiting(w, kind)) continue;
      // The stamp holds back waits made in this same frame: a routine resumed from frame_ that
      // then waits 0 seconds is already in timed_ when that list runs, but stays until the next
      // frame.
      if (slots_[w.slot].stamp < frame && due(slots_[w.slot]))
        Resume(w.slot);
      else
        list.push_back(w);
    }
  };
  run(frame_, WaitKind::Frame, [](const Slot&) { return true; });
  // The margin absorbs rounding in the summed time: a wait until 10.5 already ends at 10.49995.
  run(timed_, WaitKind::GameSeconds, [&](const Slot& s) { return static_cast<double>(gameTime) >= s.until - 1e-4; });
  run(real_, WaitKind::RealSeconds, [&](const Slot& s) { return realTime >= s.until - 1e-4; });
  run(condition_, WaitKind::Condition, [](const Slot& s) { return !s.condition || s.condition(); });
}

}  // namespace engine
