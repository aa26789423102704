/*
 * Volumes enter a per-runtime list when enabled and leave it when disabled; Find scans that list
 * and tests each box from its node's current position and scale, so moved volumes need no update
 * call.
 */
#include "engine/locomotion/WaterVolume.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"

namespace engine {

void WaterVolume::SetSize(const glm::vec3& size) {
  // A NaN or infinity in one component carries into the sum, so a single test rejects the whole
  // size and keeps the old one.
  if (!std::isfinite(size.x + size.y + size.z)) return;
  size_ = glm::max(size, glm::vec3(0.f));
}

float WaterVolume::SurfaceHeight() const {
  const SceneNode& n = Node();
  // The absolute value keeps the surface on top under mirrored scale: centre 1, size 2, scale -3
  // gives 4.
  return n.Position().y + 0.5f * size_.y * std::abs(n.LossyScale().y);
}

bool WaterVolume::ContainsBelowSurface(const glm::vec3& p) const {
  const SceneNode& n = Node();
  const glm::vec3 c = n.Position();
  const glm::vec3 h = 0.5f * size_ * glm::abs(n.LossyScale());
  return std::abs(p.x - c.x) <= h.x && std::abs(p.z - c.z) <= h.z && p.y <= c.y + h.y;
}

bool WaterVolume::Contains(const glm::vec3& p) const {
  if (!ContainsBelowSurface(p)) return false;
  const SceneNode& n = Node();
  return p.y >= n.Position().y - 0.5f * size_.y * std::abs(n.LossyScale().y);
}

WaterVolume* WaterVolume::Find(const glm::vec3& p) {
  Runtime* rt = Runtime::TryCurrent();
  if (!rt) return nullptr;
  auto* reg = rt->FindService<WaterVolumes>();
  if (!reg) return nullptr;
  WaterVolume* best = nullptr;
  float bestTop = 0.f;
  for (WaterVolume* v : reg->volumes_) {
    if (!v->ContainsBelowSurface(p)) continue;
    const float top = v->SurfaceHeight();
    // On equal heights the volume earlier in the list wins.
    if (!best || top > bestTop) {
      best = v;
      bestTop = top;
    }
  }
  return best;
}

void WaterVolume::OnEnabled() {
  auto& list = Runtime::Current().Service<WaterVolumes>().volumes_;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void WaterVolume::OnDisabled() {
  // The list holds raw pointers, so a disabled volume must not stay in it.
  if (Runtime* rt = Runtime::TryCurrent())
    if (auto* reg = rt->FindService<WaterVolumes>()) std::erase(reg->volumes_, this);
}

}  // namespace engine
