#pragma once
// Quality levels: named sets of settings the player steps through in the settings menu.
// The names double as localisation keys.
#include <string>
#include <vector>

namespace engine::render {

struct QualityLevel {
  std::string name;
  float resolutionScale = 1.f;  // of the screen size the 3D scene is rendered at (0.25 … 1)
  bool shadows = true;
  int shadowResolution = 2048;  // texels per side of the shadow map
  float shadowDistance = 60.f;  // metres of view the shadows cover
  float drawDistance = 1.f;     // scales every camera's far clip plane and cull distances
};

class QualitySettings {
 public:
  QualitySettings();  // "Low", "Medium", "High", "Ultra"; "High" current
  // Replaces the levels (an empty list is refused); the current index is clamped.
  bool SetLevels(std::vector<QualityLevel> levels);
  int LevelCount() const { return static_cast<int>(levels_.size()); }
  std::vector<std::string> Names() const;
  int CurrentIndex() const { return current_; }
  const QualityLevel& Current() const { return levels_[current_]; }
  const QualityLevel& Level(int index) const;
  // Applies the level; an index outside the levels is clamped into range. Returns the
  // index applied.
  int SetLevel(int index);

 private:
  std::vector<QualityLevel> levels_;
  int current_ = 0;
};

}  // namespace engine::render
