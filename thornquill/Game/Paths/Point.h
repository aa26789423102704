#pragma once
// Point: one node of a footpath or a road. Paths are chains of nodes linked both ways; cars
// follow nextPoint only, people walk either way.
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class Point : public engine::SceneComponent {
 public:
  engine::Ref<Point> nextPoint;
  engine::Ref<Point> previousPoint;
};

}  // namespace Thornquill::Game
