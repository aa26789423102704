#pragma once
// Text3D: a text at a point of the world (damage popups, the level over a bot's bar),
// drawn facing the screen. Its size is the height of a line in world units at the node's
// scale; its colour and alpha fade like any other widget's.
#include <glm/vec4.hpp>
#include <string>
#include <utility>

#include "engine/core/SceneComponent.h"
#include "engine/ui/Types.h"

namespace engine::ui {

class Text3D : public SceneComponent {
 public:
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  const glm::vec4& Color() const { return color_; }
  void SetColor(const glm::vec4& c) { color_ = c; }
  const Font& GetFont() const { return font_; }
  void SetFont(Font font) { font_ = std::move(font); }
  // The font material the text is drawn with (a name the renderer knows).
  const std::string& Material() const { return material_; }
  void SetMaterial(std::string m) { material_ = std::move(m); }
  float CharacterSize() const { return characterSize_; }
  void SetCharacterSize(float s) { characterSize_ = s > 0.f ? s : 0.f; }

 protected:
  // The UI system keeps the list of enabled texts that the world-text pass draws.
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  std::string text_;
  glm::vec4 color_{1.f, 1.f, 1.f, 1.f};
  Font font_;
  std::string material_;
  float characterSize_ = 0.5f;
};

}  // namespace engine::ui
