/*
 * Keeps tweens, sequences and callbacks as entries in a pool of slots, and hands out handles that
 * name a slot and its generation. OnFrame advances the top-level entries by the frame's time and
 * Goto puts an entry at an absolute time, which for a sequence means placing its members in turn.
 * Kill just marks entries as dead; Compact gives slots back after the pass. User callbacks run in
 * the middle of all this and may create or kill tweens, so entries are looked up again after them.
 */
#include "engine/tween/Tweens.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
constexpr double kEndSlack = 1e-6;  // frames of 1/60 s summed in floats land a hair short
}

// --- handle ---------------------------------------------------------------------------------

TweenHandle::Entry* TweenHandle::Find() const {
  // The order matters: sys_ may dangle once the service is destroyed, and the expired token tells
  // so before it is used. At then refuses a slot that has been given to another tween.
  if (!sys_ || alive_.expired()) return nullptr;
  return sys_->At(slot_, gen_);
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (auto* e = Find()) e->delay = std::isfinite(seconds) && seconds > 0.f ? seconds : 0.f;
  return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto* e = Find()) e->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopKind kind) {
  if (auto* e = Find()) {
    // Accepts -1 and anything from 1 up; 0 or -5 becomes 1.
    if (loops == 0 || loops < -1) {
      Log::Warning("Tween loops must be -1 (forever) or at least 1, not {}; playing it once", loops);
      loops = 1;
    }
    // Covers a tween that is already a member. Place makes the same correction for one that gets
    // its loops first and joins later.
    if (loops < 0 && e->parent >= 0) {
      Log::Warning("A tween inside a sequence cannot loop forever; playing it once");
      loops = 1;
    }
    e->loops = loops;
    e->loopKind = kind;
  }
  return *this;
}

TweenHandle& TweenHandle::SetRealTime(bool realTime) {
  if (auto* e = Find()) e->realTime = realTime;
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (auto* e = Find()) e->onComplete = std::move(callback);
  return *this;
}

TweenHandle& TweenHandle::LinkTo(const Object& target) {
  if (auto* e = Find()) {
    // The shared lifetime record tells whether the target still exists, without touching the
    // target. The plain pointer serves as an identity to compare in KillTweensOf.
    e->life = target.LifetimeHandle();
    e->linkedTo = &target;
    e->linked = true;
  }
  return *this;
}

TweenHandle& TweenHandle::From(float value) { return From(glm::vec4(value)); }
TweenHandle& TweenHandle::From(const glm::vec3& value) { return From(glm::vec4(value, 0.f)); }
TweenHandle& TweenHandle::From(const glm::vec4& value) {
  if (auto* e = Find()) {
    e->from = value;
    // captured stops Goto from reading the start value from the target; hasFrom makes it write
    // this value already during the delay.
    e->captured = e->hasFrom = true;
  }
  return *this;
}

void TweenHandle::Kill(bool complete) {
  if (Find()) sys_->Kill(slot_, complete);
}

void TweenHandle::Pause() {
  if (auto* e = Find()) e->paused = true;
}

void TweenHandle::Play() {
  if (auto* e = Find()) e->paused = false;
}

bool TweenHandle::IsActive() const {
  auto* e = Find();
  return e && e->alive && !e->finished;
}

float TweenHandle::Elapsed() const {
  auto* e = Find();
  return e ? static_cast<float>(e->elapsed) : 0.f;
}

float TweenHandle::TotalDuration() const {
  auto* e = Find();
  return e ? static_cast<float>(e->Span()) : 0.f;
}

// --- sequence -------------------------------------------------------------------------------

Sequence& Sequence::Append(TweenHandle tween) {
  // Starts the tween at the cursor and moves the cursor to its end, while Join reuses the start of
  // the item placed last. Append 1 s, Join 0.5 s, Append again: the starts are 0, 0 and 1.
  auto* s = Find();
  return s ? Place(static_cast<float>(s->cursor), tween, true) : *this;
}

