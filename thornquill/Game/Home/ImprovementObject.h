#pragma once
// A plot of the home: a trigger that offers its improvement to the player walking in, a
// fence shown while it is not built and the finished object shown once it is. A plot whose
// improvement name matches nothing in the home data logs it once and switches itself off.
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Data/Home/HomeData.h"

namespace engine {
class SceneObject;
class Collider;
}  // namespace engine

namespace Thornquill::Game {

class ImprovementController;

class ImprovementObject : public engine::SceneComponent {
 public:
  // The improvement this plot builds (Data::Home::HomeData::Improvement::name).
  std::string improvementName;
  engine::Ref<engine::SceneObject> fenceGameObj;
  engine::Ref<engine::SceneObject> improvementGameObj;
  engine::Ref<ImprovementController> controller;
  Data::Home::HomeData::Improvement* improvement = nullptr;

  // The improvement is built: the fence goes, the finished object shows.
  void Bought();

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
};

}  // namespace Thornquill::Game
