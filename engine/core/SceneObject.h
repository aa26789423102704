#pragma once
// SceneObject: a named thing in a scene with a transform (SceneNode), a tag, a layer and
// components. Scenes own their objects; objects own their components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneNode.h"

namespace engine {

class Scene;
class Runtime;

class SceneObject : public Object {
 public:
  ~SceneObject() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  // Containment: an object tagged "PlayerBody" has the tag "Player".
  bool TagContains(std::string_view needle) const { return engine::TagContains(tag_, needle); }
  int Layer() const { return layer_; }
  // An out-of-range layer is layer 0. The node's watchers hear of every change.
  void SetLayer(int layer);
  // Sets the layer by name, defining the name if it is new.
  void SetLayer(std::string_view name) { SetLayer(Layers::Define(name)); }
  void SetLayerRecursively(int layer);

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  SceneNode& Node() { return node_; }
  const SceneNode& Node() const { return node_; }
  Scene& OwnerScene() const { return *scene_; }
  SceneObject* Parent() const { return node_.Parent() ? &node_.Parent()->Owner() : nullptr; }
  // A new child object (same scene), at the parent's origin.
  SceneObject& CreateChild(std::string name);

  template <class T, class... A>
  T& AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<SceneComponent, T>);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }

  template <class T>
  T* FindComponent() const {
    for (auto& c : components_)
      if (!c->destroying_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroying_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first. Inactive descendants are skipped
  // unless includeInactive (this object itself is always searched).
  template <class T>
  T* FindComponentInChildren(bool includeInactive = false) const {
    if (auto* t = FindComponent<T>()) return t;
    for (auto* child : node_.Children()) {
      const SceneObject& o = child->Owner();
      if (!includeInactive && !o.ActiveInHierarchy()) continue;
      if (auto* t = o.FindComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then each parent up to the root.
  template <class T>
  T* FindComponentInParents() const {
    for (const SceneObject* o = this; o; o = o->Parent())
      if (auto* t = o->FindComponent<T>()) return t;
    return nullptr;
  }

  const std::vector<std::unique_ptr<SceneComponent>>& Components() const { return components_; }

  // Moves this object's root (with everything under it) out of the scenes that loads replace.
  void KeepAcrossLoads();
  bool IsBeingDestroyed() const { return destroying_; }
  int RootIndex() const;

 private:
  friend class Scene;
  friend class Runtime;
  friend class SceneNode;
  SceneObject(Scene& scene, std::string name);

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    for (auto* t : FindComponents<T>()) out.push_back(t);
    for (auto* child : node_.Children()) {
      const SceneObject& o = child->Owner();
      if (!includeInactive && !o.ActiveInHierarchy()) continue;
      o.CollectInChildren<T>(out, includeInactive);
    }
  }

  void Attach(std::unique_ptr<SceneComponent> c);
  void UpdateActiveInHierarchy();
  void BeforeReparent(SceneObject* newParent);
  void AfterReparent();
  void MoveToScene(Scene& scene);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool destroyQueued_ = false;
  Scene* scene_;
  std::size_t sceneIndex_ = 0;
  SceneNode node_;
  std::vector<std::unique_ptr<SceneComponent>> components_;
};

template <class T>
T* SceneComponent::FindComponent() const {
  return owner_->FindComponent<T>();
}
template <class T>
T* SceneComponent::FindComponentInChildren(bool includeInactive) const {
  return owner_->FindComponentInChildren<T>(includeInactive);
}
template <class T>
T* SceneComponent::FindComponentInParents() const {
  return owner_->FindComponentInParents<T>();
}

// Destruction. The plain forms take effect at the end of the current frame; the immediate
// forms at once. Destroying an object destroys its children and components with it.
void Destroy(SceneObject& object);
void Destroy(SceneComponent& component);
void DestroyImmediate(SceneObject& object);
void DestroyImmediate(SceneComponent& component);

}  // namespace engine
