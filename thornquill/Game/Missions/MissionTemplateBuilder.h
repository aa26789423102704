#pragma once
// How the quest controller places a mission's scene objects: the scene hands it a builder
// that turns the level's template names into objects (each one's pieces, goals and arrow
// targets), and the controller destroys what it got back when the mission ends. Keeping it
// a function lets the controller run without knowing the pieces, and lets a test hand it
// objects of its own.
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Data::Levels {

class Level;

// Builds the objects of every template of `level` into `scene` (active, at their authored
// places) and returns their root objects, in the order of `level.levelTemplates`.
using MissionTemplateBuilder =
    std::function<std::vector<engine::SceneObject*>(const Level& level, engine::Scene& scene)>;

}  // namespace Thornquill::Data::Levels