Sequence& Sequence::Join(TweenHandle tween) {
  auto* s = Find();
  return s ? Place(static_cast<float>(s->lastStart), tween, false) : *this;
}

Sequence& Sequence::Insert(float seconds, TweenHandle tween) { return Place(seconds, tween, false); }

Sequence& Sequence::AppendInterval(float seconds) {
  // Nothing is placed; the gap shows as a later start for what is appended next.
  if (auto* s = Find()) s->cursor += std::isfinite(seconds) && seconds > 0.f ? seconds : 0.f;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  auto* s = Find();
  if (!s) return *this;
  Entry e;
  e.kind = Entry::Kind::Callback;
  e.onComplete = std::move(callback);
  TweenHandle h = sys_->Make(std::move(e));
  // Make may have added a slot, so the sequence is looked up afresh and s is no longer used.
  return Place(static_cast<float>(sys_->At(slot_, gen_)->cursor), h, false);
}

// Shared by all the ways of adding an item. A refused tween is left as it was and keeps playing by
// itself.
Sequence& Sequence::Place(float at, TweenHandle& tween, bool advanceCursor) {
  auto* s = Find();
  auto* t = tween.Find();
  if (!s || !t) return *this;
  if (tween.sys_ != sys_ || tween.slot_ == slot_) {
    Log::Warning("A tween can only join a sequence of its own runtime, and not itself");
    return *this;
  }
  if (t->parent >= 0 || t->started || !t->alive) {
    Log::Warning("Only a fresh tween can join a sequence (this one already runs or belongs to one)");
    return *this;
  }
  // Climbs from this sequence through its parents. If the tween being added is one of them, the
  // two would contain each other and Goto would recurse without end.
  for (std::int64_t p = s->parent; p >= 0; p = sys_->slots_[static_cast<std::size_t>(p)].parent)
    if (static_cast<std::uint32_t>(p) == tween.slot_) {
      Log::Warning("A sequence cannot contain a sequence it belongs to");
      return *this;
    }
  if (t->loops < 0) {
    Log::Warning("A tween inside a sequence cannot loop forever; playing it once");
    t->loops = 1;
  }
  const double start = std::isfinite(at) && at > 0.f ? at : 0.0;
  // From here on the sequence drives the tween: OnFrame skips entries with a parent, and Compact
  // drops them from the top-level list.
  t->parent = slot_;
  s->items.push_back({tween.slot_, tween.gen_, start});
  s->lastStart = start;
  // The member's span is read once, here, so whatever changes its length belongs before the join.
  const double end = start + t->Span();
  if (advanceCursor) s->cursor = end;
  // The longest reach wins: an item ending at 0.5 s does not shorten a sequence of 1 s.
  if (end > s->duration) s->duration = static_cast<float>(end);
  return *this;
}

float Sequence::Duration() const {
  auto* s = Find();
  return s ? s->duration : 0.f;
}

// --- service --------------------------------------------------------------------------------

Tweens::Tweens() : alive_(std::make_shared<int>(0)) {}
Tweens::~Tweens() = default;

// Guards against reused slots: a handle made with generation 5 finds nothing once the slot has
// been freed and moved on to 6.
TweenHandle::Entry* Tweens::At(std::uint32_t slot, std::uint32_t gen) {
  if (slot >= slots_.size()) return nullptr;
  Entry& e = slots_[slot];
  return (e.used && e.gen == gen) ? &e : nullptr;
}

TweenHandle Tweens::Make(Entry&& e) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  // The slot's generation has to be carried over, because the assignment below replaces the whole
  // entry.
  const std::uint32_t gen = slots_[slot].gen;
  e.gen = gen;
  e.used = e.alive = true;
  // Lets OnFrame leave the tween alone in the frame it was made, so it is not charged for time
  // that passed before it existed.
  e.createdFrame = Time::FrameCount();
  // A negative, infinite or NaN duration becomes 0, which makes the tween jump to its end at its
  // first step after the delay.
  if (!std::isfinite(e.duration) || e.duration < 0.f) e.duration = 0.f;
  slots_[slot] = std::move(e);
  top_.push_back(slot);
  return TweenHandle(this, alive_, slot, gen);
}

