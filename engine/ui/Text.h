#pragma once
// A UI text: a string drawn with a font and a colour.
#include <string>
#include <utility>

#include <glm/vec4.hpp>

#include "engine/core/SceneComponent.h"

namespace engine::ui {

class Text : public SceneComponent {
 public:
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  const glm::vec4& Color() const { return color_; }
  void SetColor(const glm::vec4& c) { color_ = c; }

 private:
  std::string text_;
  glm::vec4 color_{1.f, 1.f, 1.f, 1.f};
};

}  // namespace engine::ui
