#pragma once
// PlayerRescue: on the player's root. When the animal has left the town — under the ground
// or past its edges (thrown over the walls, fallen through the terrain) — for a second, it
// is put back on the nearest point of the navigation surface, at rest. An animal away in an
// area scene (the home yard, far from the town) is left alone, and so is one in a scene
// without the town.
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Game {

class WorldBounds;

class PlayerRescue : public engine::SceneComponent {
 public:
  // Seconds out of the town before the animal is brought back.
  static constexpr float kGrace = 1.f;
  // Metres under the ground, and past the edges, that count as out.
  static constexpr float kBelowGround = 1.5f;
  static constexpr float kPastEdge = 0.5f;

  // Times the animal has been brought back.
  int rescues = 0;

 protected:
  void OnFrame() override;

 private:
  WorldBounds* Bounds();
  void BringBack();
  engine::Ref<WorldBounds> bounds_;
  float lookAgain_ = 0.f;
  float outFor_ = 0.f;
};

}  // namespace Thornquill::Game
