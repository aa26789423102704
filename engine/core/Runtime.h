#pragma once
// Runtime: the frame loop and everything it owns (scenes, routines, services).
// One runtime is current at a time; tests make their own on the stack.
//
// Each frame, in this order:
//   frame start   services' OnFrameStart (input, background scene loads), first-frame calls
//   physics steps as many 0.02 s steps of scaled time as have accumulated: every component's
//                 OnPhysicsStep, then services' OnPhysicsStep (the physics world steps and
//                 delivers contacts), then routines waiting for a physics step
//   first frame   first-frame calls of components enabled since
//   frame         components' OnFrame, services' OnFrame, then routines waiting for a
//                 frame, for time or for a condition
//   after frame   components' OnAfterFrame, services' OnAfterFrame
//   render        services' OnRender
//   end           objects and components destroyed during the frame are destroyed now
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine {

// A per-runtime service with hooks into the frame (physics world, navigation, input, audio,
// tweens, the renderer…). Services run their hooks in the order they were added.
class RuntimeService {
 public:
  virtual ~RuntimeService() = default;
  virtual void OnFrameStart() {}
  virtual void OnPhysicsStep(float /*fixedDeltaTime*/) {}
  virtual void OnFrame() {}
  virtual void OnAfterFrame() {}
  virtual void OnRender() {}
  // Before the runtime destroys its scenes at shutdown.
  virtual void OnShutdown() {}
};

// Templates that scenes and the object pool instantiate by name. A factory fills a fresh
// object (name already set to the template name); life points run after it returns.
using PrefabFactory = std::function<void(SceneObject&)>;

class RoutineScheduler;

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  static Runtime* TryCurrent();

  // --- the frame loop -------------------------------------------------------------------
  // One frame covering `realDeltaSeconds` of real time.
  void Frame(float realDeltaSeconds);
  // Frames of the fixed frame time (headless runs and tests).
  void StepFrames(int count);
  // Steps fixed frames until the condition holds (checked after each frame); false if it
  // still does not hold after maxFrames.
  bool StepUntil(const std::function<bool()>& condition, int maxFrames = 100000);
  void SetFixedFrameTime(float seconds) { fixedFrameTime_ = seconds; }
  float FixedFrameTime() const { return fixedFrameTime_; }
  // Real time follows the frames given to Frame() (deterministic) unless a clock is set.
  void SetRealClock(std::function<double()> clock) { realClock_ = std::move(clock); }
  std::uint64_t PhysicsStepCount() const { return physicsSteps_; }

  // Calls every component's OnApplicationQuit, then asks the loop to stop.
  void Quit();
  bool QuitRequested() const { return quitRequested_; }

  // --- scenes, objects, templates --------------------------------------------------------
  SceneManager& Scenes() { return *scenes_; }
  // A new root object in the active scene.
  SceneObject& CreateObject(std::string name);
  void RegisterPrefab(std::string name, PrefabFactory factory);
  bool HasPrefab(std::string_view name) const;
  // A new object built by the named template, at the position and rotation; nullptr (and an
  // error in the log) for an unknown name.
  SceneObject* Instantiate(std::string_view prefab, const glm::vec3& position = {},
                           const glm::quat& rotation = {1, 0, 0, 0}, SceneNode* parent = nullptr);

  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (Scene* s : AllScenes())
      if (auto* t = s->FindFirst<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Scene* s : AllScenes()) s->CollectAll<T>(out, includeInactive);
    return out;
  }
  std::vector<Scene*> AllScenes() const;

  // While a scope is open, the creation and enable calls of new or activated components
  // wait; closing the scope runs them in order. Builders and templates use this so a whole
  // object tree is set up before any of it runs.
  class DeferScope {
   public:
    explicit DeferScope(Runtime& rt, bool flushOnClose = true);
    ~DeferScope();
    DeferScope(const DeferScope&) = delete;
    DeferScope& operator=(const DeferScope&) = delete;
    // Stops collecting and hands over what was collected (the scope then runs nothing).
    std::vector<Ref<SceneComponent>> Take();

   private:
    Runtime& rt_;
    bool flush_;
    bool closed_ = false;
    std::size_t depth_;
  };
  void RunDeferred(std::vector<Ref<SceneComponent>>& items);

  // --- services -------------------------------------------------------------------------
  template <class S, class... A>
  S& AddService(A&&... args) {
    auto s = std::make_unique<S>(std::forward<A>(args)...);
    S& ref = *s;
    serviceIndex_[std::type_index(typeid(S))] = s.get();
    services_.push_back(std::move(s));
    return ref;
  }
  template <class S>
  S* FindService() const {
    auto it = serviceIndex_.find(std::type_index(typeid(S)));
    return it == serviceIndex_.end() ? nullptr : static_cast<S*>(it->second);
  }
  // The service of that type, created with no arguments on first use.
  template <class S>
  S& Service() {
    if (auto* s = FindService<S>()) return *s;
    return AddService<S>();
  }

  RoutineScheduler& Routines() { return *routines_; }

 private:
  friend class SceneObject;
  friend class SceneComponent;
  friend class Scene;
  friend class SceneManager;
  friend void Destroy(SceneObject&);
  friend void Destroy(SceneComponent&);
  friend void DestroyImmediate(SceneObject&);
  friend void DestroyImmediate(SceneComponent&);
  friend class RoutineScheduler;

  enum List { kPhysics = 0, kFrame = 1, kAfterFrame = 2 };

  // Brings a component's running state in line with its object and flags.
  void Refresh(SceneComponent& c);
  void RefreshNow(SceneComponent& c);
  void AddToLists(SceneComponent& c);
  void RemoveFromLists(SceneComponent& c);
  void RunList(List list);
  void RunFirstFrames();
  void DestroyObjectNow(SceneObject& o);
  void DestroyComponentNow(SceneComponent& c, bool eraseFromOwner);
  void DisableForDestroy(SceneObject& o);
  void CallDestroyed(SceneObject& o);
  void FlushDestroyQueue();
  void QueueDestroy(SceneObject& o);
  void QueueDestroy(SceneComponent& c);

  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::vector<std::unique_ptr<RuntimeService>> services_;
  std::unordered_map<std::type_index, RuntimeService*> serviceIndex_;
  std::unordered_map<std::string, PrefabFactory> prefabs_;

  std::vector<SceneComponent*> lists_[3];
  bool listDirty_[3] = {false, false, false};
  int listDepth_[3] = {0, 0, 0};
  std::vector<Ref<SceneComponent>> startQueue_;
  std::vector<std::vector<Ref<SceneComponent>>> deferStack_;
  std::vector<Ref<SceneObject>> destroyObjects_;
  std::vector<Ref<SceneComponent>> destroyComponents_;

  float fixedFrameTime_ = 1.f / 60.f;
  float accumulator_ = 0.f;
  std::uint64_t physicsSteps_ = 0;
  std::function<double()> realClock_;
  double clockStart_ = 0.0;
  bool quitRequested_ = false;
  bool shuttingDown_ = false;
};

}  // namespace engine
