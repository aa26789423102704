#pragma once
// MovingObject: the base of the path walkers (people and cars). A walker heads for its
// target node and is moved once per physics step; the path controller that spawned it takes
// it back to the pool. A walker placed by hand has no controller.
//
// Losing the path: a walker whose target node is missing (never set, or destroyed), or that
// reaches a node without the link it follows (nextPoint forward, previousPoint the other
// way), stands where it is — a person goes idle, a car stops — until its controller recalls
// it once the player is far enough away. It never guesses a way on.
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Paths/Point.h"

namespace Thornquill::Game {

class PathController;
class PopupController;

class MovingObject : public engine::SceneComponent {
 public:
  // Units per second.
  float speed = 3.f;
  // The controller that spawned this walker (empty when placed by hand).
  engine::Ref<PathController> controller;
  // The node it is heading for.
  engine::Ref<Point> target;

  virtual void Move() = 0;

 protected:
  void OnPhysicsStep() override { Move(); }
  // Where damage numbers go: the controller's popups, or for a walker placed by hand the
  // scene's popup controller (none: no number is shown).
  PopupController* Popups() const;
};

}  // namespace Thornquill::Game
