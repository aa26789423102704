#pragma once
// WaterVolume: a box of water. Animals whose body reaches deep enough into it swim at its
// surface (see AnimalLocomotion). The box is centred on the object's node, axis-aligned,
// `size` wide (scaled by the node's scale); its top face is the water surface.
#include <glm/vec3.hpp>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"

namespace engine {

class WaterVolume : public SceneComponent {
 public:
  const glm::vec3& Size() const { return size_; }
  void SetSize(const glm::vec3& size);
  // World height of the water surface.
  float SurfaceHeight() const;
  // Whether the world point lies inside the box (a point above the surface is outside).
  bool Contains(const glm::vec3& worldPoint) const;
  // Whether the point lies within the box's horizontal extent, at any height below the
  // surface (an animal that jumped in and went under is still in the water).
  bool ContainsBelowSurface(const glm::vec3& worldPoint) const;

  // The enabled water volume under the point (the one with the highest surface when several
  // overlap), or nullptr. Looks only at the current runtime's volumes.
  static WaterVolume* Find(const glm::vec3& worldPoint);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  glm::vec3 size_{10.f, 2.f, 10.f};
};

// The runtime's list of enabled water volumes (kept by the volumes themselves).
class WaterVolumes : public RuntimeService {
 public:
  const std::vector<WaterVolume*>& All() const { return volumes_; }

 private:
  friend class WaterVolume;
  std::vector<WaterVolume*> volumes_;
};

}  // namespace engine
