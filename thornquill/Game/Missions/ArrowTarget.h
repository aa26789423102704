#pragma once
// Something the quest arrow can point at while a mission runs: an item to collect, a point
// to reach, an animal to follow. Mission pieces implement it beside their other work; the
// arrow collects every target on the objects a mission placed.
namespace engine {
class SceneNode;
}

namespace Thornquill::Data::Levels {

class IArrowTarget {
 public:
  virtual ~IArrowTarget() = default;
  // Where the target is.
  virtual engine::SceneNode& GetTransform() = 0;
  virtual bool IsActive() const = 0;
  virtual void SetActive(bool active) = 0;
  // The arrow hides while the player is nearer than this (metres).
  virtual float DistDrawArrow() const = 0;
};

}  // namespace Thornquill::Data::Levels
