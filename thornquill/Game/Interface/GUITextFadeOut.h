#pragma once
// A one-line message that shows at full strength and then fades out by itself. A new
// message replaces the one on screen at once and starts its timing over.
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {
class Text;
}

namespace Thornquill::Game {

class GUITextFadeOut : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> textUI;
  engine::Ref<engine::SceneObject> objectToFade;

  static constexpr float kAlphaStep = 0.01f;

  // Fades at once, one alpha step every 0.04 s of game time (about 4 s in all).
  void Write(const std::string& text) { Write(text, 0.04f); }
  void Write(const std::string& text, float fadeTimeStep) { Write(text, fadeTimeStep, 0.f); }
  // Holds `timeWait` seconds of game time, then fades a step every `fadeTimeStep` seconds.
  void Write(const std::string& text, float fadeTimeStep, float timeWait);
  // For menus over a paused game: holds 4 s, then a step every 0.5 s, in real time.
  void WriteRealtime(const std::string& text);
  // Hides the line at once.
  void Reset();

 protected:
  void OnFirstFrame() override;

 private:
  void Start(const std::string& text, float fadeTimeStep, float timeWait, bool realTime);
  engine::Routine Fade(float fadeTimeStep, float timeWait, bool realTime);
  void SetAlpha(float a);
  engine::RoutineId fade_;
};

}  // namespace Thornquill::Game
