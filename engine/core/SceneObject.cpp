/*
 * Manages an object's layer, its attached components, its active state and its place in a scene.
 * activeInHierarchy_ is a cached value, pushed down from parent to child when an active flag or a
 * parent changes. SceneNode::SetParent calls BeforeReparent while the old parent link still stands
 * and AfterReparent once the new one is set, which keeps the scene's roots in step with the
 * parentless nodes.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene), node_(*this) {}

SceneObject::~SceneObject() { MarkDestroyed(); }

SceneObject& SceneObject::CreateChild(std::string name) {
  SceneObject& child = scene_->CreateObject(std::move(name));
  child.node_.SetParent(&node_, false);
  return child;
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer >= Layers::kCount) layer = 0;
  // An out-of-range layer has become 0 by now, so it is no news to an object already on 0.
  if (layer == layer_) return;
  layer_ = layer;
  node_.TellLayerChanged();
}

void SceneObject::SetLayerRecursively(int layer) {
  SetLayer(layer);
  for (auto* c : node_.Children()) c->Owner().SetLayerRecursively(layer);
}

void SceneObject::Attach(std::unique_ptr<SceneComponent> c) {
  // Set first, because the component's life points may run from Refresh and use Owner().
  c->owner_ = this;
  SceneComponent& ref = *c;
  components_.push_back(std::move(c));
  scene_->OwnerRuntime().Refresh(ref);
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy();
}

void SceneObject::UpdateActiveInHierarchy() {
  const SceneObject* parent = Parent();
  const bool now = activeSelf_ && !destroying_ && (parent ? parent->activeInHierarchy_ : true);
  // The children depend on this object through this flag alone, so an unchanged value ends the
  // walk.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  Runtime& rt = scene_->OwnerRuntime();
  // Callbacks may add or destroy components and children: walk over references.
  std::vector<Ref<SceneComponent>> comps;
  comps.reserve(components_.size());
  for (auto& c : components_) comps.emplace_back(c.get());
  for (auto& c : comps)
    if (c) rt.Refresh(*c);
  std::vector<Ref<SceneObject>> kids;
  kids.reserve(node_.Children().size());
  for (auto* k : node_.Children()) kids.emplace_back(&k->Owner());
  // A callback may have moved the child away; AfterReparent has then updated it under its new
  // parent.
  for (auto& k : kids)
    if (k && k->Parent() == this) k->UpdateActiveInHierarchy();
}

void SceneObject::BeforeReparent(SceneObject* newParent) {
  if (newParent && &newParent->OwnerScene() != scene_) MoveToScene(newParent->OwnerScene());
  // After MoveToScene, scene_ is the new scene, and that is where the root entry now stands.
  if (!node_.Parent()) scene_->RemoveRoot(*this);
}

void SceneObject::AfterReparent() {
  if (!node_.Parent()) scene_->AddRoot(*this);
  UpdateActiveInHierarchy();
}

void SceneObject::MoveToScene(Scene& target) {
  if (&target == scene_) return;
  const bool root = node_.Parent() == nullptr;
  if (root) scene_->RemoveRoot(*this);
  target.Adopt(scene_->Release(*this));
  scene_ = &target;
  if (root) target.AddRoot(*this);
  for (auto* c : node_.Children()) c->Owner().MoveToScene(target);
}

void SceneObject::KeepAcrossLoads() {
  SceneObject& root = node_.Root().Owner();
  root.MoveToScene(scene_->OwnerRuntime().Scenes().Kept());
}

int SceneObject::RootIndex() const {
  auto& r = scene_->roots_;
  auto it = std::find(r.begin(), r.end(), this);
  return it == r.end() ? -1 : static_cast<int>(it - r.begin());
}

}  // namespace engine
