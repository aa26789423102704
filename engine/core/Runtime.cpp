/*
 * Drives the engine frame by frame and carries components through their life. A change of state
 * leads to Refresh, which acts at once or waits for the outermost DeferScope to close; RefreshNow
 * then calls the create, enable and disable hooks and queues the first-frame call, after which a
 * component joins the per-frame lists. Frame runs first-frame calls, physics steps, frame
 * callbacks, routines, after-frame callbacks and rendering, then carries out queued destruction.
 * Hooks may create, disable or destroy nearly anything, so loops here go by index or over Refs and
 * check again after each call.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
Runtime* g_current = nullptr;
constexpr int kMaxPhysicsStepsPerFrame = 8;
}  // namespace

Runtime::Runtime() {
  if (g_current) Log::Warning("A second runtime was created while one is current; the new one becomes current");
  // Set before the members are built, so code that runs during their construction can already use
  // Current().
  g_current = this;
  Time::S() = Time::State{};
  routines_ = std::make_unique<RoutineScheduler>();
  scenes_ = std::make_unique<SceneManager>(*this);
}

Runtime::~Runtime() {
  // From here RefreshNow creates and enables nothing more; it can only disable.
  shuttingDown_ = true;
  // By index: a hook may add a service, which can move the list.
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->OnShutdown();
  scenes_->DestroyAll();
  routines_->StopEverything();
  scenes_.reset();
  // Services go in reverse order of creation: later ones may use earlier ones.
  while (!services_.empty()) services_.pop_back();
  serviceIndex_.clear();
  // Goes last: tearing down components calls routines_->StopAll.
  routines_.reset();
  // A runtime created later may have taken over as current and must stay so.
  if (g_current == this) g_current = nullptr;
}

Runtime& Runtime::Current() {
  assert(g_current && "no engine runtime exists");
  return *g_current;
}

Runtime* Runtime::TryCurrent() { return g_current; }

std::vector<Scene*> Runtime::AllScenes() const {
  std::vector<Scene*> out = scenes_->Loaded();
  out.push_back(&scenes_->Kept());
  return out;
}

SceneObject& Runtime::CreateObject(std::string name) {
  Scene* s = scenes_->Active();
  if (!s) {
    // Every scene was unloaded: new objects go to a fresh, empty one.
    s = &scenes_->CreateScene("Untitled");
    s->loaded_ = true;
    scenes_->SetActive(*s);
  }
  return s->CreateObject(std::move(name));
}

void Runtime::RegisterPrefab(std::string name, PrefabFactory factory) {
  // Registering a name again replaces the earlier factory.
  prefabs_[std::move(name)] = std::move(factory);
}

bool Runtime::HasPrefab(std::string_view name) const { return prefabs_.count(std::string(name)) != 0; }

SceneObject* Runtime::Instantiate(std::string_view prefab, const glm::vec3& position, const glm::quat& rotation,
                                  SceneNode* parent) {
  auto it = prefabs_.find(std::string(prefab));
  if (it == prefabs_.end()) {
    Log::Error("No template named '{}' to instantiate", prefab);
    return nullptr;
  }
  // Holds back the component hooks until the object is placed and the factory has filled it, so
  // OnCreate sees the finished object. Inside an outer scope they wait for that one.
  DeferScope defer(*this);
  SceneObject& o = parent ? parent->Owner().CreateChild(std::string(prefab)) : CreateObject(std::string(prefab));
  o.Node().SetPositionAndRotation(position, rotation);
  it->second(o);
  return &o;
}

// --- deferral ---------------------------------------------------------------------------

Runtime::DeferScope::DeferScope(Runtime& rt, bool flushOnClose) : rt_(rt), flush_(flushOnClose) {
  rt_.deferStack_.emplace_back();
  depth_ = rt_.deferStack_.size();
}

// Hands the collected components to the caller, who must then run them; the destructor does
// nothing afterwards. It takes the top of the stack, so scopes must close innermost first.
std::vector<Ref<SceneComponent>> Runtime::DeferScope::Take() {
  if (closed_) return {};
  closed_ = true;
  auto items = std::move(rt_.deferStack_.back());
  rt_.deferStack_.pop_back();
  return items;
}

Runtime::DeferScope::~DeferScope() {
  if (closed_) return;
  auto items = Take();
  if (!flush_) return;
  if (!rt_.deferStack_.empty()) {
    // An enclosing scope collects them.
    auto& outer = rt_.deferStack_.back();
    outer.insert(outer.end(), items.begin(), items.end());
  } else {
    rt_.RunDeferred(items);
  }
}

void Runtime::RunDeferred(std::vector<Ref<SceneComponent>>& items) {
  for (auto& r : items)
    if (r) RefreshNow(*r);
  items.clear();
}

// --- component state --------------------------------------------------------------------

void Runtime::Refresh(SceneComponent& c) {
  // A component that is already running is not deferred, so switching it off takes effect at once.
  if (!deferStack_.empty() && !c.running_) {
    deferStack_.back().emplace_back(&c);
    return;
  }
  RefreshNow(c);
}

void Runtime::RefreshNow(SceneComponent& c) {
  SceneObject& o = *c.owner_;
  // Leaves out enabled_: OnCreate runs once the object is active, even for a disabled component.
  const bool objectActive = o.ActiveInHierarchy() && !c.destroying_ && !shuttingDown_;
  if (objectActive && !c.created_) {
    c.created_ = true;
    Ref<SceneComponent> self(&c);
    c.OnCreate();
    // OnCreate may have destroyed the component, and then c must not be touched.
    if (!self) return;
  }
  // Worked out afresh, since OnCreate may have changed the active or enabled state.
  const bool shouldRun = o.ActiveInHierarchy() && c.enabled_ && c.created_ && !c.destroying_ && !shuttingDown_;
  if (shouldRun && !c.running_) {
    c.running_ = true;
    Ref<SceneComponent> self(&c);
    c.OnEnabled();
    // If OnEnabled switched the component off again, the nested refresh has already called
    // OnDisabled.
    if (!self || !c.running_) return;
    if (!c.started_) {
      // Enabling, disabling and enabling again before the first frame must not queue it twice.
      if (!c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.emplace_back(&c);
      }
    } else {
      AddToLists(c);
    }
  } else if (!shouldRun && c.running_) {
    // Cleared before the hook, so a refresh from within OnDisabled does not disable a second time.
    c.running_ = false;
    RemoveFromLists(c);
    routines_->StopAll(c);
    c.OnDisabled();
  }
}

void Runtime::AddToLists(SceneComponent& c) {
  const std::uint8_t bits[3] = {SceneComponent::kWantsPhysics, SceneComponent::kWantsFrame,
                                SceneComponent::kWantsAfterFrame};
  for (int l = 0; l < 3; ++l) {
    if (!(c.wants_ & bits[l]) || c.listIndex_[l] >= 0) continue;
    c.listIndex_[l] = static_cast<std::int32_t>(lists_[l].size());
    lists_[l].push_back(&c);
  }
}

void Runtime::RemoveFromLists(SceneComponent& c) {
  for (int l = 0; l < 3; ++l) {
    const std::int32_t i = c.listIndex_[l];
    if (i < 0) continue;
    // Only emptied, not erased: a pass may be walking this list, and erasing would shift the
    // others and make their listIndex_ wrong. RunList closes the gaps.
    lists_[l][static_cast<std::size_t>(i)] = nullptr;
    c.listIndex_[l] = -1;
    listDirty_[l] = true;
  }
}

void Runtime::RunList(List list) {
  auto& v = lists_[list];
  const std::uint8_t bit = list == kPhysics ? SceneComponent::kWantsPhysics
                           : list == kFrame ? SceneComponent::kWantsFrame
                                            : SceneComponent::kWantsAfterFrame;
  // Passes over one list can nest; only the outermost may compact it, or the outer loop's index
  // would point at the wrong component.
  ++listDepth_[list];
  // Components that start during the pass join at the end and run in it.
  for (std::size_t i = 0; i < v.size(); ++i) {
    SceneComponent* c = v[i];
    if (!c) continue;
    switch (list) {
      case kPhysics:
        c->OnPhysicsStep();
        break;
      case kFrame:
        c->OnFrame();
        break;
      case kAfterFrame:
        c->OnAfterFrame();
        break;
    }
    // The call may have destroyed or disabled it (then its slot is already empty).
    if (v[i] == c && !(c->wants_ & bit)) {
      v[i] = nullptr;
      c->listIndex_[list] = -1;
      listDirty_[list] = true;
    }
  }
  if (--listDepth_[list] == 0 && listDirty_[list]) {
    // Moves the live entries down in order: [A, null, B] becomes [A, B], and B's index changes
    // from 2 to 1.
    std::size_t w = 0;
    for (std::size_t r = 0; r < v.size(); ++r) {
      if (!v[r]) continue;
      v[r]->listIndex_[list] = static_cast<std::int32_t>(w);
      v[w++] = v[r];
    }
    v.resize(w);
    listDirty_[list] = false;
  }
}

void Runtime::RunFirstFrames() {
  // First-frame calls may enable more components: they start in this pass too.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Ref<SceneComponent> r = startQueue_[i];
    if (!r) continue;
    SceneComponent& c = *r;
    c.startQueued_ = false;
    // Disabled since it was queued: with startQueued_ cleared, the next enable queues it again.
    if (!c.running_ || c.started_) continue;
    c.started_ = true;
    c.OnFirstFrame();
    // OnFirstFrame may have disabled or destroyed it; only a component still running gets
    // per-frame calls.
    if (r && r->running_) AddToLists(*r);
  }
  startQueue_.clear();
}

// --- the frame --------------------------------------------------------------------------

void Runtime::Frame(float realDelta) {
  auto& t = Time::S();
  if (realDelta < 0.f) realDelta = 0.f;
  ++t.frameCount;
  t.unscaledDeltaTime = realDelta;
  // A time scale of 0 gives 0 here, so game time and physics stand still while the unscaled time
  // goes on.
  t.deltaTime = realDelta * t.timeScale;
  t.gameTime += t.deltaTime;
  t.unscaledTime += realDelta;
  if (realClock_) {
    // The first frame sets the origin, so real time counts from there and not from the clock's own
    // zero.
    if (t.frameCount == 1) clockStart_ = realClock_();
    t.realTime = realClock_() - clockStart_;
  } else {
    t.realTime += realDelta;
  }

  scenes_->Update();
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->OnFrameStart();
  RunFirstFrames();

  accumulator_ += t.deltaTime;
  int steps = 0;
  // The small margin lets a sum that rounding left just short of a step still count. With a step
  // of 0.02, a frame of 0.05 runs two steps and carries 0.01 over.
  while (accumulator_ >= Time::kFixedDeltaTime - 1e-6f && steps < kMaxPhysicsStepsPerFrame) {
    accumulator_ -= Time::kFixedDeltaTime;
    ++steps;
    t.inPhysicsStep = true;
    RunList(kPhysics);
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->OnPhysicsStep(Time::kFixedDeltaTime);
    // Raised before the routines resume: a wait made during this step carries the old count and is
    // due now, while one made on resuming carries the new count and waits for the next step.
    ++physicsSteps_;
    routines_->ResumeAfterPhysicsStep(physicsSteps_);
    t.inPhysicsStep = false;
  }
  // After a long stall the backlog is dropped; otherwise the following frames would all run at the
  // step limit to catch up.
  if (steps == kMaxPhysicsStepsPerFrame && accumulator_ > Time::kFixedDeltaTime) accumulator_ = 0.f;

  // Components enabled during physics get their first-frame call here, before their first OnFrame.
  RunFirstFrames();
  RunList(kFrame);
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->OnFrame();
  routines_->ResumeAfterFrame(t.frameCount, t.gameTime, t.realTime);
  RunList(kAfterFrame);
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->OnAfterFrame();
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->OnRender();
  // Queued objects stay alive through the callbacks and rendering of the frame that destroyed
  // them.
  FlushDestroyQueue();
}

void Runtime::StepFrames(int count) {
  for (int i = 0; i < count && !quitRequested_; ++i) Frame(fixedFrameTime_);
}

bool Runtime::StepUntil(const std::function<bool()>& condition, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Frame(fixedFrameTime_);
  }
  // Checked once more after the last frame, so maxFrames 0 is a plain test of the condition.
  return condition();
}

void Runtime::Quit() {
  if (quitRequested_) return;
  // Set before the hooks, so a Quit from inside OnApplicationQuit returns at once.
  quitRequested_ = true;
  // Collected first, because a hook may add or remove objects and components.
  std::vector<Ref<SceneComponent>> all;
  for (Scene* s : AllScenes())
    for (auto& o : s->objects_)
      for (auto& c : o->components_)
        if (c->created_) all.emplace_back(c.get());
  for (auto& c : all)
    if (c) c->OnApplicationQuit();
}

// --- destruction ------------------------------------------------------------------------

void Destroy(SceneObject& o) { o.OwnerScene().OwnerRuntime().QueueDestroy(o); }

void Destroy(SceneComponent& c) { c.Owner().OwnerScene().OwnerRuntime().QueueDestroy(c); }

void Runtime::QueueDestroy(SceneObject& o) {
  // A second request in the same frame is ignored, so an object enters the queue once.
  if (o.destroying_ || o.destroyQueued_) return;
  o.destroyQueued_ = true;
  destroyObjects_.emplace_back(&o);
}

void Runtime::QueueDestroy(SceneComponent& c) {
  if (c.destroying_ || c.destroyQueued_) return;
  c.destroyQueued_ = true;
  destroyComponents_.emplace_back(&c);
}

// Carried out before it returns: the object's memory is gone by then, so the caller must not use o
// again.
void DestroyImmediate(SceneObject& o) { o.OwnerScene().OwnerRuntime().DestroyObjectNow(o); }

void DestroyImmediate(SceneComponent& c) { c.Owner().OwnerScene().OwnerRuntime().DestroyComponentNow(c, true); }

void Runtime::FlushDestroyQueue() {
  // Destruction may queue more (OnDestroyed destroying others): loop until quiet.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    // The list is taken out first, so hooks can queue more without disturbing the loop.
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& c : comps)
      if (c) DestroyComponentNow(*c, true);
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& o : objs)
      if (o) DestroyObjectNow(*o);
  }
}

void Runtime::DisableForDestroy(SceneObject& o) {
  o.destroying_ = true;
  // All are marked before the first hook runs, so no OnDisabled can bring a sibling component back
  // to running.
  for (auto& c : o.components_) c->destroying_ = true;
  // Deactivate: every running component gets OnDisabled (parents before children).
  std::vector<Ref<SceneComponent>> comps;
  for (auto& c : o.components_) comps.emplace_back(c.get());
  for (auto& c : comps)
    if (c) RefreshNow(*c);
  o.activeInHierarchy_ = false;
  std::vector<Ref<SceneObject>> kids;
  for (auto* k : o.node_.Children()) kids.emplace_back(&k->Owner());
  for (auto& k : kids)
    if (k) DisableForDestroy(*k);
}

// Runs after DisableForDestroy has gone through the whole subtree, so OnDisabled comes before
// OnDestroyed across all of it. Components that never had OnCreate get no OnDestroyed.
void Runtime::CallDestroyed(SceneObject& o) {
  std::vector<Ref<SceneComponent>> comps;
  for (auto& c : o.components_) comps.emplace_back(c.get());
  for (auto& c : comps) {
    if (!c) continue;
    // OnDisabled may have started routines after the earlier stop.
    routines_->StopAll(*c);
    if (c->created_) c->OnDestroyed();
  }
  std::vector<Ref<SceneObject>> kids;
  for (auto* k : o.node_.Children()) kids.emplace_back(&k->Owner());
  for (auto& k : kids)
    if (k) CallDestroyed(*k);
}

void Runtime::DestroyObjectNow(SceneObject& o) {
  if (o.destroying_) return;  // already on its way out (a callback destroyed it again)
  DisableForDestroy(o);
  CallDestroyed(o);
  // Free bottom-up: children are released from the scene before their parent.
  std::vector<SceneObject*> order;
  // The walk lists parents before their children and is later read backwards. For A with children
  // B and C, and D under B, it gives A, C, B, D, so D is freed first and A last.
  std::vector<SceneObject*> stack{&o};
  while (!stack.empty()) {
    SceneObject* cur = stack.back();
    stack.pop_back();
    order.push_back(cur);
    for (auto* k : cur->node_.Children()) stack.push_back(&k->Owner());
  }
  o.node_.DetachFromParent();
  Scene& scene = o.OwnerScene();
  scene.RemoveRoot(o);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    SceneObject* cur = *it;
    // Done before the memory goes, so Refs already read empty while the destructors run.
    cur->MarkDestroyed();
    for (auto& c : cur->components_) c->MarkDestroyed();
    cur->node_.children_.clear();
    cur->node_.parent_ = nullptr;
    auto owned = cur->OwnerScene().Release(*cur);
    owned.reset();
  }
}

void Runtime::DestroyComponentNow(SceneComponent& c, bool eraseFromOwner) {
  SceneObject& o = c.Owner();
  if (o.destroying_) return;  // goes with its object
  if (c.destroying_) return;
  c.destroying_ = true;
  RefreshNow(c);
  routines_->StopAll(c);
  if (c.created_) c.OnDestroyed();
  c.MarkDestroyed();
  if (eraseFromOwner) {
    auto& v = o.components_;
    // Searched only now, as the hooks may have changed the list. Erasing the entry frees the
    // component, so c is invalid afterwards.
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == &c; });
    if (it != v.end()) v.erase(it);
  }
}

}  // namespace engine
