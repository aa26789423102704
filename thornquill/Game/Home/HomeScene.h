#pragma once
// The player's home: an area loaded on top of the world through the door of the home
// house. A yard with fenced plots where improvements can be built, the way back out, and
// the shop panel for the plot the animal stands on. It lies far from the town, so its
// floor and walls never meet the streets.
namespace engine {
class Scene;
}

namespace Thornquill::Game {

inline constexpr const char* kHomeScene = "home";

void BuildHomeScene(engine::Scene& scene);

}  // namespace Thornquill::Game
