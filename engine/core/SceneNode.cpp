/*
 * Keeps a tree of local transforms and derives world values from it on demand. The transform
 * setters change local values and call Invalidate, which marks the subtree dirty, raises the
 * versions and tells the watchers. LocalToWorld rebuilds a dirty matrix from the parent's when it
 * is next asked for. The untouched_ flag joins the two halves: Invalidate sets it and a read
 * clears it, so repeated changes with no read between them stop at once. World setters first
 * convert into the parent's space.
 */
#include "engine/core/SceneNode.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/SceneObject.h"

namespace engine {

glm::quat SceneNode::FromEuler(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 SceneNode::ToEuler(const glm::quat& q) {
  // Inverse of FromEuler (yaw * pitch * roll).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m = Ry * Rx * Rz ; m[2][1] = -sin(pitch) with glm's column-major m[col][row].
  const float sp = std::clamp(-m[2][1], -1.f, 1.f);
  float pitch = std::asin(sp);
  float yaw, roll;
  // Near pitch 90 or -90 (from about 89.2 degrees) yaw and roll turn about the same axis. Yaw then
  // takes the whole turn: pitch 90, yaw 50, roll 20 comes back as yaw 30, roll 0.
  if (std::abs(sp) < 0.9999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    yaw = std::atan2(-m[0][2], m[0][0]);
    roll = 0.f;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(pitch, yaw, roll));
  for (int i = 0; i < 3; ++i) {
    if (deg[i] < 0.f) deg[i] += 360.f;
    // Adding 360 to a tiny negative such as -0.000001 rounds to 360 in float; this brings it back
    // to 0.
    if (deg[i] >= 360.f) deg[i] -= 360.f;
  }
  return deg;
}

SceneNode* SceneNode::Child(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int SceneNode::SiblingIndex() const {
  if (!parent_) return owner_->RootIndex();
  auto& c = parent_->children_;
  return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void SceneNode::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& c = parent_->children_;
  c.erase(std::find(c.begin(), c.end(), this));
  // The range is that of the list without this node: among 4 children, index 9 becomes 3, the end.
  index = std::clamp(index, 0, static_cast<int>(c.size()));
  c.insert(c.begin() + index, this);
}

bool SceneNode::IsChildOf(const SceneNode& ancestor) const {
  // Starts at the node itself, so a node counts as its own child; SetParent relies on that to
  // refuse itself.
  for (const SceneNode* n = this; n; n = n->parent_)
    if (n == &ancestor) return true;
  return false;
}

SceneNode& SceneNode::Root() {
  SceneNode* n = this;
  while (n->parent_) n = n->parent_;
  return *n;
}

SceneNode* SceneNode::Find(std::string_view path) const {
  const SceneNode* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const SceneNode* next = nullptr;
    // Looks at direct children and takes the first match, without trying a later child of the same
    // name if the rest of the path fails.
    for (auto* c : cur->children_)
      if (c->owner_->Name() == name) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return cur == this ? nullptr : const_cast<SceneNode*>(cur);
}

void SceneNode::DetachFromParent() {
  if (!parent_) return;
  auto& c = parent_->children_;
  c.erase(std::find(c.begin(), c.end(), this));
  parent_ = nullptr;
}

void SceneNode::SetParent(SceneNode* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  // The world values must be taken while the old parent is still linked. Reading the matrix also
  // clears untouched_, so the Invalidate at the end reaches the watchers.
  const glm::vec3 wp = Position();
  const glm::quat wr = Rotation();
  const glm::vec3 ws = LossyScale();
  owner_->BeforeReparent(parent ? &parent->Owner() : nullptr);
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  owner_->AfterReparent();
  if (keepWorld) {
    if (parent_) {
      const glm::quat pr = parent_->Rotation();
      localRotation_ = glm::normalize(glm::inverse(pr) * wr);
      localPosition_ = parent_->InverseTransformPoint(wp);
      const glm::vec3 ps = parent_->LossyScale();
      // World scale 2 under a parent scaled 4 gives local 0.5; a parent scale of 0 gives 0 instead
      // of a division by zero.
      localScale_ = {ps.x != 0 ? ws.x / ps.x : 0.f, ps.y != 0 ? ws.y / ps.y : 0.f, ps.z != 0 ? ws.z / ps.z : 0.f};
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  Invalidate();
}

void SceneNode::Invalidate() {
  if (untouched_) return;  // the subtree is invalid already and nobody has looked since
  ++version_;
  worldDirty_ = true;
  // Set before the children: a watcher that reads one of them clears it again.
  untouched_ = true;
  // The link is read after the call, so a watcher must not remove itself from inside it.
  for (TransformWatcher* w = watchers_; w; w = w->nextWatcher_) w->OnTransformChanged();
  for (auto* c : children_) c->Invalidate();
}

void SceneNode::MarkRead() const {
  // An unset node's ancestors are all unset, so the walk may stop at the first one.
  for (const SceneNode* n = this; n && n->untouched_; n = n->parent_) n->untouched_ = false;
}

void SceneNode::TellLayerChanged() {
  for (TransformWatcher* w = watchers_; w; w = w->nextWatcher_) w->OnLayerChanged();
}

void SceneNode::AddWatcher(TransformWatcher& watcher) {
  // The link is part of the watcher, so it can stand in one list once; adding it twice would close
  // the list into a loop.
  for (TransformWatcher* w = watchers_; w; w = w->nextWatcher_)
    if (w == &watcher) return;
  watcher.nextWatcher_ = watchers_;
  watchers_ = &watcher;
}

void SceneNode::RemoveWatcher(TransformWatcher& watcher) {
  for (TransformWatcher** w = &watchers_; *w; w = &(*w)->nextWatcher_)
    if (*w == &watcher) {
      *w = watcher.nextWatcher_;
      watcher.nextWatcher_ = nullptr;
      return;
    }
}

void SceneNode::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  Invalidate();
}
void SceneNode::SetLocalRotation(const glm::quat& r) {
  // Rotation() multiplies these without normalizing again, so each must be of unit length.
  localRotation_ = glm::normalize(r);
  Invalidate();
}
void SceneNode::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  Invalidate();
}
glm::vec3 SceneNode::LocalEulerAngles() const { return ToEuler(localRotation_); }
void SceneNode::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(FromEuler(d)); }

const glm::mat4& SceneNode::LocalToWorld() const {
  if (worldDirty_) {
    glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.f), localScale_);
    world_ = parent_ ? parent_->LocalToWorld() * local : local;
    worldDirty_ = false;
    untouched_ = false;  // the parents' own reads cleared theirs
  }
  return world_;
}

