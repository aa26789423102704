#pragma once
// The transform of a scene object: parent, children, position, rotation and scale.
// Conventions: Y is up, metres; local forward is +Z, right is +X, up is +Y (a right-handed
// frame in which a positive turn about Y swings forward toward right, like a compass).
// Angles given as Euler angles are in degrees, applied roll (Z), then pitch (X), then yaw (Y).
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

// Told when the world transform of a watched node may have changed (its own or a parent's).
// A watcher hears of the first such change after the node's Version() or world matrix was
// last read; further changes before the next read are not told again, so whoever listens
// reads Version() (or the matrix) when it acts on the news. A new parent always counts as a
// change. A watcher also hears, every time, that the node's object was put on another layer.
class TransformWatcher {
 public:
  virtual void OnTransformChanged() = 0;
  virtual void OnLayerChanged() {}

 protected:
  TransformWatcher() = default;
  TransformWatcher(const TransformWatcher&) = delete;
  TransformWatcher& operator=(const TransformWatcher&) = delete;
  ~TransformWatcher() = default;

 private:
  friend class SceneNode;
  TransformWatcher* nextWatcher_ = nullptr;
};

class SceneNode {
 public:
  explicit SceneNode(SceneObject& owner) : owner_(&owner) {}
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;

  SceneObject& Owner() const { return *owner_; }

  // Hierarchy. SetParent(nullptr) makes the node a root of its scene. With keepWorld the
  // node keeps its world position, rotation and (as far as possible) scale.
  SceneNode* Parent() const { return parent_; }
  void SetParent(SceneNode* parent, bool keepWorld = true);
  const std::vector<SceneNode*>& Children() const { return children_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  SceneNode* Child(int index) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  bool IsChildOf(const SceneNode& ancestor) const;
  SceneNode& Root();
  // A descendant by name; "a/b/c" walks a path of names.
  SceneNode* Find(std::string_view path) const;

  // Local transform, relative to the parent.
  const glm::vec3& LocalPosition() const { return localPosition_; }
  const glm::quat& LocalRotation() const { return localRotation_; }
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& r);
  void SetLocalScale(const glm::vec3& s);
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World transform.
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  glm::vec3 LossyScale() const;
  glm::vec3 EulerAngles() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& r);
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);

  glm::vec3 Forward() const;
  glm::vec3 Right() const;
  glm::vec3 Up() const;
  // Turns the node so its forward points at `target` (nothing happens when it is on top of it).
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
  void Translate(const glm::vec3& delta, bool inWorld = false);
  void Rotate(const glm::vec3& eulerDegrees, bool inWorld = false);

  const glm::mat4& LocalToWorld() const;
  glm::mat4 WorldToLocal() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

  // Grows whenever this node's world transform may have changed (its own or a parent's)
  // since the version was last read; changes between two reads may count as one.
  unsigned Version() const {
    if (untouched_) MarkRead();
    return version_;
  }

  // A watcher stays on the node until it is removed (at the latest before it is destroyed).
  void AddWatcher(TransformWatcher& watcher);
  void RemoveWatcher(TransformWatcher& watcher);

  static glm::quat FromEuler(const glm::vec3& degrees);
  static glm::vec3 ToEuler(const glm::quat& q);

 private:
  friend class SceneObject;
  friend class Runtime;
  void Invalidate();
  void DetachFromParent();
  void MarkRead() const;
  void TellLayerChanged();

  SceneObject* owner_;
  SceneNode* parent_ = nullptr;
  std::vector<SceneNode*> children_;
  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  mutable glm::mat4 world_{1.f};
  mutable bool worldDirty_ = true;
  // Set when the node and its whole subtree have been invalidated and nothing has read the
  // version or world matrix of any of them since: invalidating it again has nothing to add.
  // A set node's children are all set; reading a node clears it and its ancestors.
  mutable bool untouched_ = false;
  unsigned version_ = 0;
  TransformWatcher* watchers_ = nullptr;
};

}  // namespace engine