TweenHandle Tweens::Value(float from, float to, float duration, std::function<void(float)> onValue) {
  TweenHandle h = Float([from] { return from; }, std::move(onValue), to, duration);
  // With an explicit start the getter above is not needed for the capture, and onValue also
  // receives the start value during a delay.
  h.From(from);
  return h;
}

TweenHandle Tweens::Float(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
  Entry e;
  e.dims = 1;
  e.mask = 0x1;
  e.get = [g = std::move(get)] { return glm::vec4(g ? g() : 0.f); };
  e.set = [s = std::move(set)](const glm::vec4& v) {
    if (s) s(v.x);
  };
  e.to = glm::vec4(to);
  e.duration = duration;
  return Make(std::move(e));
}

TweenHandle Tweens::Vector(std::function<glm::vec3()> get, std::function<void(const glm::vec3&)> set,
                           const glm::vec3& to, float duration) {
  Entry e;
  e.dims = 3;
  e.mask = 0x7;
  e.get = [g = std::move(get)] { return glm::vec4(g ? g() : glm::vec3(0.f), 0.f); };
  e.set = [s = std::move(set)](const glm::vec4& v) {
    if (s) s(glm::vec3(v));
  };
  e.to = glm::vec4(to, 0.f);
  e.duration = duration;
  return Make(std::move(e));
}

TweenHandle Tweens::Color(std::function<glm::vec4()> get, std::function<void(const glm::vec4&)> set,
                          const glm::vec4& to, float duration) {
  Entry e;
  e.get = std::move(get);
  e.set = std::move(set);
  e.to = to;
  e.duration = duration;
  return Make(std::move(e));
}

TweenHandle Tweens::Alpha(std::function<glm::vec4()> get, std::function<void(const glm::vec4&)> set, float to,
                          float duration) {
  Entry e;
  e.get = std::move(get);
  e.set = std::move(set);
  // Just the fourth component is animated. Write reads the current colour at each step and
  // replaces its alpha, so changes made to the other three meanwhile survive.
  e.mask = 0x8;
  e.to = glm::vec4(0.f, 0.f, 0.f, to);
  e.duration = duration;
  return Make(std::move(e));
}

namespace {
// The entry holds a bare node pointer. The link makes Goto end the tween once the node's owner is
// gone, before the node is touched.
TweenHandle LinkNode(TweenHandle h, SceneNode& node) {
  h.LinkTo(node.Owner());
  return h;
}

// A tween of a node's position or scale, on the axes in `mask`.
TweenHandle::Entry NodeEntry(TweenHandle::Entry::Target target, SceneNode& node, std::uint8_t mask, const glm::vec4& to,
                             float duration) {
  TweenHandle::Entry e;
  e.target = target;
  e.node = &node;
  e.dims = 3;
  e.mask = mask;
  e.to = to;
  e.duration = duration;
  return e;
}
}  // namespace

TweenHandle Tweens::Scale(SceneNode& node, const glm::vec3& to, float duration) {
  return LinkNode(Make(NodeEntry(Entry::Target::NodeScale, node, 0x7, glm::vec4(to, 0.f), duration)), node);
}

TweenHandle Tweens::ScaleAxis(SceneNode& node, int axis, float to, float duration) {
  if (axis < 0 || axis > 2) {
    Log::Warning("Scale axis {} does not exist (0 x, 1 y, 2 z); scaling x", axis);
    axis = 0;
  }
  // Axis 1 gives mask 2, so x and z keep their live values and tweens on other axes can run beside
  // this one.
  const auto mask = static_cast<std::uint8_t>(1u << axis);
  return LinkNode(Make(NodeEntry(Entry::Target::NodeScale, node, mask, glm::vec4(to), duration)), node);
}

