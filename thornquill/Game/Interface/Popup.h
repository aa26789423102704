#pragma once
// A world-space text popup on the pooled template "Popup": faces its camera, stands for
// `freezeTime`, then rises at `speed` while fading over `time` (measured from its start),
// and goes back to the pool after time + freezeTime.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {
class Text3D;
class Image;
}  // namespace engine::ui

namespace Thornquill::Game {

class PopupController;

// The font of the current language on a 3D text, and its font material.
void ApplyLocalizedFont(engine::ui::Text3D& text);

class Popup : public engine::SceneComponent {
 public:
  float speed = 1.f;  // world units per second
  engine::Ref<engine::ui::Text3D> textMesh;
  engine::Ref<PopupController> controller;
  engine::Ref<engine::SceneObject> showToCamera;

  void Show(PopupController& controller, const glm::vec3& position, const std::string& text, const glm::vec4& color,
            float time, float freezeTime, engine::SceneObject* cam);

 protected:
  void OnEnabled() override;

 private:
  engine::Routine RiseAndFade(glm::vec4 color, float time, float freezeTime);
};

class PopupXp : public engine::SceneComponent {
 public:
  float speed = 1.f;
  engine::Ref<engine::ui::Text3D> textMesh;
  // The experience icon beside the text.
  engine::Ref<engine::ui::Image> spriteRenderer;
  engine::Ref<PopupController> controller;
  glm::vec4 xpColor{0.4f, 0.8f, 1.f, 1.f};

  // Keeps the text colour it had until the hold ends (the usual callers use no hold).
  void ShowXp(PopupController& controller, const glm::vec3& position, const std::string& text, float time,
              float freezeTime);

 protected:
  void OnEnabled() override;

 private:
  engine::Routine RiseAndFade(float time, float freezeTime);
};

}  // namespace Thornquill::Game
