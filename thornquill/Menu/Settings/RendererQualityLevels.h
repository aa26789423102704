#pragma once
// The renderer's quality levels behind the settings' interface. Header only, for the code
// that owns the renderer:
//   QualityLevels::Get().SetBackend(std::make_unique<RendererQualityLevels>(renderer.Quality()));
#include "engine/render/Quality.h"
#include "thornquill/Menu/Settings/QualityLevels.h"

namespace Thornquill::Menu::Settings {

class RendererQualityLevels : public IQualityLevels {
 public:
  explicit RendererQualityLevels(engine::render::QualitySettings& q) : q_(q) {}
  std::vector<std::string> Names() const override { return q_.Names(); }
  int CurrentIndex() const override { return q_.CurrentIndex(); }
  void Apply(int index) override { q_.SetLevel(index); }

 private:
  engine::render::QualitySettings& q_;
};

}  // namespace Thornquill::Menu::Settings
