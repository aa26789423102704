#pragma once
// Scenes and their loading. A scene is a named set of objects built by a registered
// builder. Loads replace the current scenes (objects kept across loads survive) or add a
// scene on top; either can run in the background over several frames with a progress
// that a loading screen shows.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/SceneObject.h"

namespace engine {

class Runtime;

class Scene {
 public:
  Scene(Runtime& runtime, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  bool IsLoaded() const { return loaded_; }
  Runtime& OwnerRuntime() const { return *runtime_; }

  // A new root object.
  SceneObject& CreateObject(std::string name);
  std::vector<SceneObject*> Roots() const;
  std::size_t ObjectCount() const { return objects_.size(); }
  // First root (or, with a path "a/b", descendant) by name, active or not.
  SceneObject* Find(std::string_view path) const;

  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (!includeInactive && !o->ActiveInHierarchy()) continue;
      if (auto* t = o->FindComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  void CollectAll(std::vector<T*>& out, bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (!includeInactive && !o->ActiveInHierarchy()) continue;
      for (auto* t : o->FindComponents<T>()) out.push_back(t);
    }
  }

 private:
  friend class SceneObject;
  friend class SceneNode;
  friend class Runtime;
  friend class SceneManager;
  void Adopt(std::unique_ptr<SceneObject> object);
  std::unique_ptr<SceneObject> Release(SceneObject& object);
  void AddRoot(SceneObject& o);
  void RemoveRoot(SceneObject& o);

  Runtime* runtime_;
  std::string name_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
};

// One stage of building a scene; an asynchronous load runs one stage per frame.
struct SceneStage {
  std::string label;
  std::function<void(Scene&)> build;
};

struct SceneDefinition {
  std::string name;
  std::vector<SceneStage> stages;
};

enum class LoadMode { Replace, Additive };

// The handle of a background load or unload.
class SceneOperation {
 public:
  // 0 … 1; 1 only once done.
  float Progress() const { return done_ ? 1.f : progress_; }
  bool IsDone() const { return done_; }
  const std::string& SceneName() const { return sceneName_; }
  // Raised once when the operation completes.
  EventList<> Completed;

 private:
  friend class SceneManager;
  std::string sceneName_;
  LoadMode mode_ = LoadMode::Replace;
  bool unload_ = false;
  bool done_ = false;
  float progress_ = 0.f;
  std::size_t nextStage_ = 0;
  std::size_t stageCount_ = 0;
  Scene* building_ = nullptr;
  std::vector<Ref<SceneComponent>> deferred_;
};

class SceneManager {
 public:
  explicit SceneManager(Runtime& runtime);
  ~SceneManager();

  void Register(SceneDefinition definition);
  // A builder made of one stage.
  void Register(std::string name, std::function<void(Scene&)> build);
  bool IsRegistered(std::string_view name) const;

  // Builds the scene now. Replace destroys every loaded scene (objects kept across loads
  // survive) before the new one is built. Returns nullptr, with an error in the log, when no
  // builder has that name.
  Scene* Load(std::string_view name, LoadMode mode = LoadMode::Replace);
  // Builds the scene in the background, one stage per frame; the old scenes stay until the
  // new one is complete. A missing scene logs an error and returns a handle that never ends.
  std::shared_ptr<SceneOperation> LoadAsync(std::string_view name, LoadMode mode = LoadMode::Replace);
  // Destroys a loaded scene now / at the start of the next frame.
  bool Unload(std::string_view name);
  std::shared_ptr<SceneOperation> UnloadAsync(std::string_view name);

  // The scene that new objects go to and whose load time TimeSinceSceneLoad counts from.
  Scene* Active() const { return active_; }
  void SetActive(Scene& scene) { active_ = &scene; }
  Scene* Get(std::string_view name) const;
  std::vector<Scene*> Loaded() const;
  // Holds the objects kept across loads.
  Scene& Kept() { return *kept_; }

  // Raised after a scene has been loaded (and its objects have had their creation step).
  EventList<Scene&> SceneLoaded;
  // Raised before a scene's objects are destroyed.
  EventList<Scene&> SceneUnloading;

  // Runs pending background operations (one step each); called by the frame loop.
  void Update();
  // Destroys every scene including the kept objects (runtime shutdown).
  void DestroyAll();

 private:
  friend class Runtime;
  const SceneDefinition* Definition(std::string_view name) const;
  Scene& CreateScene(const std::string& name);
  void DestroyScene(Scene& scene);
  void DestroyObjectsOf(Scene& scene);
  void Activate(SceneOperation& op);

  Runtime& runtime_;
  std::vector<SceneDefinition> definitions_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> kept_;
  Scene* active_ = nullptr;
  std::vector<std::shared_ptr<SceneOperation>> pending_;
};

}  // namespace engine
