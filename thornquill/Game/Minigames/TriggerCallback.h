#pragma once
// TriggerCallback: a relay on a trigger volume (a fruit basket, a basketball hoop). It passes
// every collider that enters or leaves the volume, and whose tag contains the listener's tag,
// on to a listener that is not a component of the volume itself.
#include <string>

#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
}

namespace Thornquill::Data::Levels {

class ITriggerListener {
 public:
  virtual ~ITriggerListener() = default;
  // The word an entering collider's tag must contain to be passed on.
  virtual std::string Tag() const = 0;
  virtual void SetTag(std::string tag) = 0;
  // A collider whose tag contains Tag() entered the volume; obj is its object.
  virtual void OnEnter(engine::SceneObject& obj) = 0;
  // Such a collider left the volume.
  virtual void OnExit() = 0;
};

class TriggerCallback : public engine::SceneComponent {
 public:
  // Not owned: the listener is a component of the same minigame and outlives the relay's use.
  ITriggerListener* listener = nullptr;

  void Init(ITriggerListener* l) { listener = l; }

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
};

}  // namespace Thornquill::Data::Levels
