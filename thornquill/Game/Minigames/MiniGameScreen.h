#pragma once
// What every minigame's setup builds the same way: its own screen over the world's, the
// instructions with their Start button and the countdown, a labelled counter at the top, the
// camera that films the play, and a piece's number read with a fallback.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "thornquill/Game/MissionPieces/MissionTemplates.h"

namespace engine {
class SceneObject;
namespace render {
class Camera;
}
namespace ui {
class Text;
}
}  // namespace engine

namespace Thornquill::Data::Levels {

class MiniGameController;

inline const glm::vec4 kMiniGamePanel{0.06f, 0.09f, 0.12f, 0.86f};
inline const glm::vec4 kMiniGameLabel{0.85f, 0.9f, 0.95f, 1.f};

// A piece's number by name, or `fallback` when the content leaves it out.
float Number(const MissionTemplates::Piece& p, const char* name, float fallback);
// The minigame's own screen: a canvas over the world's, inside the setup (it goes with it).
engine::SceneObject& MakeOverlay(engine::SceneObject& o);
// The instructions with their start button, and the countdown's text.
void MakeIntro(MiniGameController& controller, engine::SceneObject& overlay, const std::string& title,
               const std::string& howTo);
// A labelled value at the top of the screen; returns the value (and the label through `label`).
engine::ui::Text& Counter(engine::SceneObject& overlay, const std::string& name, float x, const std::string& text,
                          engine::ui::Text** label = nullptr);
// A camera at `at` in the parent's frame, looking along its +Z, `pitch` degrees down.
engine::render::Camera& MakeCamera(engine::SceneObject& parent, const glm::vec3& at, float pitch);

}  // namespace Thornquill::Data::Levels
