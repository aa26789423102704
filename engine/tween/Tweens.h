#pragma once
// Tweens: values that move from where they are to a target over a duration, with an easing
// curve, an optional delay, loops (restart or back-and-forth), game time or real time, and
// a completion callback. Sequences play tweens one after another (or side by side).
//
//   auto& tw = engine::Tweens::Get();
//   node.SetLocalScale(glm::vec3(0.f));
//   tw.Scale(node, 1.f, 0.5f).SetDelay(0.3f).SetRealTime();          // pops in while paused
//   tw.ColorOf(text, {0, 1, 0, 1}, 0.3f).OnComplete([&] { tw.ColorOf(text, old, 0.3f); });
//   tw.Scale(bar, 1.12f, 1.f).SetEase(engine::Ease::OutElastic).SetLoops(3);
//
// Timing: a tween starts on the frame after the one it was made in and advances by the
// frame's game time (it stops while the time scale is 0) or, with SetRealTime, by real
// time. Its start value is taken when its delay has run out (From() sets one instead).
// Loops: SetLoops(n) plays it n times in all (-1: forever); Restart starts each loop
// from the start value, Yoyo plays every second loop backwards.
// A tween on a scene node (or linked to an object with LinkTo) dies quietly, without its
// completion callback, once that object is destroyed.
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/tween/Ease.h"

namespace engine {

class SceneNode;
class Tweens;

enum class LoopKind { Restart, Yoyo };

// A handle on one tween. Stays valid (reading inactive) after the tween has ended, been
// killed, or its runtime has gone; every call on such a handle does nothing.
class TweenHandle {
 public:
  TweenHandle() = default;

  TweenHandle& SetDelay(float seconds);
  TweenHandle& SetEase(Ease ease);
  // loops: how many times it plays in all; -1 forever (not allowed inside a sequence).
  TweenHandle& SetLoops(int loops, LoopKind kind = LoopKind::Restart);
  TweenHandle& SetRealTime(bool realTime = true);
  TweenHandle& OnComplete(std::function<void()> callback);
  // Dies quietly once `target` is destroyed.
  TweenHandle& LinkTo(const Object& target);
  // An explicit start value instead of the value found when the tween starts; applied at
  // once when the tween is first updated (during its delay as well).
  TweenHandle& From(float value);
  TweenHandle& From(const glm::vec3& value);
  TweenHandle& From(const glm::vec4& value);

  // Stops the tween. With complete, it first jumps to its end (a tween that loops forever
  // just stops) and its completion callback runs.
  void Kill(bool complete = false);
  void Pause();
  void Play();

  // Neither finished nor killed.
  bool IsActive() const;
  // Seconds it has run (including its delay).
  float Elapsed() const;
  // Delay plus all loops; infinity when it loops forever.
  float TotalDuration() const;
  explicit operator bool() const { return IsActive(); }

  struct Entry;  // the stored form (internal)

 protected:
  friend class Tweens;
  friend class Sequence;
  TweenHandle(Tweens* system, std::weak_ptr<int> alive, std::uint32_t slot, std::uint32_t generation)
      : sys_(system), alive_(std::move(alive)), slot_(slot), gen_(generation) {}
  Entry* Find() const;

  Tweens* sys_ = nullptr;
  std::weak_ptr<int> alive_;
  std::uint32_t slot_ = 0;
  std::uint32_t gen_ = 0;
};

// Tweens that play in order. Appended tweens belong to the sequence from then on (their
// own delays and loops still count); the sequence's own delay, loops, easing-free timing,
// real-time flag and completion callback work as for a tween.
class Sequence : public TweenHandle {
 public:
  Sequence() = default;
  // After everything so far.
  Sequence& Append(TweenHandle tween);
  // At the same time as the item appended last.
  Sequence& Join(TweenHandle tween);
  // At `seconds` from the sequence's start.
  Sequence& Insert(float seconds, TweenHandle tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  // One pass, without the sequence's own delay and loops.
  float Duration() const;

 private:
  friend class Tweens;
  using TweenHandle::TweenHandle;
  Sequence& Place(float at, TweenHandle& tween, bool advanceCursor);
};

class Tweens : public RuntimeService {
 public:
  Tweens();
  ~Tweens() override;
  // The current runtime's tween service.
  static Tweens& Get() { return Runtime::Current().Service<Tweens>(); }

  // --- values
  TweenHandle Value(float from, float to, float duration, std::function<void(float)> onValue);
  TweenHandle Float(std::function<float()> get, std::function<void(float)> set, float to, float duration);
  TweenHandle Vector(std::function<glm::vec3()> get, std::function<void(const glm::vec3&)> set, const glm::vec3& to,
                     float duration);
  TweenHandle Color(std::function<glm::vec4()> get, std::function<void(const glm::vec4&)> set, const glm::vec4& to,
                    float duration);
  // Only the alpha of the colour moves; red, green and blue are left as they are.
  TweenHandle Alpha(std::function<glm::vec4()> get, std::function<void(const glm::vec4&)> set, float to,
                    float duration);