TweenHandle Tweens::Move(SceneNode& node, const glm::vec3& worldTarget, float duration) {
  return LinkNode(Make(NodeEntry(Entry::Target::NodePosition, node, 0x7, glm::vec4(worldTarget, 0.f), duration)), node);
}

TweenHandle Tweens::MoveLocal(SceneNode& node, const glm::vec3& localTarget, float duration) {
  return LinkNode(Make(NodeEntry(Entry::Target::NodeLocalPosition, node, 0x7, glm::vec4(localTarget, 0.f), duration)),
                  node);
}

Sequence Tweens::NewSequence() {
  Entry e;
  e.kind = Entry::Kind::Sequence;
  TweenHandle h = Make(std::move(e));
  return Sequence(this, alive_, h.slot_, h.gen_);
}

// --- playing --------------------------------------------------------------------------------

namespace {
glm::vec4 Read(const TweenHandle::Entry& e) {
  using T = TweenHandle::Entry::Target;
  switch (e.target) {
    case T::Custom:
      return e.get ? e.get() : glm::vec4(0.f);
    case T::NodeScale:
      return glm::vec4(e.node->LocalScale(), 0.f);
    case T::NodeLocalPosition:
      return glm::vec4(e.node->LocalPosition(), 0.f);
    case T::NodePosition:
      return glm::vec4(e.node->Position(), 0.f);
  }
  return glm::vec4(0.f);
}

void Write(TweenHandle::Entry& e, const glm::vec4& v) {
  using T = TweenHandle::Entry::Target;
  // With dims 3 the full mask is (1 << 3) - 1 = 7, and the value can be written without reading
  // the target. A mask of 2 is partial, and the other components are read first.
  const bool whole = (e.mask & 0xF) == ((1u << e.dims) - 1u) || e.mask == 0xF;
  glm::vec4 out = v;
  if (!whole) {
    out = Read(e);
    for (int c = 0; c < 4; ++c)
      if (e.mask & (1u << c)) out[c] = v[c];
  }
  switch (e.target) {
    case T::Custom:
      if (e.set) e.set(out);
      break;
    case T::NodeScale:
      e.node->SetLocalScale(glm::vec3(out));
      break;
    case T::NodeLocalPosition:
      e.node->SetLocalPosition(glm::vec3(out));
      break;
    case T::NodePosition:
      e.node->SetPosition(glm::vec3(out));
      break;
  }
}
}  // namespace

