/*
 * Holds a list of quality levels that is never left empty and a current index clamped to it, so
 * Current() can index the list without a check.
 */
#include "engine/render/Quality.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine::render {

QualitySettings::QualitySettings() {
  levels_ = {
      {"Low", 0.5f, false, 512, 40.f, 0.6f},
      {"Medium", 0.75f, true, 1024, 50.f, 0.8f},
      {"High", 1.f, true, 2048, 60.f, 1.f},
      {"Ultra", 1.f, true, 4096, 90.f, 1.25f},
  };
  current_ = 2;
}

bool QualitySettings::SetLevels(std::vector<QualityLevel> levels) {
  if (levels.empty()) {
    Log::Warning("quality: an empty list of levels was refused");
    return false;
  }
  for (auto& l : levels) {
    l.resolutionScale = std::clamp(l.resolutionScale, 0.25f, 1.f);
    l.shadowResolution = std::clamp(l.shadowResolution, 128, 8192);
    // The floor of 1 keeps the radius of the shadow box, by which the renderer divides, above
    // zero.
    l.shadowDistance = std::max(1.f, l.shadowDistance);
    l.drawDistance = std::max(0.01f, l.drawDistance);
  }
  levels_ = std::move(levels);
  // The position is kept, not the name: with index 2 current, a new list of two levels selects
  // index 1.
  current_ = std::clamp(current_, 0, LevelCount() - 1);
  return true;
}

std::vector<std::string> QualitySettings::Names() const {
  std::vector<std::string> out;
  for (const auto& l : levels_) out.push_back(l.name);
  return out;
}

const QualityLevel& QualitySettings::Level(int index) const {
  // With four levels, -1 gives the first and 9 the last; SetLevels invalidates the returned
  // reference.
  return levels_[static_cast<std::size_t>(std::clamp(index, 0, LevelCount() - 1))];
}

int QualitySettings::SetLevel(int index) {
  current_ = std::clamp(index, 0, LevelCount() - 1);
  return current_;
}

}  // namespace engine::render