  // --- scene nodes (linked to the node's object)
  TweenHandle Scale(SceneNode& node, const glm::vec3& to, float duration);
  TweenHandle Scale(SceneNode& node, float uniform, float duration) {
    return Scale(node, glm::vec3(uniform), duration);
  }
  // One axis of the local scale (0 x, 1 y, 2 z); the other two are left alone.
  TweenHandle ScaleAxis(SceneNode& node, int axis, float to, float duration);
  TweenHandle Move(SceneNode& node, const glm::vec3& worldTarget, float duration);
  TweenHandle MoveLocal(SceneNode& node, const glm::vec3& localTarget, float duration);

  // --- anything with Color() and SetColor(glm::vec4) (UI texts and images, 3D texts…);
  // linked to the target when it is an engine object.
  template <class W>
  TweenHandle ColorOf(W& target, const glm::vec4& to, float duration) {
    TweenHandle h = Color([&target] { return glm::vec4(target.Color()); },
                          [&target](const glm::vec4& c) { target.SetColor(c); }, to, duration);
    LinkIfObject(h, target);
    return h;
  }
  template <class W>
  TweenHandle AlphaOf(W& target, float to, float duration) {
    TweenHandle h = Alpha([&target] { return glm::vec4(target.Color()); },
                          [&target](const glm::vec4& c) { target.SetColor(c); }, to, duration);
    LinkIfObject(h, target);
    return h;
  }

  // Anything with LocalScale() and SetLocalScale(glm::vec3) (UI rectangles, for one);
  // linked to the target when it is an engine object.
  template <class W>
  TweenHandle ScaleOf(W& target, const glm::vec3& to, float duration) {
    TweenHandle h = Vector([&target] { return glm::vec3(target.LocalScale()); },
                           [&target](const glm::vec3& v) { target.SetLocalScale(v); }, to, duration);
    LinkIfObject(h, target);
    return h;
  }

  Sequence NewSequence();

  // Kills every tween linked to `target` (tweens on its node included).
  void KillTweensOf(const Object& target, bool complete = false);
  void KillAll(bool complete = false);
  // Tweens and sequences that are neither finished nor killed (sequence members not counted).
  int ActiveCount() const;

  void OnFrame() override;

 private:
  friend class TweenHandle;
  friend class Sequence;
  using Entry = TweenHandle::Entry;

  template <class W>
  static void LinkIfObject(TweenHandle& h, W& target) {
    if constexpr (std::is_base_of_v<Object, W>) {
      h.LinkTo(target);
    } else if constexpr (std::is_polymorphic_v<W>) {
      if (auto* o = dynamic_cast<const Object*>(&target)) h.LinkTo(*o);
    }
  }

  TweenHandle Make(Entry&& e);
  Entry* At(std::uint32_t slot, std::uint32_t gen);
  // Plays `slot` at time t (seconds since it started, delay included); true once finished.
  bool Goto(std::uint32_t slot, double t);
  void GotoChildren(std::uint32_t slot, double t, bool reverse);
  void Kill(std::uint32_t slot, bool complete);
  void Free(std::uint32_t slot);
  void Compact();

  std::deque<Entry> slots_;  // a deque: entries stay put while callbacks make new tweens
  std::vector<std::uint32_t> free_;
  std::vector<std::uint32_t> top_;  // top-level tweens and sequences, in creation order
  std::shared_ptr<int> alive_;
  bool updating_ = false;
};

// --- the stored form of a tween (internal) ------------------------------------------------
struct TweenHandle::Entry {
  enum class Kind : std::uint8_t { Leaf, Sequence, Callback };
  enum class Target : std::uint8_t { Custom, NodeScale, NodeLocalPosition, NodePosition };
  struct Item {
    std::uint32_t slot;
    std::uint32_t gen;
    double start;
  };

  std::uint32_t gen = 1;
  bool used = false;
  bool alive = false;
  bool completeFired = false;
  bool finished = false;
  bool paused = false;
  bool realTime = false;
  bool captured = false;
  bool hasFrom = false;
  bool started = false;
  bool linked = false;
  Kind kind = Kind::Leaf;
  Target target = Target::Custom;
  LoopKind loopKind = LoopKind::Restart;
  Ease ease = Ease::OutQuad;
  std::uint8_t mask = 0xF;  // channels written
  std::uint8_t dims = 4;    // channels the custom getter/setter carry
  int loops = 1;
  int lastLoop = -1;
  std::int64_t parent = -1;
  std::uint64_t createdFrame = 0;
  float delay = 0.f;
  float duration = 0.f;
  double elapsed = 0.0;
  glm::vec4 from{0.f}, to{0.f};
  SceneNode* node = nullptr;
  std::function<glm::vec4()> get;
  std::function<void(const glm::vec4&)> set;
  std::function<void()> onComplete;
  std::shared_ptr<Lifetime> life;
  const Object* linkedTo = nullptr;
  std::vector<Item> items;
  double cursor = 0.0;     // sequence: where the next Append goes
  double lastStart = 0.0;  // sequence: where the last appended item went

  // Delay plus all loops.
  double Span() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return delay + static_cast<double>(loops) * duration;
  }
};

}  // namespace engine
