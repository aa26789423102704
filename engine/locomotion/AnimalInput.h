#pragma once
// AnimalInput: the movement commands an animal's locomotion controller obeys. Whoever drives
// the animal writes them (the player's input each physics step, or the AI control); the
// controller reads them in its own physics step. Disabling this component (or its object)
// leaves the animal without input: it stops, stays where it is and does nothing until the
// component is enabled again.
#include "engine/core/SceneComponent.h"

namespace engine {

// How `horizontal` and `vertical` are read.
enum class InputSpace {
  // Keyboard and tank-like control: `horizontal` turns (-1 left … 1 right), `vertical` moves
  // forward (1) or back (-1); a `vertical` of 2 (or `shift` with `vertical` above 0.7)
  // means sprinting forward.
  Character,
  // A stick direction relative to the camera: (`horizontal`, `vertical`) is the direction to
  // go in, seen from a camera whose yaw is `cameraYaw` (degrees, 0 = looking along +Z); its
  // length (up to 1) is how fast. The animal turns toward it. With `cameraYaw` 0 this is a
  // direction in the world (x, z), which is what the AI control writes.
  Camera,
};

class AnimalInput : public SceneComponent {
 public:
  bool jump = false;
  bool shift = false;  // sprint
  bool attack = false;
  bool swim = false;  // set by water triggers: swim at the water surface
  float horizontal = 0.f;
  float vertical = 0.f;
  InputSpace space = InputSpace::Character;
  float cameraYaw = 0.f;

  // Every command back to rest (space and camera yaw are kept).
  void Clear() {
    jump = shift = attack = swim = false;
    horizontal = vertical = 0.f;
  }
};

}  // namespace engine
