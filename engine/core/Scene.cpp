/*
 * Scenes own their objects and list their roots, while the manager owns the scenes and builds,
 * activates and destroys them. Load does it all in one call; LoadAsync and UnloadAsync only queue
 * an operation, which Update then advances a step at a time. A scene stays unloaded while its
 * stages run, so Get and Loaded pass over it. Component start-up calls collected during building
 * run only once the scene is marked loaded, and SceneLoaded follows them.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

Scene::Scene(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string name) {
  auto o = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
  SceneObject& ref = *o;
  Adopt(std::move(o));
  AddRoot(ref);
  return ref;
}

void Scene::Adopt(std::unique_ptr<SceneObject> object) {
  object->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(object));
}

// Fills the gap with the last object instead of shifting the rest: releasing index 1 of 4 moves
// the object at 3 into slot 1 and sets its sceneIndex_ to 1. Object order can therefore change.
// When the last object itself is released its slot is already empty, so the move must be skipped.
std::unique_ptr<SceneObject> Scene::Release(SceneObject& object) {
  const std::size_t i = object.sceneIndex_;
  std::unique_ptr<SceneObject> out = std::move(objects_[i]);
  if (i + 1 != objects_.size()) {
    objects_[i] = std::move(objects_.back());
    objects_[i]->sceneIndex_ = i;
  }
  objects_.pop_back();
  return out;
}

void Scene::AddRoot(SceneObject& o) {
  if (std::find(roots_.begin(), roots_.end(), &o) == roots_.end()) roots_.push_back(&o);
}

void Scene::RemoveRoot(SceneObject& o) { std::erase(roots_, &o); }

std::vector<SceneObject*> Scene::Roots() const { return roots_; }

// For "a/b", the root must be named "a" and "b" is looked up below it. When several roots share
// the name, a failed lookup moves on to the next one.
SceneObject* Scene::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (auto* r : roots_) {
    if (r->Name() != first) continue;
    if (slash == std::string_view::npos) return r;
    if (auto* n = r->Node().Find(path.substr(slash + 1))) return &n->Owner();
  }
  return nullptr;
}

// ------------------------------------------------------------------------------------------

SceneManager::SceneManager(Runtime& runtime) : runtime_(runtime) {
  // The kept scene stays out of scenes_, so Replace loads, Get and Loaded never reach it.
  // "Untitled" provides an active scene before the first load.
  kept_ = std::make_unique<Scene>(runtime, "KeptAcrossLoads");
  kept_->loaded_ = true;
  scenes_.push_back(std::make_unique<Scene>(runtime, "Untitled"));
  scenes_.back()->loaded_ = true;
  active_ = scenes_.back().get();
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(SceneDefinition definition) {
  for (auto& d : definitions_)
    if (d.name == definition.name) {
      d = std::move(definition);
      return;
    }
  definitions_.push_back(std::move(definition));
}

void SceneManager::Register(std::string name, std::function<void(Scene&)> build) {
  SceneDefinition d;
  // The name is copied here because the next line moves it into the stage label.
  d.name = name;
  d.stages.push_back({std::move(name), std::move(build)});
  Register(std::move(d));
}

bool SceneManager::IsRegistered(std::string_view name) const { return Definition(name) != nullptr; }

const SceneDefinition* SceneManager::Definition(std::string_view name) const {
  for (auto& d : definitions_)
    if (d.name == name) return &d;
  return nullptr;
}

Scene* SceneManager::Get(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->loaded_ && s->name_ == name) return s.get();
  return nullptr;
}

std::vector<Scene*> SceneManager::Loaded() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded_) out.push_back(s.get());
  return out;
}

Scene& SceneManager::CreateScene(const std::string& name) {
  scenes_.push_back(std::make_unique<Scene>(runtime_, name));
  return *scenes_.back();
}

void SceneManager::DestroyObjectsOf(Scene& scene) {
  // Roots first (each takes its children with it), newest first.
  std::vector<Ref<SceneObject>> roots(scene.roots_.rbegin(), scene.roots_.rend());
  for (auto& r : roots)
    if (r) runtime_.DestroyObjectNow(*r);
  // Catches objects that the root pass did not reach. Both passes work on copied references, since
  // destruction changes the scene's own lists, and skip those already gone.
  std::vector<Ref<SceneObject>> rest;
  for (auto& o : scene.objects_) rest.emplace_back(o.get());
  for (auto& r : rest)
    if (r) runtime_.DestroyObjectNow(*r);
}

// Listeners run first, while the objects still exist. If this was the active scene, the first
// remaining loaded scene takes over; with none left, active_ stays null.
void SceneManager::DestroyScene(Scene& scene) {
  SceneUnloading.Invoke(scene);
  scene.loaded_ = false;
  DestroyObjectsOf(scene);
  if (active_ == &scene) active_ = nullptr;
  std::erase_if(scenes_, [&](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
  if (!active_) {
    for (auto& s : scenes_)
      if (s->loaded_) {
        active_ = s.get();
        break;
      }
  }
}

Scene* SceneManager::Load(std::string_view name, LoadMode mode) {
  const SceneDefinition* def = Definition(name);
  if (!def) {
    Log::Error("Scene '{}' cannot be loaded: no scene of that name is registered", name);
    return nullptr;
  }
  if (mode == LoadMode::Replace) {
    std::vector<Scene*> old = Loaded();
    for (Scene* s : old) DestroyScene(*s);
  }
  Scene& scene = CreateScene(def->name);
  {
    // The scope closes after loaded_ and active_ are set, so the deferred creation and enable
    // calls already see the finished scene as loaded.
    Runtime::DeferScope defer(runtime_);
    try {
      for (auto& stage : def->stages)
        if (stage.build) stage.build(scene);
    } catch (...) {
      // A stage that fails leaves no half-built scene behind: what it made goes unstarted.
      defer.Take();
      DestroyScene(scene);
      throw;
    }
    scene.loaded_ = true;
    // An additive load takes over as active, and resets the load time, only when no scene is
    // active.
    if (mode == LoadMode::Replace || !active_) {
      active_ = &scene;
      Time::S().sceneLoadTime = Time::S().gameTime;
    }
  }
  SceneLoaded.Invoke(scene);
  return &scene;
}

std::shared_ptr<SceneOperation> SceneManager::LoadAsync(std::string_view name, LoadMode mode) {
  auto op = std::make_shared<SceneOperation>();
  op->sceneName_ = std::string(name);
  op->mode_ = mode;
  const SceneDefinition* def = Definition(name);
  if (!def) {
    Log::Error("Scene '{}' cannot be loaded: no scene of that name is registered", name);
    return op;  // never completes, as a player would see a loading screen that stays
  }
  // A definition with no stages is activated by the first Update that handles it.
  op->stageCount_ = def->stages.size();
  pending_.push_back(op);
  return op;
}

bool SceneManager::Unload(std::string_view name) {
  Scene* s = Get(name);
  if (!s) {
    Log::Warning("Scene '{}' cannot be unloaded: it is not loaded", name);
    return false;
  }
  DestroyScene(*s);
  return true;
}

std::shared_ptr<SceneOperation> SceneManager::UnloadAsync(std::string_view name) {
  auto op = std::make_shared<SceneOperation>();
  op->sceneName_ = std::string(name);
  op->unload_ = true;
  pending_.push_back(op);
  return op;
}

// Old scenes go before the new components' deferred calls run. During those calls the operation
// still reports not done; SceneLoaded listeners already see it done, and Completed comes last.
void SceneManager::Activate(SceneOperation& op) {
  Scene& scene = *op.building_;
  if (op.mode_ == LoadMode::Replace) {
    std::vector<Scene*> old = Loaded();
    for (Scene* s : old)
      if (s != &scene) DestroyScene(*s);
  }
  scene.loaded_ = true;
  if (op.mode_ == LoadMode::Replace || !active_) {
    active_ = &scene;
    Time::S().sceneLoadTime = Time::S().gameTime;
  }
  runtime_.RunDeferred(op.deferred_);
  op.done_ = true;
  op.progress_ = 1.f;
  SceneLoaded.Invoke(scene);
  op.Completed.Invoke();
}

void SceneManager::Update() {
  if (pending_.empty()) return;
  // Operations started during this update wait for the next frame.
  auto ops = pending_;
  for (auto& op : ops) {
    if (op->unload_) {
      if (Get(op->sceneName_))
        DestroyScene(*Get(op->sceneName_));
      else
        Log::Warning("Scene '{}' cannot be unloaded: it is not loaded", op->sceneName_);
      op->done_ = true;
      std::erase(pending_, op);
      op->Completed.Invoke();
      continue;
    }
    const SceneDefinition* def = Definition(op->sceneName_);
    if (!op->building_) op->building_ = &CreateScene(def->name);
    if (op->nextStage_ < op->stageCount_) {
      // With flushing off, closing this scope runs nothing. The collected components gather in the
      // operation over several frames until Activate runs them together.
      Runtime::DeferScope defer(runtime_, false);
      auto& stage = def->stages[op->nextStage_++];
      try {
        if (stage.build) stage.build(*op->building_);
      } catch (...) {
        // The load is abandoned: the half-built scene is never activated by a later update.
        defer.Take();
        Scene* half = op->building_;
        op->building_ = nullptr;
        op->deferred_.clear();
        std::erase(pending_, op);
        DestroyScene(*half);
        // The exception leaves Update at once; operations later in the list stay pending for the
        // next call.
        throw;
      }
      auto items = defer.Take();
      op->deferred_.insert(op->deferred_.end(), items.begin(), items.end());
      // The extra one reserves a step for activation: three stages give 0.25, 0.5 and 0.75, and a
      // fourth update activates the scene and sets 1.
      op->progress_ = static_cast<float>(op->nextStage_) / static_cast<float>(op->stageCount_ + 1);
      continue;
    }
    // Removed before activation, so an exception from component or listener code cannot make a
    // later update activate it again.
    std::erase(pending_, op);
    Activate(*op);
  }
}

// Pending operations are dropped first and never complete. Half-built scenes are in scenes_ too,
// so they go with the rest, newest first, and the kept objects go last.
void SceneManager::DestroyAll() {
  pending_.clear();
  while (!scenes_.empty()) DestroyScene(*scenes_.back());
  if (kept_) DestroyObjectsOf(*kept_);
  active_ = nullptr;
}

}  // namespace engine