// Puts an entry at time t, counted in seconds from its own start with the delay included, and
// returns true when it is at its end or dead. Time may also run backwards or lie below zero: a
// looping sequence does both to its members.
bool Tweens::Goto(std::uint32_t slot, double t) {
  Entry* e = &slots_[slot];
  if (!e->alive) return true;
  if (e->linked && !(e->life && e->life->alive)) {
    e->alive = false;  // its target is gone: end quietly
    return true;
  }
  e->elapsed = t;

  if (e->kind == Entry::Kind::Callback) {
    if (t < 0.0) {
      // Rewound to before its moment, the callback is armed again for the next pass.
      e->completeFired = false;
      return false;
    }
    if (!e->completeFired) {
      e->completeFired = true;
      // A copy is called, because the callback may change the pool and with it the entry that
      // holds the function.
      auto fn = e->onComplete;
      if (fn) fn();
    }
    return true;
  }

  const double local = t - e->delay;
  if (local < 0.0) {
    // Before its start a tween writes if it has an explicit start value or has run before and is
    // being rewound. Otherwise the target is left alone during the delay.
    if (e->kind == Entry::Kind::Leaf && (e->hasFrom || e->started)) Write(*e, e->from);
    e->completeFired = false;
    return false;
  }
  if (e->kind == Entry::Kind::Leaf && !e->captured) {
    // Read at the first step after the delay and not at creation, so the tween departs from
    // wherever the target is by then.
    e->from = Read(*e);
    e->captured = true;
    if (!e->alive) return true;  // the getter killed it
  }
  e->started = true;

  const double cycle = e->duration;
  bool finished = false;
  int loopIndex = 0;
  double within = 0.0;  // seconds into the current loop
  if (cycle <= 0.0) {
    finished = true;
    // With no length there are no passes to count, so the last one is taken. A yoyo of 2 loops
    // thus ends on index 1, back at its start value.
    loopIndex = e->loops > 0 ? e->loops - 1 : 0;
    within = 0.0;
  } else if (e->loops >= 0 && local >= e->loops * cycle - kEndSlack) {
    finished = true;
    // Set by hand, since the division below would already count the next pass: 3 loops of 2 s at 6
    // s give floor(6 / 2) = 3, while the last index is 2.
    loopIndex = e->loops - 1;
    within = cycle;
  } else {
    // For example, 3 loops of 2 s at 5 s give index 2 and 1 s into that pass.
    loopIndex = static_cast<int>(std::floor(local / cycle));
    within = local - loopIndex * cycle;
  }
  // Passes count from 0, so the odd ones run back.
  const bool backwards = e->loopKind == LoopKind::Yoyo && (loopIndex % 2) == 1;

  if (e->kind == Entry::Kind::Leaf) {
    double frac = cycle <= 0.0 ? 1.0 : within / cycle;
    // Turned round before the easing, so the way back retraces the same curve.
    if (backwards) frac = 1.0 - frac;
    const float k = Evaluate(e->ease, static_cast<float>(frac));
    Write(*e, e->from + (e->to - e->from) * k);
    // The setter may have made new tweens, so the entry is fetched again.
    e = &slots_[slot];
  } else {
    // A sequence plays its members at the time inside the current pass.
    if (e->lastLoop >= 0 && loopIndex != e->lastLoop && e->loopKind == LoopKind::Restart) {
      // A step from 0.95 s to 1.03 s in a 1 s sequence would otherwise skip the last 0.05 s, with
      // the end values and callbacks in it.
      GotoChildren(slot, cycle, false);  // finish the pass that just ended
      e = &slots_[slot];
      if (!e->alive) return true;
    }
    e->lastLoop = loopIndex;
    const double inner = backwards ? cycle - within : within;
    GotoChildren(slot, inner, backwards);
    e = &slots_[slot];
    if (!e->alive) return true;
  }

  if (!finished) {
    // Arms the completion again, for an entry that was at its end and has been moved back.
    e->completeFired = false;
    return false;
  }
  // A sequence keeps placing members that have already ended; the flag makes their callback run
  // once per completion.
  if (!e->completeFired) {
    e->completeFired = true;
    auto fn = e->onComplete;
    if (fn) fn();
  }
  return true;
}

void Tweens::GotoChildren(std::uint32_t slot, double t, bool reverse) {
  // Items are reached by index and copied, because callbacks may alter the pool during the loop.
  // The count is fixed here, so items added meanwhile wait for the next call.
  const std::size_t n = slots_[slot].items.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Running backwards, later items come first, so where two members share a target the earlier
    // one writes last.
    const std::size_t i = reverse ? n - 1 - k : k;
    const Entry::Item item = slots_[slot].items[i];
    if (!At(item.slot, item.gen)) continue;
    // Converts to the member's own time: for a start of 1.5 s, t = 2 gives 0.5, and t = 1 gives
    // -0.5, meaning not begun.
    Goto(item.slot, t - item.start);
    if (!slots_[slot].alive) return;  // a callback killed the sequence
  }
}

