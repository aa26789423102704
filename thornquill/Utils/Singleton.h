#pragma once
// The one-instance base of process-wide components (the data hub, the ad controller…).
// The first component of type T to be created becomes Instance and survives scene loads
// together with its whole scene object; any later one is a duplicate whose scene object
// is switched off at once (nothing else on it runs) and destroyed at the end of the frame.
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace Thornquill::Utils {

template <class T>
class Singleton : public engine::SceneComponent {
 public:
  // The registered component, or nullptr before the first one is created / after its
  // scene object was destroyed.
  static T* Instance() { return instance_.Get(); }

 protected:
  void OnCreate() override {
    if (instance_) {
      engine::SceneObject& duplicate = Owner();
      duplicate.SetActive(false);
      engine::Destroy(duplicate);
      return;
    }
    instance_ = engine::Ref<T>(static_cast<T*>(this));
    Owner().KeepAcrossLoads();
  }

 private:
  static inline engine::Ref<T> instance_;
};

}  // namespace Thornquill::Utils
