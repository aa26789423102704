#pragma once
// How a computer player runs a race or a follow run: straight for the checkpoint the player
// needs (sprinting), or after the leader (sprinting only to catch up), leaving coins and props
// alone while it is on. The autoplay asks each step.
#include <glm/vec3.hpp>
#include <optional>

namespace Thornquill::Game {

struct AutoRaceStep {
  glm::vec3 target{0.f};  // where to head now
  bool sprint = false;
};

// What to do while a race or a follow run of the scene is on and its countdown is over;
// nothing otherwise (no run, still on the start line, or already decided).
std::optional<AutoRaceStep> AutoRaceStepFor(const glm::vec3& here);

}  // namespace Thornquill::Game