glm::mat4 SceneNode::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 SceneNode::Position() const { return glm::vec3(LocalToWorld()[3]); }

glm::quat SceneNode::Rotation() const {
  glm::quat r = localRotation_;
  // Uses the rotations alone, so scale cannot distort the result. Unlike reading the matrix, this
  // does not clear untouched_.
  for (const SceneNode* n = parent_; n; n = n->parent_) r = n->localRotation_ * r;
  return r;
}

glm::vec3 SceneNode::LossyScale() const {
  glm::vec3 s = localScale_;
  // Multiplies axis by axis and ignores turns between the levels: an unscaled child turned 90
  // degrees about Y under a parent scaled (2, 1, 1) still reports 2 for x.
  for (const SceneNode* n = parent_; n; n = n->parent_) s *= n->localScale_;
  return s;
}

glm::vec3 SceneNode::EulerAngles() const { return ToEuler(Rotation()); }

void SceneNode::SetPosition(const glm::vec3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Invalidate();
}

void SceneNode::SetRotation(const glm::quat& r) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * r : r);
  Invalidate();
}

void SceneNode::SetEulerAngles(const glm::vec3& d) { SetRotation(FromEuler(d)); }

void SceneNode::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * r : r);
  // One call after both values are set, so a watcher that reads the node here never sees the new
  // position with the old rotation.
  Invalidate();
}

glm::vec3 SceneNode::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 SceneNode::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 SceneNode::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

void SceneNode::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 f = target - Position();
  const float len = glm::length(f);
  if (len < 1e-6f) return;
  f /= len;
  glm::vec3 up = worldUp;
  // An up nearly parallel to f gives no usable right axis. Looking straight up with Y as up, f.y
  // is 1, so Z takes its place.
  if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f)
    up = std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
  const glm::vec3 r = glm::normalize(glm::cross(up, f));
  const glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  SetRotation(glm::quat_cast(m));
}

void SceneNode::Translate(const glm::vec3& delta, bool inWorld) {
  SetPosition(Position() + (inWorld ? delta : Rotation() * delta));
}

void SceneNode::Rotate(const glm::vec3& eulerDegrees, bool inWorld) {
  const glm::quat q = FromEuler(eulerDegrees);
  if (inWorld)
    SetRotation(q * Rotation());
  else
    SetLocalRotation(localRotation_ * q);
}

glm::vec3 SceneNode::TransformPoint(const glm::vec3& p) const { return glm::vec3(LocalToWorld() * glm::vec4(p, 1.f)); }
glm::vec3 SceneNode::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(WorldToLocal() * glm::vec4(p, 1.f));
}
glm::vec3 SceneNode::TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
glm::vec3 SceneNode::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(Rotation()) * d; }

}  // namespace engine