void Tweens::Kill(std::uint32_t slot, bool complete) {
  Entry& e = slots_[slot];
  if (!e.alive) return;
  // Goes to the end while the entry is still alive, since Goto does nothing for a dead one. This
  // writes the final values and runs the callbacks; a span without a finite end is simply stopped.
  if (complete && !e.finished && std::isfinite(e.Span())) {
    e.finished = Goto(slot, slots_[slot].Span() + kEndSlack);
  }
  Entry& again = slots_[slot];
  again.alive = false;
  for (auto& item : again.items)
    if (auto* c = At(item.slot, item.gen)) c->alive = false;
}

void Tweens::Free(std::uint32_t slot) {
  Entry& e = slots_[slot];
  if (!e.used) return;
  // Taken out first, because resetting the entry would lose the members, which are freed along
  // with their sequence.
  std::vector<Entry::Item> items = std::move(e.items);
  // The new generation makes old handles to this slot fail. On overflow it goes to 1, skipping 0.
  const std::uint32_t nextGen = e.gen + 1 == 0 ? 1 : e.gen + 1;
  e = Entry{};
  e.gen = nextGen;
  free_.push_back(slot);
  for (auto& item : items)
    if (At(item.slot, item.gen)) Free(item.slot);
}

void Tweens::KillTweensOf(const Object& target, bool complete) {
  // The size is read on each round because completing a tween can run callbacks that add slots.
  for (std::uint32_t i = 0; i < slots_.size(); ++i) {
    Entry& e = slots_[i];
    // The address alone is not enough: a new object may sit where a dead one was, and the lifetime
    // record tells them apart.
    if (e.used && e.alive && e.linkedTo == &target && e.life == target.LifetimeHandle()) Kill(i, complete);
  }
}

void Tweens::KillAll(bool complete) {
  // Walks a copy, since callbacks run by Kill may add to the list.
  for (std::uint32_t slot : std::vector<std::uint32_t>(top_)) Kill(slot, complete);
}

int Tweens::ActiveCount() const {
  int n = 0;
  for (std::uint32_t slot : top_) {
    const Entry& e = slots_[slot];
    // A sequence counts as one however many members it has, and paused tweens count too.
    n += e.alive && !e.finished && e.parent < 0;
  }
  return n;
}

// Closes the gaps in place and keeps the order, so tweens go on being updated in the order they
// were made.
void Tweens::Compact() {
  std::size_t w = 0;
  for (std::size_t r = 0; r < top_.size(); ++r) {
    const std::uint32_t slot = top_[r];
    Entry& e = slots_[slot];
    if (e.parent >= 0) continue;  // now driven by its sequence
    if (!e.alive || e.finished) {
      Free(slot);
      continue;
    }
    top_[w++] = slot;
  }
  top_.resize(w);
}

void Tweens::OnFrame() {
  // A callback that calls OnFrame again gets nothing, so no tween advances twice within one pass.
  if (updating_) return;
  updating_ = true;
  const double gameDt = Time::DeltaTime();
  const double realDt = Time::UnscaledDeltaTime();
  const std::uint64_t frame = Time::FrameCount();
  // Tweens made during this pass wait for the next frame.
  const std::size_t n = top_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t slot = top_[i];
    Entry& e = slots_[slot];
    if (!e.alive || e.finished || e.parent >= 0) continue;
    if (e.linked && !(e.life && e.life->alive)) {
      Kill(slot, false);
      continue;
    }
    if (e.paused || e.createdFrame == frame) continue;
    const double dt = e.realTime ? realDt : gameDt;
    // With the clock stopped, running tweens rest, but one that has not started yet still goes
    // through Goto.
    if (dt <= 0.0 && e.started) continue;
    const double t = e.elapsed + dt;
    // Indexes the pool again and leaves e alone, because callbacks inside Goto may have added
    // slots.
    if (Goto(slot, t)) slots_[slot].finished = true;
  }
  // Runs after the loop, so the list only grows while it is being walked and the indices stay
  // valid.
  Compact();
  updating_ = false;
}

}  // namespace engine
